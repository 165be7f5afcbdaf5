// Each test of a binary gets its own folders and settings file: the second case looks for
// everything the first one wrote. This binary runs whole (not one case per process).
#include "platform/base/folders.h"
#include "platform/base/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace sorv {
namespace {

// Proves isolation by having one case leave traces and the next look for them. The first drops a
// file into the folder each variable names, makes a directory under the store root and saves a
// setting; the paths reach the second case through the two globals below. That works because both
// cases run in one process, in the order they are written here.
const char* const kFolderVariables[] = {"HOME",           "XDG_CONFIG_HOME",    "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME", "SORV_DOCUMENTS_DIR", "SORV_TEST_TMP"};

QStringList firstTestFiles;
QString firstSettingsFile;

TEST(TestIsolation, FirstTestWritesIntoEveryFolderAndTheSettings)
{
    for (const char* variable : kFolderVariables) {
        const QString file = qEnvironmentVariable(variable) + "/left-by-first-test";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << variable;
        firstTestFiles << file;
    }
    ASSERT_TRUE(QDir().mkpath(Folders::storeRoot() + "/a sketch"));
    firstTestFiles << Folders::storeRoot() + "/a sketch";

    auto settings = Settings::user();
    settings->setValue("sorv.vibe", "meadow");
    // Writes the value out at once, so the file is there for the check below and not at some later
    // flush.
    settings->sync();
    firstSettingsFile = settings->fileName();
    EXPECT_TRUE(QFile::exists(firstSettingsFile));
}

TEST(TestIsolation, NextTestSeesNothingOfTheLast)
{
    ASSERT_FALSE(firstTestFiles.isEmpty()) << "run this binary whole: this case checks the one before";
    for (const QString& file : firstTestFiles)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    // The old paths being gone is not enough: this case's own folders, read afresh from the
    // variables, must exist and hold no leftover.
    for (const char* variable : kFolderVariables) {
        EXPECT_FALSE(QFile::exists(qEnvironmentVariable(variable) + "/left-by-first-test")) << variable;
        EXPECT_TRUE(QDir(qEnvironmentVariable(variable)).exists()) << variable;
    }
    EXPECT_FALSE(QDir(Folders::storeRoot()).exists("a sketch"));

    auto settings = Settings::user();
    EXPECT_FALSE(settings->contains("sorv.vibe"));
    EXPECT_NE(settings->fileName(), firstSettingsFile);
    EXPECT_TRUE(settings->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/"));
}

} // namespace
} // namespace sorv
