#include "platform/folders.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace sorv {
namespace {

// The id of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(Folders, ProcessFoldersArePrivateAndGoWithTheirProcess)
{
    test::TempDir dir;
    const QString runtime = dir.file("run"), tmp = dir.file("tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(tmp));
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("TMPDIR", tmp.toUtf8());
    Folders::removeProcessFolders(); // any made by the tests before, elsewhere
    // Left by processes killed before they could remove them; and what is not such a folder.
    const QString dead = QString::number(endedProcess());
    const QString leftovers[] = {runtime + "/sorv-" + dead, tmp + "/sorv-" + dead + "-a1B2c3"};
    const QString kept[] = {runtime + "/sorv-" + QString::number(::getppid()), tmp + "/sorv-test-123456",
                            runtime + "/sorv-notes"};
    for (const QString& folder : leftovers)
        ASSERT_TRUE(QDir().mkpath(folder) && test::writeFile(folder + "/loop.wav", "audio"));
    for (const QString& folder : kept)
        ASSERT_TRUE(QDir().mkpath(folder));

    EXPECT_EQ(Folders::sweepLeftoverProcessFolders(), 2);
    for (const QString& folder : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const QString& folder : kept)
        EXPECT_TRUE(QFileInfo::exists(folder)) << folder.toStdString();

    const QString own = Folders::processRuntimeFolder();
    EXPECT_EQ(own, runtime + "/sorv-" + QString::number(::getpid()));
    EXPECT_EQ(modeOf(own), 0700u);
    const QString stand = Folders::processPrivateFolder();
    EXPECT_TRUE(stand.startsWith(tmp + "/sorv-" + QString::number(::getpid()) + "-")) << stand.toStdString();
    EXPECT_EQ(modeOf(stand), 0700u);
    // A live process's folders are never swept.
    EXPECT_EQ(Folders::sweepLeftoverProcessFolders(), 0);
    ASSERT_TRUE(test::writeFile(own + "/loop.wav", "audio"));
    Folders::removeProcessFolders();
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(stand));
}

} // namespace sorv
