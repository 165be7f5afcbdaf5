// The screen video's file rules: the crop's arithmetic, the kept-video folder at launch, and the
// copy into the Videos folder. Real files in temporary folders; FFmpeg's command-line tools make
// and probe the videos.
#include "platform/files/json_coding.h"
#include "video/kept_videos.h"
#include "video/video_capture.h"
#include "video/video_crop_geometry.h"
#include "video/videos_folder.h"
#include "support/fifo_watchdog.h"
#include "support/read_only_switch.h"
#include "support/temp_dir.h"
#include "video_probe.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <limits>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Waits up to 60 seconds and returns only standard output, trimmed. The exit code and error text
// are not looked at, so a program that won't start gives an empty string and the caller's
// expectation on the text is what fails.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper only, and the
// calling test runs on.
void makeCapture(const QString& path)
{
    ASSERT_TRUE(makeFragmentedRecording(path));
}

double durationOf(const QString& path)
{
    return run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}).toDouble();
}

} // namespace

// Each case gives a rectangle in window points, the window's size in points and the recording's
// size in pixels; the scale is pixels over points, taken per axis. Edges round outward, are
// clamped to the frame, and sizes then drop to even numbers.
TEST(VideoCropGeometry, PointsBecomeWholeEvenPixelsInsideTheFrame)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        QRectF rect;
        double screenW, screenH;
        int naturalW, naturalH;
        // An empty optional means videoCropRect must return its CaptureError alternative instead
        // of a rectangle.
        std::optional<VideoCropRect> expected; // none: fails
    };
    // In the fractions case the factor is 1: the top 56.4 goes down to 56, the bottom 756.4 up to
    // 757, and the height 701 then drops to 700. With a factor per axis, x doubles (200 / 100)
    // while y stays as it is. The negative size keeps its origin and loses its sign; flipping the
    // rectangle to the other side of the origin would put it outside the frame. The one-pixel
    // sliver fails because an even width of at most 1 is 0.
    const Case cases[] = {
        {"a 2x window less its top inset", {0, 28, 1512, 954}, 1512, 982, 3024, 1964, VideoCropRect{0, 56, 3024, 1908}},
        {"fractions round outward, then sizes go even",
         {0, 56.4, 1080.4, 700},
         1920,
         1080,
         1920,
         1080,
         VideoCropRect{0, 56, 1080, 700}},
        {"each axis has its own factor", {10, 10, 50, 50}, 100, 100, 200, 100, VideoCropRect{20, 10, 100, 50}},
        {"the whole window", {0, 0, 1, 1}, 1, 1, 1280, 800, VideoCropRect{0, 0, 1280, 800}},
        {"an odd recording keeps an even picture", {0, 0, 641, 401}, 641, 401, 641, 401, VideoCropRect{0, 0, 640, 400}},
        {"negative sizes count as their size", {0, 0, -100, -50}, 100, 100, 100, 100, VideoCropRect{0, 0, 100, 50}},
        {"beyond the frame is clamped inside it",
         {-10, -10, 2000, 2000},
         1280,
         800,
         1280,
         800,
         VideoCropRect{0, 0, 1280, 800}},
        {"partly outside keeps the inside part",
         {1200, 700, 200, 200},
         1280,
         800,
         1280,
         800,
         VideoCropRect{1200, 700, 80, 100}},
        {"wholly outside fails", {2000, 0, 100, 100}, 1280, 800, 1280, 800, std::nullopt},
        {"empty fails", {0, 0, 0, 0}, 1280, 800, 1280, 800, std::nullopt},
        {"a one-pixel sliver fails", {0, 0, 1, 100}, 1280, 800, 1280, 800, std::nullopt},
        {"NaN fails", {nan, 0, 10, 10}, 1280, 800, 1280, 800, std::nullopt},
        {"infinity fails", {0, 0, inf, 10}, 1280, 800, 1280, 800, std::nullopt},
        {"a zero-sized window fails", {0, 0, 10, 10}, 0, 800, 1280, 800, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = videoCropRect({c.rect, c.screenW, c.screenH}, c.naturalW, c.naturalH);
        // The variant's alternative is asserted before std::get, which would throw on the wrong
        // one and hide which case failed.
        if (c.expected) {
            ASSERT_TRUE(std::holds_alternative<VideoCropRect>(result));
            EXPECT_EQ(std::get<VideoCropRect>(result), *c.expected);
        } else {
            ASSERT_TRUE(std::holds_alternative<CaptureError>(result));
            EXPECT_TRUE(std::get<CaptureError>(result).description().startsWith("Video export failed: "));
        }
    }
}

