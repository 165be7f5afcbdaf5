/*
 * Exercises three ways of turning sound into a sketch: a plain audio file, an entry of the family
 * group's shared audio folder, and a capture left in the inbox folder. Sources are written into
 * temporary folders, imported into a store opened by a StoreRig, and then judged by the returned
 * recording, the bytes of the tape and WAV, and the folders left on disk. Imports report through
 * callbacks, so runImport and importAndWait wait for the result before a test looks at it. The
 * inbox is found through SORV_CAPTURE_GROUP_DIR, which must be set before folderPath, pending or
 * importCapture is called.
 */
#include "store/sketches/audio_import.h"
#include "store/sketches/capture_inbox.h"
#include "store/sketches/sorv_store.h"

#include "audio_fixtures.h"
#include "store/sketches/suite_publisher.h"
#include "store_test_support.h"
#include "support/missing_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>

#include <sndfile.h>
#include <sys/resource.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// An absent result means failure only when finished is true, since the result is also absent
// before the import has reported.
struct ImportRun {
    bool finished = false;
    std::optional<AudioImport> result;
    std::vector<double> progress;
};

// Starts an import with `start(progress, done)` and waits for its result.
ImportRun runImport(const std::function<void(ImportProgress, ImportDone)>& start)
{
    // The run is shared with both callbacks, so a progress or done call that arrives after the
    // wait has given up still writes to live memory.
    auto run = std::make_shared<ImportRun>();
    start([run](double f) { run->progress.push_back(f); },
          [run](std::optional<AudioImport> r) {
              run->result = std::move(r);
              run->finished = true;
          });
    EXPECT_TRUE(waitUntil([&] { return run->finished; }, 300000));
    // The condition is never true, so this wait runs its full time and lets queued reports arrive
    // before the copy is returned.
    waitUntil([] { return false; }, 50); // late progress reports
    return *run;
}

// Constant per channel despite the frame argument: 0.5 on channel 0 and -0.25 on the others. The
// differing values let a test tell a mix from separate channels: the mean of two is (0.5 - 0.25) /
// 2 = 0.125.
float ramp(long long frame, int channel)
{
    return channel == 0 ? 0.5f : -0.25f + 0.0f * static_cast<float>(frame);
}

