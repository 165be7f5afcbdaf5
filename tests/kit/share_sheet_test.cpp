// The share sheet reports completion only after a finished copy; the other actions hand the
// files on without completing, and say when nothing took them. The save dialog starts where the
// file belongs, under the sketch's title.

#include "kit/qx_share_sheet_model.h"
#include "support/desktop_home.h"
#include "support/missing_server.h"
#include "support/patience.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;

namespace {

// This process's standard output and error go into `file` until restored (the programs it starts
// meanwhile write there too).
class CapturedOutput {
public:
    explicit CapturedOutput(const QString& file)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        const int into = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        out_ = ::dup(1);
        err_ = ::dup(2);
        ::dup2(into, 1);
        ::dup2(into, 2);
        ::close(into);
    }
    ~CapturedOutput() { restore(); }
    void restore()
    {
        if (out_ < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(out_, 1);
        ::dup2(err_, 2);
        ::close(out_);
        ::close(err_);
        out_ = err_ = -1;
    }

private:
    int out_ = -1;
    int err_ = -1;
};

struct CountingDesktop final : ShareDesktop {
    QList<QUrl> opened;
    QString clipboard;
    Opened answer = Opened::yes;
    bool answerLater = false; // as xdg-open does: its exit status comes after the click
    QList<std::function<void(Opened)>> pending;
    void openUrl(const QUrl& url, std::function<void(Opened)> done) override
    {
        opened.append(url);
        if (answerLater)
            pending.append(std::move(done));
        else
            done(answer);
    }
    void setClipboardText(const QString& text) override { clipboard = text; }
};

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A mono 16-bit WAV of `frames` silent frames at 48 kHz: enough for the desktop to know its type.
bool writeSilentWav(const QString& path, quint32 frames)
{
    QByteArray bytes;
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) bytes.append(char(v >> (8 * i))); };
    const auto u16 = [&](quint16 v) { bytes.append(char(v)); bytes.append(char(v >> 8)); };
    bytes.append("RIFF");
    u32(36 + frames * 2);
    bytes.append("WAVEfmt ");
    u32(16), u16(1), u16(1), u32(48000), u32(96000), u16(2), u16(16);
    bytes.append("data");
    u32(frames * 2);
    bytes.append(QByteArray(int(frames * 2), '\0'));
    return !writeFile(path, bytes).isEmpty();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ShareSheet : ::testing::Test {
    test::TempDir dir;
    CountingDesktop desktop;
    QXShareSheetModel sheet;
    QString source;
    void SetUp() override
    {
        sheet.setDesktop(&desktop);
        QDir(dir.path()).mkpath("src");
        source = writeFile(dir.path() + "/src/take.wav", QByteArray(3 << 20, 'a'));
        sheet.setUrls({QUrl::fromLocalFile(source)});
    }
};

TEST_F(ShareSheet, CompletesOnlyAfterAFinishedCopy)
{
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    sheet.openWithDefaultApp();
    sheet.copyPath();
    sheet.showInFolder();
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(desktop.clipboard, source);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[1], QUrl::fromLocalFile(dir.path() + "/src"));

    // A file already there: nothing is copied until the user says to replace it.
    const QString target = writeFile(dir.path() + "/copy.wav", "old");
    const auto askedAbout = [&] {
        return QTest::qWaitFor([&] { return !sheet.saving() && !sheet.replaceQuestion().isEmpty(); }, sorv::test::kPatienceMs);
    };
    sheet.saveCopy(QUrl::fromLocalFile(target));
    ASSERT_TRUE(askedAbout());
    EXPECT_EQ(sheet.replaceQuestion(),
              QString::fromUtf8("\u201Ccopy.wav\u201D is already in %1. Replace it?").arg(QDir(dir.path()).dirName()));
    EXPECT_EQ(readFile(target), "old");
    sheet.cancelReplace();
    EXPECT_TRUE(sheet.replaceQuestion().isEmpty());
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(completed.count(), 0);

    // Replaced once the user says so: the old bytes stay until the whole copy is there.
    sheet.saveCopy(QUrl::fromLocalFile(target));
    ASSERT_TRUE(askedAbout());
    sheet.confirmReplace();
    EXPECT_TRUE(sheet.saving());
    EXPECT_TRUE(sheet.replaceQuestion().isEmpty());
    EXPECT_EQ(completed.count(), 0);
    ASSERT_TRUE(completed.wait(sorv::test::kPatienceMs));
    EXPECT_FALSE(sheet.saving());
    EXPECT_TRUE(sheet.error().isEmpty());
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no part file left
}

