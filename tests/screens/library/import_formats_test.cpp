// Ten files made by ffmpeg here, imported through the library's file importer path into real
// sketches: each at its own rate and length, the long one cut at 300 s, the broken one named.

#include "library_fixture.h"

#include "screens/library/import_pipeline.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// True only when ffmpeg started, ended normally within 60 s and returned 0. Without ffmpeg
// installed it gives false, so the ASSERT_TRUE around each call stops the test before it imports a
// file that was not made.
bool ffmpeg(const QStringList& arguments)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One file to make and what its sketch must look like: the base name of `file` is the expected
// sketch name, and `rate` is both asked of the tone generator and expected back, so an import that
// resamples fails.
struct Made {
    const char* file;
    int rate;
    double seconds; // length of the tone
    QStringList codec;
    double tolerance; // seconds a lossy codec may add or drop
};

} // namespace

TEST(ImportFormats, TenMixedFilesBecomeNineSketchesAndOneNamedFailure)
{
    LibraryRig rig;
    TempDir in;
    // The lossless rows allow no tolerance. long.flac runs one second past the 300 s limit.
    const Made made[] = {
        {"pcm16.wav", 44100, 1.0, {"-c:a", "pcm_s16le"}, 0},
        {"pcm24.wav", 48000, 1.5, {"-c:a", "pcm_s24le"}, 0},
        {"hires.flac", 96000, 1.0, {"-c:a", "flac"}, 0},
        {"aac.m4a", 44100, 2.0, {"-c:a", "aac", "-b:a", "128k"}, 0.05},
        {"lame.mp3", 44100, 2.0, {"-c:a", "libmp3lame", "-b:a", "128k"}, 0.06},
        {"tone.aiff", 22050, 1.25, {"-c:a", "pcm_s16be"}, 0},
        {"apple.caf", 48000, 0.75, {"-c:a", "pcm_s16le"}, 0},
        {"vorbis.ogg", 44100, 1.0, {"-c:a", "libvorbis"}, 0.05},
        {"long.flac", 8000, 301.0, {"-c:a", "flac", "-ac", "1"}, 0},
    };
    QList<QUrl> picked;
    for (const Made& m : made) {
        SCOPED_TRACE(m.file);
        const QString path = in.file(m.file);
        // The row's codec arguments follow the common "-ac 2", and ffmpeg takes the last of a
        // repeated option, so long.flac's "-ac 1" wins and it comes out mono.
        ASSERT_TRUE(
            ffmpeg(QStringList{"-f", "lavfi", "-i",
                               QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(m.rate).arg(m.seconds),
                               "-ac", "2"} +
                   m.codec + QStringList{path}));
        picked.push_back(QUrl::fromLocalFile(path));
    }
    // An MP3 whose frames are garbage after a valid-looking start.
    QByteArray junk("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    // 7919 is odd, so the low byte runs through all 256 values before it repeats (0, 239, 222 and
    // so on), the same on each run.
    for (int i = 0; i < 4000; ++i)
        junk.append(char((i * 7919) & 0xff));
    ASSERT_TRUE(writeFile(in.file("broken.mp3"), junk));
    // Fifth place, between aac.m4a and lame.mp3: four good files come before the failure and five
    // after it, so nine sketches also show that the batch goes on past a bad item.
    picked.insert(4, QUrl::fromLocalFile(in.file("broken.mp3")));

    LibraryController& library = rig.open();
    testing::internal::CaptureStdout();
    library.importFiles(picked);
    QElapsedTimer waited;
    waited.start();
    double highest = 0;
    // The time limit turns an import that hangs into a failed ASSERT below rather than an endless
    // loop.
    while (library.importer()->running() && waited.elapsed() < 60000) {
        settle();
        if (auto f = library.importer()->job()->fraction)
            highest = std::max(highest, *f);
    }
    settle();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(library.importer()->running());
    EXPECT_GT(highest, 0.0);

    EXPECT_EQ(library.statusError(), "broken.mp3 couldn't be read — 9 of 10 imported.");
    EXPECT_NE(log.find("import.fail  1/10 [\"broken.mp3\"]"), std::string::npos) << log;
    EXPECT_NE(log.find("import.done  9/10 trimmed=true"), std::string::npos) << log;
    EXPECT_EQ(library.notices()->label(), "9 LOOPS");
    EXPECT_EQ(library.notices()->kicker(), "IMPORTED · FIRST 5:00");
    EXPECT_TRUE(library.selected().isNull());

    ASSERT_EQ(rig.store->recordings().size(), 9u);
    for (const Made& m : made) {
        SCOPED_TRACE(m.file);
        const QString name = QFileInfo(m.file).completeBaseName();
        const SorvRecording* found = nullptr;
        for (const SorvRecording& r : rig.store->recordings())
            if (r.name == name)
                found = &r;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->sampleRate, m.rate);
        // long.flac is due 300 × 8000 = 2400000 samples, not 2408000. tone.aiff comes to 1.25 ×
        // 22050 = 27562.5, so the extra half sample below lets both 27562 and 27563 pass.
        const double expected = std::min(m.seconds, 300.0) * m.rate;
        EXPECT_NEAR(double(found->lengthSamples), expected, m.tolerance * m.rate + 0.5);
        EXPECT_TRUE(QFileInfo(rig.store->wavPath(*found)).size() > 44);
        EXPECT_TRUE(rig.store->hasTapeFile(found->id));
    }
}

TEST(ImportFormats, ASingleLossyFileIsNotMistakenForACutOne)
{
    // The decoder's padding past an MP4's stated length must not count as more audio.
    for (const char* file : {"one.m4a", "one.mp3"}) {
        SCOPED_TRACE(file);
        LibraryRig rig;
        TempDir in;
        const QString path = in.file(file);
        // No codec is named, so ffmpeg picks one by the extension. The tone is far shorter than
        // the 300 s limit.
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=1.5", path}));
        LibraryController& library = rig.open();
        library.importFiles({QUrl::fromLocalFile(path)});
        QElapsedTimer waited;
        waited.start();
        while (library.importer()->running() && waited.elapsed() < 30000)
            settle();
        settle();
        EXPECT_EQ(library.statusError(), QString());
        // A file taken for a cut one would add "· FIRST" and the kept length here.
        EXPECT_EQ(library.notices()->kicker(), "IMPORTED");
    }
}
