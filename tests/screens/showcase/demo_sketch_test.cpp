// The generated sketches match their worked values: the demo sketch's three layers and the
// catalogue thumbnails' layers.

#include "screens/showcase/demo_sketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sorv;

namespace {

TEST(DemoSketch, IsSixSecondsOfThreeLayers)
{
    const QUuid id = QUuid::createUuid();
    const SorvRecording r = makeDemoRecording(id, Date{1000.0});
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.name, QStringLiteral("Demo · Sorv"));
    // Eleven characters but twelve bytes, since the middle dot takes two in UTF-8; a wrongly
    // decoded literal would give another size.
    EXPECT_EQ(r.name.toUtf8().size(), 12);
    EXPECT_EQ(r.sampleRate, 44100.0);
    // Counted per channel: 6 s × 44100 is 264600, not doubled for stereo.
    EXPECT_EQ(r.lengthSamples, 264600);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.space, SorvSpace::dry);
    EXPECT_EQ(r.vibe, SorvVibe::calm);
    EXPECT_FALSE(r.pickedColor || r.viewZoom || r.viewPanX || r.viewPanY || r.viewZoomY);
    EXPECT_FALSE(r.loopActive);
    // The drawing is carried by layerSnapshots alone.
    EXPECT_TRUE(r.waveform.empty() && r.waveformSnapshots.empty() && r.layers.empty());
    EXPECT_DOUBLE_EQ(r.duration(), 6.0);
    EXPECT_EQ(r.durationText(), QStringLiteral("0:06"));

    // In seconds, the layers run 0 to 6, 2 to 5 and 4 to 6, so the last ends exactly with the
    // recording.
    const struct {
        std::int64_t start, length;
    } placement[] = {{0, 264600}, {88200, 132300}, {176400, 88200}};
    // Stops the test on a wrong count, before the loop indexes layers that aren't there.
    ASSERT_EQ(r.layerSnapshots.size(), 3u);
    for (std::size_t l = 0; l < 3; ++l) {
        const WaveformLayer& layer = r.layerSnapshots[l];
        SCOPED_TRACE(l);
        EXPECT_EQ(layer.startSample, placement[l].start);
        EXPECT_EQ(layer.lengthSamples, placement[l].length);
        EXPECT_EQ(layer.sampleRate, 44100.0);
        EXPECT_EQ(layer.createdAt, Date{1000.0});
        EXPECT_FALSE(layer.explicitY || layer.explicitColor || layer.spectral || layer.peak || layer.pending);
        // The count is the same whatever the layer's length: a stroke spans 1102.5 samples in the
        // first layer but 367.5 in the last.
        ASSERT_EQ(layer.strokes.size(), 240u);
        for (const WaveformStroke& s : layer.strokes) {
            EXPECT_GE(s.amplitude, 0.05f);
            EXPECT_LT(s.amplitude, 1.0f);
        }
    }
}

TEST(DemoSketch, StrokesFollowTheWorkedValues)
{
    const SorvRecording r = makeDemoRecording(QUuid::createUuid(), Date::now());
    const struct {
        std::size_t layer;
        std::size_t stroke;
        float amplitude;
    } cases[] = {
        {0, 0, 0.05f}, {0, 1, 0.1296f}, {0, 2, 0.2567f}, {0, 3, 0.379f}, {0, 4, 0.4942f},
        {0, 5, 0.6f},  {1, 0, 0.4879f}, {2, 0, 0.05f},   {2, 1, 0.05f},  {2, 2, 0.0553f},
    };
    // The table is given to four decimals, so the tolerance is half a unit of the last one.
    for (const auto& c : cases)
        EXPECT_NEAR(r.layerSnapshots[c.layer].strokes[c.stroke].amplitude, c.amplitude, 5e-5)
            << "layer " << c.layer << " stroke " << c.stroke;

    // The peak over all three layers catches a change of scale that the few early strokes in the
    // table might miss.
    float largest = 0;
    for (const WaveformLayer& layer : r.layerSnapshots)
        for (const WaveformStroke& s : layer.strokes)
            largest = std::max(largest, s.amplitude);
    EXPECT_NEAR(largest, 0.997f, 0.001f);
}

TEST(DemoSketch, AmplitudeIsFlooredAndCapped)
{
    // sin 0 = 0 is raised to the floor; a value that would pass 1 is held at 1.
    EXPECT_EQ(demoStrokeAmplitude(0, 0.13, 0.0), 0.05f);
    // In floating point the sine of −π is about −1.2e-16 rather than 0, and the floor must lift
    // such a tiny value too.
    EXPECT_EQ(demoStrokeAmplitude(0, 0.0, -std::acos(-1.0)), 0.05f);
    // x = 0, p = π/2: |sin| = 1, cos(π/2) ≈ 0 → 0.55.
    EXPECT_NEAR(demoStrokeAmplitude(0, 1.0, std::acos(-1.0) / 2), 0.55f, 1e-6);
}

TEST(DemoSketch, ThumbLayers)
{
    const std::vector<WaveformLayer> layers = thumbLayers(Date{5.0});
    // At 48000 samples per second the layers run 0 to 6 s, 1 to 4 s and 3 to 6 s.
    const struct {
        std::int64_t start, length;
        std::size_t strokes;
        double phase;
    } table[] = {{0, 288000, 120, 0.4}, {48000, 144000, 90, 1.9}, {144000, 144000, 90, 3.3}};
    ASSERT_EQ(layers.size(), 3u);
    for (std::size_t l = 0; l < 3; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(layers[l].startSample, table[l].start);
        EXPECT_EQ(layers[l].lengthSamples, table[l].length);
        EXPECT_EQ(layers[l].sampleRate, 48000.0);
        ASSERT_EQ(layers[l].strokes.size(), table[l].strokes);
        // t = 0 and t = 1 end points of the curve.
        const double p = table[l].phase;
        EXPECT_FLOAT_EQ(layers[l].strokes.front().amplitude,
                        float(std::abs(std::sin(p)) * (0.35 + 0.65 * std::abs(std::sin(p)))));
        // The last stroke sits at exactly t = 1, so t is the index over the count less one. Unlike
        // the demo strokes these have no 0.05 floor: with phase 0.4 this comes to about 0.017.
        EXPECT_FLOAT_EQ(layers[l].strokes.back().amplitude,
                        float(std::abs(std::sin(9 + p)) * (0.35 + 0.65 * std::abs(std::sin(2.2 + p)))));
    }
    // A literal beside the computed values: sin 0.4 is 0.3894, times 0.35 + 0.65 × 0.3894 =
    // 0.6031, gives 0.2349.
    EXPECT_NEAR(layers[0].strokes[0].amplitude, 0.2349f, 1e-4);
}

} // namespace
