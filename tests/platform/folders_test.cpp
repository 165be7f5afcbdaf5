#include "platform/base/folders.h"
#include "platform/base/settings.h"
#include "support/child_ends_with_parent.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <optional>
#include <vector>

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

// The id of a process that has ended after making its own folders, as a killed Sorv leaves them.
// (Forked from a process with threads, it could hang on a lock one of them held: it ends with the
// test all the same.)
pid_t endedProcessWithFolders()
{
    const pid_t child = test::forkEndingWithCaller();
    if (child == 0) {
        const bool made =
            !Folders::processRuntimeFolder().isEmpty() && !Folders::processPrivateFolder().isEmpty();
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? child : 0;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Puts the variables back as they were when it goes, so later tests of the program see them so.
class SavedEnvironment {
public:
    SavedEnvironment()
    {
        for (const char* name : kNames)
            saved_.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~SavedEnvironment()
    {
        for (std::size_t i = 0; i < saved_.size(); ++i)
            saved_[i] ? qputenv(kNames[i], *saved_[i]) : qunsetenv(kNames[i]);
        Folders::removeProcessFolders();
    }

private:
    static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
    std::vector<std::optional<QByteArray>> saved_;
};

QStringList foldersOf(const QString& parent, pid_t pid)
{
    QStringList found;
    for (const QString& name : QDir(parent).entryList({"sorv-" + QString::number(pid) + "-*"}, QDir::Dirs))
        found << parent + "/" + name;
    return found;
}

} // namespace

TEST(Folders, OnlyFoldersAProcessProvablyMadeForItselfGoWhenItHasEnded)
{
    const SavedEnvironment saved;
    test::TempDir dir, elsewhere;
    const QString runtime = dir.file("run"), tmp = dir.file("tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(tmp));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("TMPDIR", tmp.toUtf8());
    Folders::removeProcessFolders(); // any made by the tests before, elsewhere

    // What a killed Sorv left: its own folders, each with the proof it made them.
    const pid_t dead = endedProcessWithFolders();
    ASSERT_NE(dead, 0);
    const QStringList leftovers = foldersOf(runtime, dead) + foldersOf(tmp, dead);
    ASSERT_EQ(leftovers.size(), 2) << leftovers.join(' ').toStdString();
    for (const QString& folder : leftovers)
        ASSERT_TRUE(test::writeFile(folder + "/loop.wav", "audio"));
    const QString proof = leftovers.front() + "/.sorv-process-folder";
    ASSERT_TRUE(QFileInfo(proof).isFile());

    // The user's own, and what only looks like ours: named so, but for a process that never ran
    // (ids above the kernel's limit) or one that has ended, without the proof, with one for
    // another process, a proof that is a link, and a link to a real leftover.
    const QString ended = QString::number(dead);
    const QString other = QString::number(dead == 4999997 ? 4999996 : 4999997);
    const struct {
        QString folder;
        QByteArray proof; // written as the marker when not empty
    } kept[] = {
        {runtime + "/sorv-4999999-tour-photos", {}},
        {tmp + "/sorv-4999998", {}},
        {tmp + "/sorv-" + ended + "-notes", {}},
        {runtime + "/sorv-" + ended + "-copied", test::readFile(proof).replace(ended.toUtf8(), other.toUtf8())},
        {tmp + "/sorv-4999997-xYz123", "sorv process folder 4999997 and more\n"},
    };
    for (const auto& k : kept) {
        ASSERT_TRUE(QDir().mkpath(k.folder) && test::writeFile(k.folder + "/IMG_0001.txt", "the user's"));
        if (!k.proof.isEmpty()) {
            ASSERT_TRUE(test::writeFile(k.folder + "/.sorv-process-folder", k.proof));
        }
    }
    const QString linkedProof = tmp + "/sorv-4999996-aBc456";
    ASSERT_TRUE(QDir().mkpath(linkedProof));
    ASSERT_TRUE(test::writeFile(elsewhere.file("proof"), "sorv process folder 4999996\n"));
    ASSERT_TRUE(QFile::link(elsewhere.file("proof"), linkedProof + "/.sorv-process-folder"));
    ASSERT_TRUE(QDir().mkpath(elsewhere.file("leftover")));
    ASSERT_TRUE(test::writeFile(elsewhere.file("leftover/.sorv-process-folder"), "sorv process folder 4999995\n"));
    const QString linkedFolder = runtime + "/sorv-4999995-dEf789";
    ASSERT_TRUE(QFile::link(elsewhere.file("leftover"), linkedFolder));

    EXPECT_EQ(Folders::sweepLeftoverProcessFolders(), 2);
    for (const QString& folder : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    for (const auto& k : kept)
        EXPECT_EQ(test::readFile(k.folder + "/IMG_0001.txt"), "the user's") << k.folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(linkedProof + "/.sorv-process-folder"));
    EXPECT_TRUE(QFileInfo(linkedFolder).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.file("leftover/.sorv-process-folder")));
}

TEST(Folders, ProcessFoldersArePrivateAndGoWithTheirProcess)
{
    const SavedEnvironment saved;
    test::TempDir dir;
    const QString runtime = dir.file("run"), tmp = dir.file("tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(tmp));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("TMPDIR", tmp.toUtf8());
    Folders::removeProcessFolders(); // any made by the tests before, elsewhere

    const QString own = Folders::processRuntimeFolder();
    EXPECT_TRUE(own.startsWith(runtime + "/sorv-" + QString::number(::getpid()) + "-")) << own.toStdString();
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

TEST(Folders, TheRuntimeFolderIsOneThisUserCanUse)
{
    // The variable is used only when it names a folder this user can write in; anything else
    // leaves a private folder in the user's cache, and the same one at every call.
    const SavedEnvironment saved;
    test::TempDir dir;
    const QString cache = dir.file("cache"), file = dir.file("run-file"), missing = dir.file("gone");
    ASSERT_TRUE(test::writeFile(file, "not a folder"));
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    for (const QString& value : {file, missing}) {
        SCOPED_TRACE(value.toStdString());
        qputenv("XDG_RUNTIME_DIR", value.toUtf8());
        EXPECT_EQ(Folders::runtimeFolder(), cache + "/Sorv/run");
        EXPECT_EQ(modeOf(cache + "/Sorv/run"), 0700u);
    }
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    EXPECT_EQ(Folders::runtimeFolder(), dir.path());
    // Unset: Qt's own place for it, "runtime-<user>" in the temporary folder.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", dir.path().toUtf8());
    const QString shared = Folders::runtimeFolder();
    EXPECT_TRUE(shared.startsWith(dir.file("runtime-"))) << shared.toStdString();
    EXPECT_EQ(modeOf(shared), 0700u);
}

} // namespace sorv