// Each sketch has a folder of its own directly under the root, so an empty list shows that a
// failed import cleaned up after itself.
QStringList sketchFolders(const QString& root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// Two limits show in the cases: five minutes, and 14,400,000 frames. At 44.1 kHz time decides, 300
// * 44100 = 13,230,000; at 96 kHz the frames decide, 14,400,000 / 96000 = 150 s, labelled 2:30. A
// source that ends exactly on the limit is not trimmed. Labels round down: 4,008,690 / 44100 =
// 90.9 s reads 1:30.
TEST(AudioImport, KeepsAtMostFiveMinutesAndTellsWhenCut)
{
    struct Case {
        const char* name;
        int rate;
        long long frames;
        int channels;
        std::int64_t kept;
        bool trimmed;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"ten minutes at 44.1 kHz", 44100, 44100LL * 600, 1, 13'230'000, true, "5:00"},
        {"exactly five minutes at 48 kHz", 48000, 48000LL * 300, 2, 14'400'000, false, "5:00"},
        {"96 kHz keeps 150 s", 96000, 96000LL * 151, 1, 14'400'000, true, "2:30"},
        {"90.9 s", 44100, 4'008'690, 2, 4'008'690, false, "1:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig(false);
        auto store = rig.open();
        TempDir sources;
        const QString source = sources.file("take 3.wav");
        ASSERT_TRUE(writeSound(source, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate, c.frames, ramp));
        // Taken after the source is written, so a creation date copied from that file would be
        // earlier and fail the check below.
        const Date before = Date::now();
        const ImportRun run = runImport([&](auto progress, auto done) { importAudio(*store, source, progress, done); });
        ASSERT_TRUE(run.result.has_value());
        const SorvRecording& r = run.result->recording;
        EXPECT_EQ(run.result->trimmed, c.trimmed);
        EXPECT_EQ(run.result->keptLabel, QString::fromLatin1(c.label));
        EXPECT_EQ(r.lengthSamples, c.kept);
        EXPECT_EQ(r.sampleRate, c.rate);
        // The recording has two channels even where the source is mono.
        EXPECT_EQ(r.channels, 2);
        EXPECT_EQ(r.name, QStringLiteral("take 3"));
        EXPECT_FALSE(r.createdAt < before);
        EXPECT_TRUE(r.layerSnapshots.empty());
        // The waveform has 96 values whatever the length, for 90.9 s as for five minutes.
        EXPECT_EQ(r.waveform.size(), 96u);
        EXPECT_NE(store->find(r.id), nullptr);
        // A tape frame is two 32-bit floats, 8 bytes, with no header. The WAV has a 44-byte header
        // and two 16-bit samples a frame, 4 bytes. Both sizes follow from the frames kept, not
        // from the source's length.
        EXPECT_EQ(QFileInfo(store->tapePath(r.id)).size(), c.kept * 8);
        EXPECT_EQ(QFileInfo(store->wavPath(r)).size(), 44 + c.kept * 4);
        EXPECT_TRUE(QFileInfo::exists(store->folder(r.id) + "/meta.json"));
        ASSERT_FALSE(run.progress.empty());
        EXPECT_DOUBLE_EQ(run.progress.back(), 1.0);
        // Reports may repeat a value but must not go back, and the last one is exactly 1.
        EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
        if (c.channels == 2) {
            // Both sides of the tape hold the mean of the file's channels.
            const QByteArray head = readFile(store->tapePath(r.id)).left(16);
            // The first 16 bytes are two frames, so s[0] and s[1] are the left and right of frame
            // 0. The tolerance covers the rounding to 16 bits in the source.
            const float* s = reinterpret_cast<const float*>(head.constData());
            EXPECT_FLOAT_EQ(s[0], s[1]);
            EXPECT_NEAR(s[0], 0.125f, 1e-3f);
        }
    }
}

TEST(AudioImport, CompressedFileComesIn)
{
    StoreRig rig(false);
    auto store = rig.open();
    TempDir sources;
    ASSERT_TRUE(writeSound(sources.file("s.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 3, ramp));
    if (!runTool("ffmpeg", {"-v", "error", "-y", "-i", sources.file("s.wav"), "-c:a", "aac", sources.file("song.m4a")}))
        SORV_MISSING_TOOL("ffmpeg could not make an M4A");
    const ImportRun run = runImport([&](auto p, auto d) { importAudio(*store, sources.file("song.m4a"), p, d); });
    ASSERT_TRUE(run.result.has_value());
    // AAC works in blocks and pads the sound, so the decoded length may differ from 132,300 frames
    // by a few blocks; 4096 is four blocks of 1024.
    EXPECT_NEAR(static_cast<double>(run.result->recording.lengthSamples), 44100 * 3, 4096);
    EXPECT_EQ(run.result->recording.name, QStringLiteral("song"));
}

// NaN and both infinities become silence, while finite values out of range are clamped to 1 or -1.
// Every hundredth frame is bad and the five kinds take turns: frame 0 is NaN, frame 300 is 1e30
// and must read 1, frame 500 is NaN again.
TEST(AudioImport, BadSamplesOfAFloatFileBecomeSilenceOrFullScale)
{
    StoreRig rig(false);
    auto store = rig.open();
    TempDir sources;
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::nanf(""), inf, -inf, 1e30f, -1e30f};
    const float kept[] = {0.0f, 0.0f, 0.0f, 1.0f, -1.0f};
    ASSERT_TRUE(writeSound(sources.file("odd.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4800,
                           [&](long long frame, int) { return frame % 100 == 0 ? bad[frame / 100 % 5] : 0.25f; }));
    const ImportRun run = runImport([&](auto p, auto d) { importAudio(*store, sources.file("odd.wav"), p, d); });
    ASSERT_TRUE(run.result.has_value()) << "a few bad samples refused the whole file";
    const QByteArray tape = readFile(store->tapePath(run.result->recording.id));
    ASSERT_GE(tape.size(), 4800 * 8);
    for (qsizetype frame = 0; frame < 4800; ++frame) {
        float v;
        // Reads the left sample of the frame; the copy avoids relying on the alignment of the byte
        // array.
        std::memcpy(&v, tape.constData() + frame * 8, 4);
        ASSERT_EQ(v, frame % 100 == 0 ? kept[frame / 100 % 5] : 0.25f) << frame;
    }
    // One NaN or infinity let through would spoil a peak, so the waveform is checked apart from
    // the tape.
    for (const float peak : run.result->recording.waveform)
        ASSERT_TRUE(std::isfinite(peak) && peak <= 1.0f) << peak;
}

TEST(AudioImport, AFileThatDecodesShortOfItsStatedLengthIsReportedCut)
{
    StoreRig rig(false);
    auto store = rig.open();
    TempDir sources;
    const QString wav = sources.file("s.wav");
    ASSERT_TRUE(writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 88200, ramp));
    // Patches the big-endian 32-bit field `offset` bytes after `tag`.
    const auto patch = [](const QString& path, const char* tag, int offset, quint32 value) {
        QByteArray bytes = readFile(path);
        const qsizetype at = bytes.indexOf(tag);
        ASSERT_GE(at, 0) << tag;
        for (int i = 0; i < 4; ++i)
            bytes[at + offset + i] = static_cast<char>(value >> (24 - 8 * i));
        writeFile(path, bytes);
    };
    struct Case {
        const char* what;
        QString file;
        QStringList encode;
        std::function<void(const QString&)> damage;
    };
    const Case cases[] = {
        {"an MP4 whose time scale says 1",
         sources.file("scale.m4a"),
         {"-c:a", "aac"},
         [&](const QString& f) { patch(f, "mdhd", 16, 1); }}, // version 0: after flags and two dates
        {"AAC inside a WAV", sources.file("aac.wav"), {"-c:a", "aac"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!runTool("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + c.encode + QStringList{c.file}))
            SORV_MISSING_TOOL("ffmpeg could not make the file");
        if (c.damage)
            c.damage(c.file);
        // An ASSERT inside the patch lambda leaves only the lambda, so the test itself has to stop
        // here when the tag was not found.
        ASSERT_FALSE(HasFatalFailure());
        const ImportRun run = runImport([&](auto p, auto d) { importAudio(*store, c.file, p, d); });
        ASSERT_TRUE(run.result.has_value());
        const std::int64_t length = run.result->recording.lengthSamples;
        // Either all of it came in, or the user is told only the first part did.
        if (std::llabs(length - 88200) > 4096) {
            EXPECT_TRUE(run.result->trimmed) << length << " frames kept without a word";
            EXPECT_EQ(run.result->keptLabel, "0:00");
        }
    }
}

TEST(AudioImport, UnusableFilesLeaveNothingBehind)
{
    StoreRig rig(false);
    auto store = rig.open();
    TempDir sources;
    ASSERT_TRUE(writeSound(sources.file("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0, ramp));
    // The length 24 is given because the text holds zero bytes, at which a plain C string would
    // end after five characters. The file starts like a WAV but has no usable chunks.
    writeFile(sources.file("corrupt.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24) + QByteArray(4000, '\x7f'));
    for (const char* name : {"empty.wav", "corrupt.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        const ImportRun run = runImport([&](auto p, auto d) { importAudio(*store, sources.file(name), p, d); });
        EXPECT_FALSE(run.result.has_value());
    }
    EXPECT_TRUE(sketchFolders(rig.root()).isEmpty());
    EXPECT_TRUE(store->recordings().empty());
}

TEST(AudioImport, FailedSaveShowsNoSketchAndLeavesNoFolder)
{
    StoreRig rig(false);
    auto store = rig.open();
    TempDir sources;
    ASSERT_TRUE(writeSound(sources.file("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410, ramp));
    // Both writes of the worker succeed; "meta.json" cannot be written because a folder of that
    // name is in its way. The store writes it on the main thread once the worker is done, so the
    // folder is put there from the write's progress, which reaches the main thread before that.
    const ImportRun run = runImport([&](auto progress, auto done) {
        // The folder is made on every report, as the sketch folder's name is not known beforehand;
        // once it exists, further mkdir calls change nothing. Without a progress report the
        // obstacle would never be placed and the import would succeed.
        importAudio(*store, sources.file("a.wav"), [&, progress](double fraction) {
            progress(fraction);
            for (const QString& f : sketchFolders(rig.root()))
                QDir(rig.root() + "/" + f).mkdir("meta.json");
        }, done);
    });
    EXPECT_FALSE(run.result.has_value());
    EXPECT_TRUE(store->recordings().empty());
    // The cleanup has to remove the tape, the WAV and the obstructing meta.json folder too, or the
    // sketch folder would stay.
    EXPECT_TRUE(sketchFolders(rig.root()).isEmpty());
}

// A 16-bit entry comes in under its own id and title. A float entry has to be converted, so it
// gets an id derived from the entry's and " (copy)" after the title. Because the derived id is the
// same each time, a second import finds the first sketch, whereas copySuiteEntry makes a new id on
// each call.
TEST(FamilyImport, ExactCopyConvertedCopyAndReuse)
{
    StoreRig rig;
    auto store = rig.open();
    const QString audio = rig.group.path() + "/audio";
    SuiteEntry pcm;
    pcm.id = QUuid::createUuid();
    pcm.title = QStringLiteral("shared idea");
    pcm.wavName = QStringLiteral("pcm.wav");
    ASSERT_TRUE(writeSound(audio + "/pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 2, ramp));
    const Date sourceDate{800000000.0};
    ASSERT_TRUE(setModified(audio + "/pcm.wav", sourceDate));
    // Starts as a copy of the first entry, so both share a title; the id and file name must be
    // replaced to make it a separate entry.
    SuiteEntry floaty = pcm;
    floaty.id = QUuid::createUuid();
    floaty.wavName = QStringLiteral("float.wav");
    ASSERT_TRUE(writeSound(audio + "/float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100, ramp));

    const ImportRun exact = runImport([&](auto p, auto d) { importSuiteEntry(*store, pcm, p, d); });
    ASSERT_TRUE(exact.result.has_value());
    EXPECT_EQ(exact.result->recording.id, pcm.id);
    EXPECT_EQ(exact.result->recording.name, pcm.title);
    const QDateTime tapeDate = QFileInfo(store->tapePath(pcm.id)).fileTime(QFileDevice::FileModificationTime);
    // The tape is dated one second before the source file, not at the time of the import.
    EXPECT_NEAR(Date::fromQDateTime(tapeDate).seconds, sourceDate.seconds - 1.0, 0.01);

    const ImportRun converted = runImport([&](auto p, auto d) { importSuiteEntry(*store, floaty, p, d); });
    ASSERT_TRUE(converted.result.has_value());
    EXPECT_EQ(converted.result->recording.id, suiteCopyID(floaty.id));
    EXPECT_EQ(converted.result->recording.name, pcm.title + " (copy)");

    // Bringing an entry in again returns the sketch already made, touching nothing.
    const int count = static_cast<int>(store->recordings().size());
    const ImportRun again = runImport([&](auto p, auto d) { importSuiteEntry(*store, floaty, p, d); });
    ASSERT_TRUE(again.result.has_value());
    EXPECT_EQ(again.result->recording.id, suiteCopyID(floaty.id));
    EXPECT_FALSE(again.result->trimmed);
    EXPECT_EQ(again.result->keptLabel, QStringLiteral("0:01"));
    // No progress shows that nothing was converted again. The trimmed flag and the label are still
    // filled in: 44,100 frames at 44.1 kHz give 0:01.
    EXPECT_TRUE(again.progress.empty());
    EXPECT_EQ(static_cast<int>(store->recordings().size()), count);

    const ImportRun copy1 = runImport([&](auto p, auto d) { copySuiteEntry(*store, pcm, p, d); });
    const ImportRun copy2 = runImport([&](auto p, auto d) { copySuiteEntry(*store, pcm, p, d); });
    ASSERT_TRUE(copy1.result && copy2.result);
    EXPECT_NE(copy1.result->recording.id, copy2.result->recording.id);
    EXPECT_EQ(copy2.result->recording.name, pcm.title + " (copy)");

    // A literal pins the mapping. The checks above compare suiteCopyID with itself and would still
    // pass if its rule changed.
    EXPECT_EQ(suiteCopyID(QUuid()), QUuid::fromString(QStringLiteral("5A000000-0000-0000-0000-0000000000A5")));
    // Lets the publisher finish its work before the store and the rig's folders go away.
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
}

// Both calls must still report back: runImport fails the test when done is never called, so a
// silent return is not enough.
TEST(FamilyImport, WithoutTheFamilyGroupNothingComesIn)
{
    StoreRig rig(false);
    auto store = rig.open();
    SuiteEntry entry;
    entry.id = QUuid::createUuid();
    entry.wavName = QStringLiteral("x.wav");
    EXPECT_FALSE(runImport([&](auto p, auto d) { importSuiteEntry(*store, entry, p, d); }).result.has_value());
    EXPECT_FALSE(runImport([&](auto p, auto d) { copySuiteEntry(*store, entry, p, d); }).result.has_value());
}

TEST(CaptureInbox, ListsCompleteCapturesNewestFirstAndImportsOne)
{
    TempDir group;
    qputenv("SORV_CAPTURE_GROUP_DIR", group.path().toUtf8());
    const QString folder = *CaptureInbox::folderPath();
    EXPECT_TRUE(CaptureInbox::pending().empty()); // the folder does not exist yet
    QDir().mkpath(folder);
    const int caf = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-02 10.00.00.000.caf", caf, 2, 44100, 441000, ramp));
    // Written after the older capture, with an upper-case suffix and four channels: the suffix
    // must match in either case, and four channels must be reduced to two.
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-03 09.00.00.000.CAF", caf, 4, 48000, 10000, ramp));
    // Sends in the same millisecond are numbered by the plug-in.
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-02 10.00.00.000 2.caf", caf, 2, 44100, 4410, ramp));
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-04 08.00.00.000.caf.partial", caf, 2, 44100, 100, ramp));
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-04 08.00.00.000 2.caf.partial", caf, 2, 44100, 100, ramp));
    ASSERT_TRUE(writeSound(folder + "/.hidden.caf", caf, 2, 44100, 100, ramp));
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-05 empty.caf", caf, 2, 44100, 0, ramp));
    writeFile(folder + "/Capture 2026-01-06 broken.caf", "not audio");

    const auto list = CaptureInbox::pending();
    // Three of the eight files qualify; the partial, hidden, empty and broken ones are left out.
    // The order follows the names, not the time of writing. Within one millisecond the unnumbered
    // file precedes " 2", which agrees with a descending comparison of names, as a dot sorts above
    // a space.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].url.endsWith("Capture 2026-01-03 09.00.00.000.CAF"));
    EXPECT_TRUE(list[1].url.endsWith("Capture 2026-01-02 10.00.00.000.caf"));
    EXPECT_TRUE(list[2].url.endsWith("Capture 2026-01-02 10.00.00.000 2.caf"));
    EXPECT_DOUBLE_EQ(list[2].duration, 0.1);
    EXPECT_DOUBLE_EQ(list[1].duration, 10.0);
    EXPECT_EQ(list[1].durationText(), QStringLiteral("0:10"));

    StoreRig rig(false);
    auto store = rig.open();
    bool finished = false;
    std::optional<SorvRecording> made;
    CaptureInbox::importCapture(list[0].url, *store, [&](auto r, auto) {
        made = r;
        finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(made.has_value());
    // The sketch takes the file's name without its suffix and with the first letter in lower case.
    EXPECT_EQ(made->name, QStringLiteral("capture 2026-01-03 09.00.00.000"));
    EXPECT_EQ(made->channels, 2);
    EXPECT_EQ(made->lengthSamples, 10000);
    ASSERT_EQ(made->layerSnapshots.size(), 1u);
    // 10000 / 1024 is 9.77, so the last, partly filled bucket must count to reach ten strokes.
    EXPECT_EQ(made->layerSnapshots[0].strokes.size(), 10u); // buckets of 1024 frames
    EXPECT_EQ(store->find(made->id)->waveform.size(), 96u);
    // A successful import removes its capture from the inbox, so two of the three remain listed.
    EXPECT_FALSE(QFileInfo::exists(list[0].url));
    EXPECT_EQ(CaptureInbox::pending().size(), 2u);
    // Channels 0 and 1 stay apart.
    const QByteArray head = readFile(store->tapePath(made->id)).left(8);
    const float* s = reinterpret_cast<const float*>(head.constData());
    EXPECT_NEAR(s[0], 0.5f, 1e-3f);
    EXPECT_NEAR(s[1], -0.25f, 1e-3f);

    // An empty capture fails with "empty" and leaves no sketch folder.
    finished = false;
    std::optional<CaptureInbox::ImportFailure> failure;
    CaptureInbox::importCapture(folder + "/Capture 2026-01-05 empty.caf", *store, [&](auto, auto f) {
        failure = f;
        finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->describe(), "empty");
    // The one folder belongs to the import that succeeded earlier.
    EXPECT_EQ(sketchFolders(rig.root()).size(), 1);
    CaptureInbox::remove(folder + "/no such file.caf");

    // A header's length claim is checked against the file before a tape is sized from it.
    EXPECT_TRUE(CaptureInbox::plausibleCaptureLength(10000, 40000));
    EXPECT_FALSE(CaptureInbox::plausibleCaptureLength(1'000'000'000, 4096));
    EXPECT_FALSE(CaptureInbox::plausibleCaptureLength(SorvTape::kMaxCapacityFrames + 1, std::int64_t{1} << 40));
    qunsetenv("SORV_CAPTURE_GROUP_DIR");
}

namespace {

// Imports one capture and waits: the sketch, or absent when the import failed.
std::optional<SorvRecording> importAndWait(const QString& capture, SorvStore& store)
{
    bool finished = false;
    std::optional<SorvRecording> made;
    // The failure argument is ignored here; callers learn that the import failed but not why.
    CaptureInbox::importCapture(capture, store, [&](auto r, auto) {
        made = r;
        finished = true;
    });
    waitUntil([&] { return finished; });
    return made;
}

} // namespace

namespace {

// The address space this process has mapped (VmSize), in bytes; 0 when unknown.
std::int64_t addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

// A capture as long as a whole evening's comes in whole without its tape ever being held in
// memory: here the import may map no more than a part of what the tape takes.
TEST(CaptureInbox, ALongCaptureIsStreamedIntoItsTape)
{
    TempDir dir;
    const QString capture = dir.file("Capture 2026-01-07 07.00.00.000.caf");
    constexpr long long kFrames = 20'000'000; // a 40 MB file; its tape takes 160 MB
    ASSERT_TRUE(writeSound(capture, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 48000, kFrames,
                           [](long long frame, int) { return frame % 48000 == 0 ? 0.5f : 0.0f; }));
    SorvRecording prepared;
    prepared.id = QUuid::createUuid();
    prepared.name = QStringLiteral("long");
    const QString folder = dir.file("sketch");
    const QString tape = folder + "/tape.f32", wav = folder + "/long.wav";

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const std::int64_t inUse = addressSpaceInUse();
    ASSERT_GT(inUse, 0);
    rlimit tight = saved;
    // The headroom is 96 MiB, about 100 million bytes, above what is mapped now. A tape of 160
    // million bytes cannot be allocated within it, while the buffers of a streaming conversion
    // can.
    tight.rlim_cur = static_cast<rlim_t>(inUse + 96 * 1024 * 1024);
    ASSERT_TRUE(saved.rlim_max == RLIM_INFINITY || tight.rlim_cur <= saved.rlim_max);
    // Only the soft limit is lowered; the hard one stays, so the process may raise the limit again
    // afterwards.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    CaptureInbox::ImportFailure failure;
    // Calls the conversion directly, without a store, so that it runs within the lowered limit and
    // the paths are known.
    const auto converted = CaptureInbox::convert(prepared, capture, folder, tape, wav, &failure);
    // Restored before any assertion, because a failed one returns at once and would leave the
    // later tests short of memory.
    setrlimit(RLIMIT_AS, &saved);

    ASSERT_TRUE(converted) << failure.describe();
    EXPECT_EQ((*converted).lengthSamples, kFrames);
    EXPECT_EQ(QFileInfo(tape).size(), kFrames * 8);
    EXPECT_EQ(QFileInfo(wav).size(), kFrames * 4 + 44);
    // Hidden files are counted too, so a temporary with a leading dot would be noticed beside the
    // tape and the WAV.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "a temporary was left";
}

TEST(CaptureInbox, HostileCapturesAreRefusedAndNothingOutsideIsReadOrRemoved)
{
    TempDir group;
    TempDir outside;
    qputenv("SORV_CAPTURE_GROUP_DIR", group.path().toUtf8());
    const QString folder = *CaptureInbox::folderPath();
    QDir().mkpath(folder);
    const int caf = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    const QString secret = outside.file("Capture 2026-01-01 00.00.00.000.caf");
    ASSERT_TRUE(writeSound(secret, caf, 2, 44100, 4410, ramp));
    ASSERT_TRUE(QFile::link(secret, folder + "/Capture 2026-01-02 00.00.00.000.caf"));
    // A well-formed file, but its sample rate of 1 Hz must keep it from being listed and from
    // being imported.
    ASSERT_TRUE(writeSound(folder + "/Capture 2026-01-03 00.00.00.000.caf", caf, 2, 1, 4410, ramp));
    EXPECT_TRUE(CaptureInbox::pending().empty());

    StoreRig rig(false);
    auto store = rig.open();
    EXPECT_FALSE(importAndWait(folder + "/Capture 2026-01-02 00.00.00.000.caf", *store));
    EXPECT_FALSE(importAndWait(folder + "/Capture 2026-01-03 00.00.00.000.caf", *store));
    EXPECT_TRUE(store->recordings().empty());
    EXPECT_TRUE(QFileInfo::exists(secret));
    // A refused capture stays where it is; removal belongs to a successful import.
    EXPECT_TRUE(QFileInfo::exists(folder + "/Capture 2026-01-03 00.00.00.000.caf"));

    // An inbox folder that is a link leads nowhere either.
    QDir(folder).removeRecursively();
    // The file reached through this link is an ordinary, valid capture, so the refusal has to come
    // from the folder being a link.
    ASSERT_TRUE(QFile::link(outside.path(), folder));
    EXPECT_TRUE(CaptureInbox::pending().empty());
    EXPECT_FALSE(importAndWait(folder + "/Capture 2026-01-01 00.00.00.000.caf", *store));
    EXPECT_TRUE(QFileInfo::exists(secret));
    qunsetenv("SORV_CAPTURE_GROUP_DIR");
}

TEST(CaptureInbox, NonFiniteSamplesBecomeSilenceAtImportInEitherByteOrder)
{
    TempDir group;
    qputenv("SORV_CAPTURE_GROUP_DIR", group.path().toUtf8());
    const QString folder = *CaptureInbox::folderPath();
    QDir().mkpath(folder);
    const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // Captures are little-endian; older ones (and other hosts') big-endian.
    for (int endian : {SF_ENDIAN_LITTLE, SF_ENDIAN_BIG}) {
        SCOPED_TRACE(endian);
        const QString capture = folder + "/Capture 2026-01-02 00.00.00.000.caf";
        // Each pass uses the same name, so whatever the previous pass left there is cleared first.
        QFile::remove(capture);
        ASSERT_TRUE(writeSound(capture, SF_FORMAT_CAF | SF_FORMAT_FLOAT | endian, 2, 44100, 3000,
                               [&](long long frame, int) { return frame % 10 == 0 ? bad[frame / 10 % 3] : 0.25f; }));
        StoreRig rig(false);
        auto store = rig.open();
        const auto made = importAndWait(capture, *store);
        ASSERT_TRUE(made);
        const QByteArray tape = readFile(store->tapePath(made->id));
        ASSERT_EQ(tape.size(), 3000 * 8);
        for (qsizetype i = 0; i < tape.size(); i += 4) {
            float v;
            std::memcpy(&v, tape.constData() + i, 4);
            // The offset i counts bytes: i / 8 is the frame, and steps of 4 visit both channels.
            // Offset 84 lies in frame 10 and must be 0, offset 88 in frame 11 and must be 0.25.
            // Samples left in the wrong byte order would fail here, since 0.25 is 3E800000 and
            // reversed reads as a tiny number.
            ASSERT_EQ(v, i / 8 % 10 == 0 ? 0.0f : 0.25f) << i;
        }
    }
    qunsetenv("SORV_CAPTURE_GROUP_DIR");
}

// Listing and importing must agree on each file. Captures are written whole and then shortened, so
// the header still describes 480,000 frames while the file holds far fewer.
TEST(CaptureInbox, CaptureCutShortIsListedExactlyWhenItsAudioCanBeImported)
{
    TempDir group;
    qputenv("SORV_CAPTURE_GROUP_DIR", group.path().toUtf8());
    const QString folder = *CaptureInbox::folderPath();
    StoreRig rig(false);
    auto store = rig.open();
    struct Case {
        int format;
        qint64 bytes; // where the host stopped writing
        bool importable;
    };
    const Case cases[] = {
        {SF_FORMAT_PCM_16, 4095, false}, // inside the header: claims a frame it doesn't hold
        {SF_FORMAT_FLOAT, 4100, false},
        {SF_FORMAT_FLOAT, 100001, true},
        {SF_FORMAT_PCM_16, 1000003, true}, // ends in half a sample: the audio before it is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // A refused capture is not removed by the import, so the folder is emptied to keep the
        // count below to this case alone.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString capture = folder + "/Capture 2026-01-04 00.00.00.000.caf";
        ASSERT_TRUE(writeSound(capture, SF_FORMAT_CAF | c.format, 2, 48000, 480000, ramp));
        ASSERT_TRUE(QFile::resize(capture, c.bytes));
        EXPECT_EQ(CaptureInbox::pending().size(), c.importable ? 1u : 0u);
        const std::optional<SorvRecording> made = importAndWait(capture, *store);
        EXPECT_EQ(made.has_value(), c.importable);
        if (made) {
            // Guards against an import that succeeds with next to nothing. The float case can hold
            // at most 100,001 / 8 = 12,500 frames, so the bound asks for real audio but not for an
            // exact length.
            EXPECT_GT(made->lengthSamples, 1000);
        }
    }
    qunsetenv("SORV_CAPTURE_GROUP_DIR");
}