// Saved onto the very file it shares (a video already in Videos, under the name proposed): it is
// there already, so nothing is asked and nothing is rewritten.
TEST_F(ShareSheet, SavingOntoTheSharedFileItselfIsAlreadyDone)
{
    const QString link = dir.path() + "/link.wav";
    ASSERT_TRUE(QFile::link(source, link));
    for (const QString& target : {source, link}) {
        SCOPED_TRACE(target.toStdString());
        QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
        const QByteArray before = readFile(source);
        sheet.saveCopy(QUrl::fromLocalFile(target));
        ASSERT_TRUE(completed.wait(sorv::test::kPatienceMs)) << sheet.replaceQuestion().toStdString();
        EXPECT_TRUE(sheet.replaceQuestion().isEmpty());
        EXPECT_TRUE(sheet.error().isEmpty()) << sheet.error().toStdString();
        EXPECT_EQ(readFile(source), before);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST_F(ShareSheet, ReadOnlyFolderFailsWithoutCompleting)
{
    // Root writes through permission bits, so as root /proc stands in for a read-only folder.
    const bool root = ::geteuid() == 0;
    const QString folder = root ? QStringLiteral("/proc") : dir.path() + "/locked";
    if (!root) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    QSignalSpy saving(&sheet, &QXShareSheetModel::savingChanged);
    sheet.saveCopy(QUrl::fromLocalFile(folder + "/take.wav"));
    EXPECT_TRUE(sheet.saving());
    ASSERT_TRUE(saving.wait(sorv::test::kPatienceMs));
    EXPECT_FALSE(sheet.saving());
    EXPECT_EQ(completed.count(), 0);
    EXPECT_FALSE(sheet.error().isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "/take.wav"));
    if (!root) {
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

TEST_F(ShareSheet, SeveralFilesGoIntoAFolder)
{
    const QString second = writeFile(dir.path() + "/src/clip.mp4", "video");
    sheet.setUrls({QUrl::fromLocalFile(source), QUrl::fromLocalFile(second)});
    EXPECT_TRUE(sheet.savesIntoFolder());
    QDir(dir.path()).mkpath("out");
    // One of them is there already: the sheet asks before it copies either.
    writeFile(dir.path() + "/out/clip.mp4", "older video");
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    sheet.saveCopy(QUrl::fromLocalFile(dir.path() + "/out"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.replaceQuestion().isEmpty(); }, sorv::test::kPatienceMs));
    EXPECT_TRUE(sheet.replaceQuestion().contains("clip.mp4"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/out/take.wav"));
    EXPECT_EQ(readFile(dir.path() + "/out/clip.mp4"), "older video");
    sheet.confirmReplace();
    ASSERT_TRUE(completed.wait(sorv::test::kPatienceMs));
    EXPECT_EQ(readFile(dir.path() + "/out/clip.mp4"), "video");
    EXPECT_EQ(readFile(dir.path() + "/out/take.wav").size(), 3 << 20);
}

TEST_F(ShareSheet, SaysWhenNoAppTookTheFileAndConfirmsACopiedPath)
{
    struct Case {
        ShareDesktop::Opened answer;
        const char* error;
    };
    for (const Case& c : {Case{ShareDesktop::Opened::yes, ""}, Case{ShareDesktop::Opened::noApp, "No app opens take.wav"},
                          Case{ShareDesktop::Opened::appFailed, "The app for take.wav failed"}}) {
        desktop.answer = c.answer;
        sheet.openWithDefaultApp();
        EXPECT_EQ(sheet.error(), c.error);
        sheet.showInFolder();
        EXPECT_EQ(sheet.error().isEmpty(), c.answer == ShareDesktop::Opened::yes);
    }
    sheet.copyPath();
    EXPECT_EQ(desktop.clipboard, source);
    EXPECT_EQ(sheet.error(), "");
    EXPECT_EQ(sheet.notice(), "Path copied");
}

// The user asks for something else before the default app answers: the late answer is not what
// the sheet says any more.
TEST_F(ShareSheet, ALateAnswerFromAnEarlierOpenLeavesTheNewerWordStanding)
{
    desktop.answerLater = true;
    sheet.openWithDefaultApp();
    sheet.copyPath();
    ASSERT_EQ(desktop.pending.size(), 1);
    desktop.pending.takeFirst()(ShareDesktop::Opened::noApp);
    EXPECT_EQ(sheet.error(), "");
    EXPECT_EQ(sheet.notice(), "Path copied");

    sheet.openWithDefaultApp();
    desktop.pending.takeFirst()(ShareDesktop::Opened::noApp);
    EXPECT_EQ(sheet.error(), "No app opens take.wav") << "an answer nothing came after still shows";
}

TEST_F(ShareSheet, TheSaveDialogStartsWhereTheFileBelongsUnderTheSketchsTitle)
{
    const QString videos = dir.path() + "/Videos", music = dir.path() + "/Music", docs = dir.path() + "/Documents";
    const QString home = dir.path();
    const QString video = writeFile(dir.path() + "/src/0b5e6d62-5b8e-4a5e-9d64-3d0e8f1c2a11.saved.mp4", "video");
    struct Case {
        QString file;
        QString title;
        ShareSaveFolders folders;
        QString expected;
    };
    const Case cases[] = {
        {video, "Morning riff", {videos, music, docs, home}, videos + "/Morning riff.mp4"},
        {video, "a/b: c", {videos, music, docs, home}, videos + "/a-b- c.mp4"},
        {video, "Morning riff", {{}, music, docs, home}, home + "/Morning riff.mp4"},
        {source, "", {videos, music, docs, home}, music + "/take.wav"},
        {source, "Morning riff", {videos, {}, docs, home}, docs + "/Morning riff.wav"},
        {source, "", {videos, {}, {}, home}, home + "/take.wav"},
    };
    for (const Case& c : cases) {
        sheet.setSaveFolders(c.folders);
        sheet.setUrls({QUrl::fromLocalFile(c.file)});
        sheet.setTitle(c.title);
        EXPECT_EQ(sheet.suggestedFile(), QUrl::fromLocalFile(c.expected)) << c.title.toStdString();
        EXPECT_EQ(sheet.saveFolder(), QUrl::fromLocalFile(QFileInfo(c.expected).path()));
    }
}

TEST_F(ShareSheet, ANameWithoutAFolderIsSavedInTheSaveFolder)
{
    QDir(dir.path()).mkpath("Music");
    sheet.setSaveFolders({{}, dir.path() + "/Music", {}, dir.path()});
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    sheet.saveCopy(QUrl("My take.wav"));
    ASSERT_TRUE(completed.wait(sorv::test::kPatienceMs));
    EXPECT_EQ(readFile(dir.path() + "/Music/My take.wav"), readFile(source));

    // A folder typed with the name is read from the save folder too.
    QDir(dir.path()).mkpath("Music/Demos");
    sheet.saveCopy(QUrl("Demos/Other take.wav"));
    ASSERT_TRUE(completed.wait(sorv::test::kPatienceMs));
    EXPECT_EQ(readFile(dir.path() + "/Music/Demos/Other take.wav"), readFile(source));

    // A folder that isn't there is said, however it was typed; nothing is made.
    const QString missing = dir.path() + "/Music/Sketches";
    for (const QUrl& url : {QUrl("Sketches/take.wav"), QUrl::fromLocalFile(missing + "/take.wav")}) {
        sheet.saveCopy(url);
        EXPECT_FALSE(sheet.saving());
        EXPECT_EQ(sheet.error(), "The folder " + missing + " doesn't exist") << url.toString().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A place that is not on this computer is refused.
    sheet.saveCopy(QUrl("https://example.org/take.wav"));
    EXPECT_FALSE(sheet.saving());
    EXPECT_EQ(sheet.error(), "Pick a folder on this computer");
}

// The real desktop: xdg-open without an app for the file, then with one the test registers.
TEST_F(ShareSheet, TheSystemDesktopReportsWhetherAnAppTookTheFile)
{
    if (QStandardPaths::findExecutable("xdg-open").isEmpty() || QStandardPaths::findExecutable("xdg-mime").isEmpty())
        SORV_MISSING_TOOL("xdg-utils not installed");
    test::ScopedTestDesktop desktopOfTheTest;
    const QString wav = dir.path() + "/take.wav";
    ASSERT_TRUE(writeSilentWav(wav, 4800));
    sheet.setDesktop(nullptr);
    sheet.setUrls({QUrl::fromLocalFile(wav)});

    {
        // What xdg-open says about the handlers it tried reaches the output marked as events.
        const QString said = dir.path() + "/output.txt";
        CapturedOutput output(said);
        sheet.openWithDefaultApp();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.error().isEmpty(); }, 60000));
        EXPECT_EQ(sheet.error(), "No app opens take.wav");
        output.restore();
        const QStringList lines = QString::fromUtf8(readFile(said)).split('\n', Qt::SkipEmptyParts);
        EXPECT_FALSE(lines.filter("no method available").isEmpty()) << readFile(said).toStdString();
        for (const QString& line : lines.filter("xdg-open"))
            EXPECT_TRUE(line.contains("desktop.open.said")) << "unmarked: " << line.toStdString();
    }

    const QString received = desktopOfTheTest.registerRecordingHandler("audio/x-wav");
    sheet.openWithDefaultApp();
    EXPECT_TRUE(sheet.error().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 60000));
    EXPECT_EQ(readFile(received).trimmed(), wav.toUtf8());
    EXPECT_TRUE(sheet.error().isEmpty());
}

TEST(ShareItem, EveryRequestIsItsOwnItem)
{
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a.wav")};
    const QXShareItem a = QXShareItem::make(urls), b = QXShareItem::make(urls);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.urls, b.urls);
}

} // namespace
