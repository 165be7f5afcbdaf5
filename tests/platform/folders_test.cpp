#include "platform/folders.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

namespace sorv {
namespace {

TEST(Folders, StoreRootIsSorvUnderDocumentsAndFollowsTheOverride)
{
    EXPECT_EQ(Folders::storeRoot(), qEnvironmentVariable("SORV_DOCUMENTS_DIR") + "/Sorv");
}

TEST(Folders, GroupContainersLiveUnderDataHomeAndAreCreatedPrivate)
{
    for (AppGroup group : {AppGroup::family, AppGroup::capture, AppGroup::vindle}) {
        const QString path = Folders::groupContainer(group);
        EXPECT_EQ(path, Folders::dataHome() + "/" + Folders::groupFolderName(group));
        QFileInfo info(path);
        ASSERT_TRUE(info.isDir());
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    }
}

TEST(Folders, EachGroupHasItsOwnEnvironmentOverride)
{
    test::TempDir tmp;
    const QString target = tmp.file("elsewhere/group");
    ::setenv(Folders::groupEnvironmentVariable(AppGroup::capture), target.toUtf8().constData(), 1);
    EXPECT_EQ(Folders::groupContainer(AppGroup::capture), target);
    EXPECT_NE(Folders::groupContainer(AppGroup::family), target);
    ::unsetenv(Folders::groupEnvironmentVariable(AppGroup::capture));
}

TEST(Settings, UserDefaultsLiveUnderTheTemporaryConfigHome)
{
    auto settings = Settings::user();
    settings->setValue("sorv.vibe", "calm");
    settings->sync();
    EXPECT_TRUE(settings->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST(Settings, TheReadmeNamesTheFileTheAppReads)
{
    QFile readme(qEnvironmentVariable("SORV_SOURCE_DIR") + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch named =
        QRegularExpression("Settings live in `~/\\.config/([^`]+)`").match(QString::fromUtf8(readme.readAll()));
    ASSERT_TRUE(named.hasMatch());
    const QString read = Settings::user()->fileName();
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME") + "/" + named.captured(1), read);
}

} // namespace
} // namespace sorv
