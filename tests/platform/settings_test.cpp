// The settings files as something else may have left them: a FIFO, a folder, a file of absurd
// size. QSettings would wait for ever on the FIFO, or read the whole file into memory; instead
// each is left as it is, and the app runs on defaults.
#include "platform/base/folders.h"
#include "platform/base/settings.h"
#include "support/fifo_watchdog.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace sorv {
namespace {

// A settings file under test: the path it would normally have, and the call that opens it. The
// call is kept rather than its result because a case opens the same settings twice.
struct SettingsFile {
    const char* what;
    QString path;
    std::function<std::unique_ptr<QSettings>()> open;
};

// Something put where a regular file belongs. untouched() looks at the path afterwards, to show
// that the settings code neither replaced, removed nor filled it.
struct Intruder {
    const char* what;
    std::function<void(const QString&)> put;
    std::function<bool(const QString&)> untouched;
};

// Uses lstat, which neither opens the FIFO, and so can't block on it, nor follows a link: a link
// to a FIFO doesn't count as one.
bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The user's settings and the family's defaults.
std::vector<SettingsFile> settingsFiles()
{
    const QString family = Folders::groupContainer(AppGroup::family);
    return {
        {"the user's settings",
         QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Sorv/Sorv.ini",
         [] { return Settings::user(); }},
        {"the family's defaults", family + "/defaults.ini", [family] { return Settings::suite(family); }},
    };
}

TEST(Settings, AFileThatIsNotARegularFileOfBoundedSizeIsNeitherReadNorWritten)
{
    const std::vector<SettingsFile> files = settingsFiles();
    // One byte over the bound, the smallest size that has to be refused.
    const qint64 tooLarge = Settings::kMaxFileBytes + 1;
    const Intruder intruders[] = {
        {"a FIFO", [](const QString& p) { ASSERT_TRUE(test::makeFifo(p)); }, isFifo},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         [](const QString& p) { return QFileInfo(p).isDir() && QDir(p).isEmpty(); }},
        {"a file past the bound",
         [&](const QString& p) {
             // Starts with a well-formed value, so if the file were read after all, sorv.vibe
             // would be "storm" and the check for defaults would fail.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[General]\nsorv.vibe=storm\n");
             ASSERT_TRUE(f.resize(tooLarge)); // sparse: costs no disk
         },
         [&](const QString& p) { return QFileInfo(p).size() == tooLarge; }},
    };
    for (const SettingsFile& file : files) {
        for (const Intruder& intruder : intruders) {
            SCOPED_TRACE(std::string(file.what) + " is " + intruder.what);
            QDir().mkpath(QFileInfo(file.path).path());
            intruder.put(file.path);
            // An ASSERT inside put() returns only from that lambda, so the test has to stop here
            // itself if the intruder could not be made.
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            test::FifoWatchdog watchdog({file.path}, std::chrono::seconds(5));
            {
                auto settings = file.open();
                ASSERT_TRUE(settings);
                // The settings handed out are backed by some other file, so the write and sync
                // below can't reach the intruder.
                EXPECT_NE(settings->fileName(), file.path);
                EXPECT_FALSE(settings->value("sorv.vibe").isValid()) << "defaults";
                settings->setValue("sorv.vibe", "calm");
                settings->sync();
                EXPECT_EQ(settings->value("sorv.vibe").toString(), "calm") << "the app keeps working";
            }
            {
                // The first object is gone by now; a second opening has to find the value it
                // stored, so the replacement is shared between openings and not made afresh.
                auto again = file.open();
                EXPECT_EQ(again->value("sorv.vibe").toString(), "calm") << "for the rest of the session";
                // Without this, the next intruder at the same path would find "calm" where it
                // expects no value.
                again->clear(); // the next case starts on defaults again
            }
            EXPECT_FALSE(watchdog.fired()) << "waited on the FIFO";
            EXPECT_TRUE(intruder.untouched(file.path));
            // The path has to be free for the next intruder. QFile::remove doesn't delete a
            // folder, so that one needs removeRecursively.
            QFileInfo(file.path).isDir() ? QDir(file.path).removeRecursively() : QFile::remove(file.path);
        }
    }
}

TEST(Settings, ALockFileThatIsNotASmallRegularFileKeepsTheFileFromUse)
{
    // QSettings takes "<file>.lock" on every write and waits on whatever stands there: a folder
    // or a FIFO (or a link to one) would hang the app for good.
    const std::vector<SettingsFile> files = settingsFiles();
    // Holds the FIFO that the link case points to, away from the settings folder; it outlives all
    // the cases.
    test::TempDir elsewhere;
    const Intruder intruders[] = {
        {"a FIFO", [](const QString& p) { ASSERT_TRUE(test::makeFifo(p)); }, isFifo},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         [](const QString& p) { return QFileInfo(p).isDir(); }},
        {"a link to a FIFO",
         [&](const QString& p) { ASSERT_TRUE(test::makeFifo(elsewhere.file("fifo")) && QFile::link(elsewhere.file("fifo"), p)); },
         [](const QString& p) { return QFileInfo(p).isSymLink(); }},
    };
    for (const SettingsFile& file : files) {
        for (const Intruder& intruder : intruders) {
            SCOPED_TRACE(std::string(file.what) + " has " + intruder.what + " for its lock");
            const QString lock = file.path + ".lock";
            QDir().mkpath(QFileInfo(file.path).path());
            intruder.put(lock);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            // Both paths are watched because in the link case the FIFO that could block stands at
            // the far end, not at the lock's own path.
            test::FifoWatchdog watchdog({lock, elsewhere.file("fifo")}, std::chrono::seconds(5));
            {
                auto settings = file.open();
                ASSERT_TRUE(settings);
                // The settings file itself doesn't exist here; the intruder at its lock is enough
                // to have other settings handed out.
                EXPECT_NE(settings->fileName(), file.path);
                settings->setValue("sorv.vibe", "calm");
                settings->sync();
                // The sync has to succeed as well: the replacement file has a lock path of its
                // own, which nothing obstructs.
                EXPECT_EQ(settings->status(), QSettings::NoError);
                settings->clear();
            }
            EXPECT_FALSE(watchdog.fired()) << "waited on the FIFO";
            EXPECT_TRUE(intruder.untouched(lock));
            EXPECT_FALSE(QFileInfo::exists(file.path)) << "written beside a lock it could not take";
            // isDir() follows links, so the isSymLink() check makes sure a link is removed as a
            // link and what it points to is never emptied.
            QFileInfo(lock).isDir() && !QFileInfo(lock).isSymLink() ? QDir(lock).removeRecursively() : QFile::remove(lock);
            // Frees the name for the link case of the next settings file. In the other cases there
            // is nothing to remove and the result is ignored.
            QFile::remove(elsewhere.file("fifo"));
        }
    }
}

} // namespace
} // namespace sorv
