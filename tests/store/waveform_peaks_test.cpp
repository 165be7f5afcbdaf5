// Peak reading on real files: bucket sizes, the frames left over, short files, a second channel
// that does not count, and files that can't be read.

#include "audio_fixtures.h"
#include "store/audio_files/waveform_peaks.h"
#include "support/temp_dir.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;
using namespace sorv::test;

TEST(WaveformPeaks, BucketsAndLeftovers)
{
    TempDir dir;
    // Every frame's first channel is (frame + 1) / 2000, negated on odd frames; the second
    // channel is always loud and must not count.
    const auto sample = [](long long f, int c) { return c == 1 ? 0.99f : float(f + 1) / 2000.0f * (f % 2 ? -1 : 1); };
    struct Case {
        long long frames;
        int bins;
        std::vector<float> expectedHead; // the first peaks
        std::size_t zeroFrom; // peaks from here on are 0
    };
    const Case cases[] = {
        // 10 frames, 96 bins: one frame per bin, the other 86 are 0.
        {10, 96, {0.0005f, 0.001f, 0.0015f}, 10},
        // 1000 frames, 96 bins: step 10; frames 960..999 are not looked at.
        {1000, 96, {0.005f, 0.01f, 0.015f}, 96},
        {96, 96, {0.0005f, 0.001f}, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const QString path = dir.file(QString("f%1.wav").arg(c.frames));
        ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, c.frames, sample));
        const WaveformPeaks p = readWaveformPeaks(path, c.bins);
        EXPECT_EQ(p.sampleRate, 22050.0);
        EXPECT_DOUBLE_EQ(p.duration, double(c.frames) / 22050.0);
        ASSERT_EQ(p.peaks.size(), std::size_t(c.bins));
        for (std::size_t i = 0; i < c.expectedHead.size(); ++i)
            EXPECT_FLOAT_EQ(p.peaks[i], c.expectedHead[i]) << i;
        for (std::size_t i = c.zeroFrom; i < p.peaks.size(); ++i)
            EXPECT_EQ(p.peaks[i], 0.0f) << i;
        if (c.frames == 1000) {
            EXPECT_FLOAT_EQ(p.peaks[95], 960.0f / 2000.0f); // frames 950..959, not the last ones
        }
    }
}

TEST(WaveformPeaks, LongFileStreamsThroughManyChunks)
{
    TempDir dir;
    const QString path = dir.file("long.wav");
    const long long frames = 48000LL * 60; // one minute, a single spike near the end
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, frames,
                           [](long long f, int) { return f == 48000LL * 59 ? 0.5f : 0.01f; }));
    const WaveformPeaks p = readWaveformPeaks(path, 96);
    ASSERT_EQ(p.peaks.size(), 96u);
    const std::size_t spike = std::size_t(48000LL * 59 / (frames / 96));
    EXPECT_NEAR(p.peaks[spike], 0.5f, 1e-3);
    EXPECT_NEAR(p.peaks[0], 0.01f, 1e-3);
}

TEST(WaveformPeaks, UnreadableFiles)
{
    TempDir dir;
    WaveformPeaks p = readWaveformPeaks(dir.file("missing.wav"), 96);
    EXPECT_TRUE(p.peaks.empty());
    EXPECT_EQ(p.duration, 0.0);
    EXPECT_EQ(p.sampleRate, 48000.0);

    ASSERT_TRUE(writeFile(dir.file("junk.wav"), QByteArray(4096, 'x')));
    EXPECT_TRUE(readWaveformPeaks(dir.file("junk.wav"), 96).peaks.empty());

    // No frames: no peaks, but the real rate.
    const QString empty = dir.file("empty.wav");
    ASSERT_TRUE(writeSound(empty, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 32000, 0, [](long long, int) { return 0.0f; }));
    p = readWaveformPeaks(empty, 96);
    EXPECT_TRUE(p.peaks.empty());
    EXPECT_EQ(p.sampleRate, 32000.0);
    EXPECT_EQ(p.duration, 0.0);
}