// Rates go to the nearest whole number, halves upward (24.5 gives 25), with 24 as the floor. Zero,
// negative and NaN rates give 24 as well, so the result can be used as a rate without a further
// check.
TEST(VideoCropGeometry, FrameRatesRoundToWholeNumbersAndNeverBelow24)
{
    const std::pair<double, int> cases[] = {{29.97f, 30}, {59.94f, 60}, {23.5f, 24}, {0, 24},
                                            {30, 30},     {24.5, 25},   {-5, 24},    {std::nan(""), 24}};
    for (auto [nominal, expected] : cases)
        EXPECT_EQ(videoCropFrameRate(nominal), expected) << nominal;
}

TEST(KeptVideosAtLaunch, RestoreKeepsOneVideoOfAKnownSketchAndTidiesTheRest)
{
    const QUuid known = QUuid::fromString(QStringLiteral("6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B"));
    const QUuid other = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    // Left out of the set handed to restoreKept, which is all that makes this sketch a deleted
    // one.
    const QUuid deleted = QUuid::createUuid();
    const QString K = uuidText(known);
    struct Case {
        const char* what;
        QStringList files;
        // The name as it stands on disk: the lower-case case expects its own spelling back, not
        // one rebuilt from the UUID.
        std::optional<QString> keptFile; // the kept video's name, none for nothing
        bool cropped;
        std::optional<QString> lastError;
        QStringList remaining;
    };
    const QString O = uuidText(other), D = uuidText(deleted);
    // A raw file that is kept brings the unfinished-crop message with it, while a cropped one is
    // complete and brings none. Among the strangers, the UUID alone is not enough: the kind must
    // be a known one and the ending must match exactly, so `.raw.MP4` is left alone although the
    // identity itself may be in lower case.
    const Case cases[] = {
        {"a raw file of a known sketch",
         {K + ".raw.mp4"},
         K + ".raw.mp4",
         false,
         QStringLiteral("the last video's crop didn't finish"),
         {K + ".raw.mp4"}},
        {"a cropped file", {K + ".cropped.mp4"}, K + ".cropped.mp4", true, std::nullopt, {K + ".cropped.mp4"}},
        {"lower-case identity",
         {K.toLower() + ".cropped.mp4"},
         K.toLower() + ".cropped.mp4",
         true,
         std::nullopt,
         {K.toLower() + ".cropped.mp4"}},
        {"a saved file goes", {K + ".saved.mp4"}, std::nullopt, false, std::nullopt, {}},
        {"a deleted sketch's file goes", {D + ".cropped.mp4"}, std::nullopt, false, std::nullopt, {}},
        {"a crash's temporaries go",
         {"sorv-video-" + O + ".mp4", ".0123456789abcdef.part"},
         std::nullopt,
         false,
         std::nullopt,
         {}},
        {"strangers stay untouched",
         {"notes.txt", K + ".mp4", K + ".raw.mov", "not-a-uuid.raw.mp4", K + ".thumb.mp4", K + ".raw.MP4"},
         std::nullopt,
         false,
         std::nullopt,
         {"notes.txt", K + ".mp4", K + ".raw.mov", "not-a-uuid.raw.mp4", K + ".thumb.mp4", K + ".raw.MP4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString folder = dir.file("VideoKept");
        QDir().mkpath(folder);
        // One byte is no video, so these cases hold only if raw and cropped files are judged by
        // name and not by content.
        for (const QString& f : c.files)
            writeFile(folder + "/" + f, "x");
        VideoCapture::Services s;
        s.keptFolder = folder;
        VideoCapture capture(std::move(s));
        // Nothing is waited for here: the outcome for raw and cropped files must be there when the
        // call returns, unlike the rebuild of a cut-short capture.
        capture.restoreKept({known, other});
        if (c.keptFile) {
            ASSERT_TRUE(capture.kept());
            EXPECT_EQ(capture.kept()->path, folder + "/" + *c.keptFile);
            EXPECT_EQ(capture.kept()->owner, known);
            EXPECT_EQ(capture.kept()->cropped, c.cropped);
        } else {
            EXPECT_FALSE(capture.kept());
        }
        EXPECT_EQ(capture.lastError(), c.lastError);
        // The sketch is named by the kept video's own owner; the capture itself has none after a
        // restore.
        EXPECT_FALSE(capture.owner());
        // Without QDir::Hidden the listing would miss the dot-named temporary, and a leftover
        // would pass unseen.
        QStringList remaining = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Both lists are sorted because the table's order isn't the directory's.
        remaining.sort();
        QStringList expected = c.remaining;
        expected.sort();
        EXPECT_EQ(remaining, expected);
    }

    // Two restorable files: one is kept, the other stays on disk untouched.
    TempDir dir;
    const QString folder = dir.file("VideoKept");
    QDir().mkpath(folder);
    writeFile(folder + "/" + K + ".cropped.mp4", "x");
    writeFile(folder + "/" + O + ".raw.mp4", "x");
    VideoCapture::Services s;
    s.keptFolder = folder;
    VideoCapture capture(std::move(s));
    // Both sketches are known, so either file could be kept; the test asks only that one is and
    // that both remain on disk.
    capture.restoreKept({known, other});
    ASSERT_TRUE(capture.kept());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST(KeptVideosAtLaunch, ACaptureCutShortIsRebuiltIntoAPlayableRawVideoOrRemovedWithoutWaiting)
{
    TempDir dir;
    const QString folder = dir.file("VideoKept");
    QDir().mkpath(folder);
    const QUuid sketch = QUuid::createUuid();
    // The leading dot hides a capture in progress, and the name carries the sketch's UUID, from
    // which a relaunch tells whose it is.
    const QString capture = folder + "/." + uuidText(sketch) + ".capture.mp4";
    makeCapture(capture);
    // Killed mid-write: the file ends inside a fragment.
    QFile cut(capture);
    // Multiplies before dividing, so 1000 bytes become 600. Fragments carry their own index, so
    // those wholly before the cut can still be read.
    ASSERT_TRUE(cut.resize(cut.size() * 6 / 10));

    VideoCapture::Services s;
    s.keptFolder = folder;
    VideoCapture restored(std::move(s));
    restored.restoreKept({sketch});
    // The rebuild ends on a worker, so the event loop has to run until its result arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return restored.kept().has_value(); }, kPatienceMs)) << "rebuilt on the worker";
    EXPECT_FALSE(restored.kept()->cropped);
    EXPECT_EQ(restored.kept()->path, folder + "/" + uuidText(sketch) + ".raw.mp4");
    EXPECT_EQ(restored.lastError(), "the last video's crop didn't finish");
    EXPECT_FALSE(QFileInfo::exists(capture));
    // The lower bound shows that real content survived the cut, not just a header.
    const double seconds = durationOf(restored.kept()->path);
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 2.1);
    EXPECT_EQ(run("ffprobe",
                  {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                   restored.kept()->path}),
              "h264");

    // Nothing readable, a FIFO (quitting waits for the rebuild, which must not wait for a
    // writer), or a sketch that is gone: removed.
    enum class Left { zeros, fifo, capture };
    for (Left left : {Left::zeros, Left::fifo, Left::capture}) {
        SCOPED_TRACE(int(left));
        TempDir other;
        const QString f = other.file("VideoKept");
        QDir().mkpath(f);
        const QUuid id = QUuid::createUuid();
        const QString broken = f + "/." + uuidText(id) + ".capture.mp4";
        if (left == Left::zeros)
            writeFile(broken, QByteArray(4096, '\0'));
        else if (left == Left::fifo)
            ASSERT_TRUE(makeFifo(broken));
        else
            makeCapture(broken);
        // Opening a FIFO to read normally blocks until someone opens it to write, so a rebuild
        // that did so would hang. The watchdog bounds that at 5 seconds and remembers whether it
        // had to step in.
        FifoWatchdog watchdog({broken}, std::chrono::seconds(5));
        {
            // The inner scope destroys the capture before the watchdog is asked, so a wait during
            // its shutdown counts too.
            VideoCapture::Services s2;
            s2.keptFolder = f;
            VideoCapture c(std::move(s2));
            // The intact capture gets an empty set and must go because its sketch is gone; the
            // other two belong to a known sketch and must go because of what they are.
            c.restoreKept(left == Left::capture ? QSet<QUuid>{} : QSet<QUuid>{id});
            // Waits for the end of the rebuild and not for a kept video, since none is expected.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !c.restoringKept(); }, kPatienceMs)) << "the rebuild never ended";
            EXPECT_FALSE(c.kept());
        }
        EXPECT_FALSE(watchdog.fired()) << "the rebuild waited on the FIFO";
        // QDir::System is needed for the listing to include a FIFO.
        EXPECT_TRUE(QDir(f).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }
}

TEST(VideosFolder, NamesAreOneVisibleBoundedComponent)
{
    const QString longTitle(300, u'é'); // 600 UTF-8 bytes
    // Separators, colons and control characters become dashes, and leading dots are dropped:
    // `../../etc/passwd` turns into `..-..-etc-passwd`, then `-..-etc-passwd`. A title with
    // nothing left gets the stock name.
    const std::pair<QString, QString> cases[] = {
        {"Morning idea", "Morning idea.mp4"},
        {"a/b\\c", "a-b-c.mp4"},
        {"..", "Sorv video.mp4"},
        {"../../etc/passwd", "-..-etc-passwd.mp4"},
        {".hidden", "hidden.mp4"},
        {"", "Sorv video.mp4"},
        {"   ", "Sorv video.mp4"},
        {QString("tab\there"), "tab-here.mp4"},
        // A clock time reads as it does in every other file made from a sketch.
        {"Recording · Dec 14 · 12:06PM", "Recording · Dec 14 · 12-06PM.mp4"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(VideosFolder::videoFileName(title), expected) << title.toStdString();
    // The limit counts bytes, not characters, and the title gives way, never the suffix. At
    // attempt 10000 the suffix ` 10000.mp4` takes 10 of the 255 bytes, leaving room for at most
    // 122 two-byte letters.
    for (int attempt : {1, 2, 10000}) {
        const QString name = VideosFolder::videoFileName(longTitle, attempt);
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.endsWith(attempt == 1 ? QString(".mp4") : QString(" %1.mp4").arg(attempt)));
    }
}

TEST(VideosFolder, ASaveNeverReplacesAFileAndSaysWhenTheFolderCantBeWritten)
{
    TempDir dir;
    const QString video = dir.file("video.mp4");
    writeFile(video, "the video");
    const QString videos = dir.file("Videos");
    QDir().mkpath(videos);
    writeFile(videos + "/Morning idea.mp4", "someone else's");
    // The plain name is taken, so this save lands on ` 2` and the next on ` 3`, though both hold
    // the same video.
    EXPECT_EQ(VideosFolder::save(video, "Morning idea", videos), VideosFolderSave::saved);
    EXPECT_EQ(VideosFolder::save(video, "Morning idea", videos), VideosFolderSave::saved);
    EXPECT_EQ(readFile(videos + "/Morning idea.mp4"), "someone else's");
    EXPECT_EQ(readFile(videos + "/Morning idea 2.mp4"), "the video");
    EXPECT_EQ(readFile(videos + "/Morning idea 3.mp4"), "the video");
    EXPECT_TRUE(QFileInfo::exists(video)) << "the kept file is copied, not moved";
    // A title at the length limit still saves (the hidden temporary has a short name of its own).
    EXPECT_EQ(VideosFolder::save(video, QString(250, u'x'), videos), VideosFolderSave::saved);
    QStringList all = QDir(videos).entryList(QDir::Files | QDir::Hidden);
    // The file that was there first plus three saves; a fifth entry would be a temporary left
    // behind.
    EXPECT_EQ(all.size(), 4) << all.join(", ").toStdString();

    // A folder that can't be written.
    const QString readOnly = dir.file("ReadOnlyVideos");
    QDir().mkpath(readOnly);
    ReadOnlySwitch readOnlySwitch;
    ASSERT_TRUE(readOnlySwitch.makeReadOnly(readOnly)) << readOnlySwitch.failure().toStdString();
    EXPECT_EQ(VideosFolder::save(video, "Morning idea", readOnly), VideosFolderSave::accessOff);
    EXPECT_EQ(VideoCapture::noticeFor(VideosFolderSave::accessOff).line, "CAN'T WRITE TO VIDEOS");
    // A refused save must leave nothing behind, hidden files included.
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_TRUE(readOnlySwitch.makeWritable(readOnly)) << readOnlySwitch.failure().toStdString();

    // The folder is made when missing; one that can't be made is access off.
    EXPECT_EQ(VideosFolder::save(video, "x", dir.file("New/Videos")), VideosFolderSave::saved);
    // No folder can be made beneath a plain file, whatever the user's permissions.
    writeFile(dir.file("plainfile"), "x");
    EXPECT_EQ(VideosFolder::save(video, "x", dir.file("plainfile/Videos")), VideosFolderSave::accessOff);
}

TEST(VideosFolder, TheLocationFollowsXdgVideosDir)
{
    qputenv("XDG_VIDEOS_DIR", "/some/where/Videos");
    EXPECT_EQ(VideosFolder::location(), "/some/where/Videos");
    // A relative value is not taken as the location; the test leaves open what is used in its
    // place.
    qputenv("XDG_VIDEOS_DIR", "relative");
    EXPECT_NE(VideosFolder::location(), "relative");
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    qunsetenv("XDG_VIDEOS_DIR");
}
