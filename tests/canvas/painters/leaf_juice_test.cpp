/*
 * Drives LeafJuice with hand-picked frame times and checks the state it keeps between frames: the
 * reveal wave, the live take's stroke times, ripples, flashes and sparks. Layers go in through
 * prepareFrame, which updates that state; the tests then read the fields directly, or ask
 * bucketTime and rippleStart. Calls build on each other, so the order of frames within a test
 * matters. Tip effects enter through flashAtTip instead and are retired by draw.
 */
#include "canvas/painters/leaf_juice.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

namespace sorv {
namespace {

constexpr double T = 820000000.0;

// Each stroke gets amplitude 0.5, so tests vary only count, length and time. Length over strokes
// gives the hop: 1000 samples in 10 strokes is 100 samples each.
WaveformLayer take(std::int64_t start, int strokes, std::int64_t length, double createdAt)
{
    WaveformLayer l;
    l.startSample = start;
    l.lengthSamples = length;
    l.sampleRate = 48000;
    l.createdAt = Date{createdAt};
    l.strokes = std::vector<WaveformStroke>(std::size_t(strokes), WaveformStroke{0.5f});
    return l;
}

TEST(LeafPopCurve, Values)
{
    const std::pair<double, double> cases[] = {
        {0.05, 0.4137633269011849},
        {0.1, 0.9379506428002464},
        {0.25, 1.0215447006378435},
        {0.5999, 0.9998853884158245},
        {0.6, 1.0},
        {-1.0, 0.0},
        {std::nan(""), 1.0},
    };
    for (const auto& [t, v] : cases)
        EXPECT_NEAR(leafPopCurve(t), v, 1e-12) << t;
}

TEST(LeafJuice, RevealWaveRunsOnceForLoadedLayers)
{
    LeafJuice j(T);
    const std::vector<WaveformLayer> layers = {take(0, 10, 1000, T - 50)};
    EXPECT_EQ(j.prepareFrame(layers, nullptr, T + 1), T + 1);
    // A running wave keeps reporting its start, not the current frame time. It is still on 1.1 s
    // after that start and over at 1.2 s, where 0.0 means no wave.
    EXPECT_EQ(j.prepareFrame(layers, nullptr, T + 2.1), T + 1);
    EXPECT_EQ(j.prepareFrame(layers, nullptr, T + 2.2), 0.0);
    j.reset(T + 3);
    EXPECT_EQ(j.prepareFrame(layers, nullptr, T + 4), T + 4);

    LeafJuice fresh(T);
    const std::vector<WaveformLayer> newer = {take(0, 10, 1000, T - 5), take(0, 10, 1000, T + 0.5)};
    EXPECT_EQ(fresh.prepareFrame(newer, nullptr, T + 1), 0.0); // a layer made after the reset
    EXPECT_FALSE(fresh.waveArmed);

    LeafJuice empty(T);
    EXPECT_EQ(empty.prepareFrame({}, nullptr, T + 1), 0.0);
    EXPECT_EQ(empty.prepareFrame(layers, nullptr, T + 1.1), 0.0); // the arming was spent
}

TEST(LeafJuice, BucketTimesSpreadBetweenFrames)
{
    LeafJuice j(T);
    const WaveformLayer live = take(100, 10, 4800, T);
    j.prepareFrame({}, &live, T);
    // With no earlier frame to measure from, the ten strokes are spread over an assumed 1/24 s
    // before T. Index 4 is the fifth, so it lands halfway, about 0.0208 s before T. Doubles this
    // large are about 1.2e-7 apart, so the tolerance accepts only an equal value.
    EXPECT_NEAR(j.bucketTime(4, T), T - 1.0 / 24 + (1.0 / 24) * 5 / 10, 1e-9);
    EXPECT_EQ(j.bucketTime(10, T), T);
    EXPECT_EQ(j.bucketTime(-1, T), -1000000000.0);

    // A backlog of 100 new strokes: only the last 64 pop.
    const WaveformLayer more = take(100, 110, 52800, T + 0.04);
    j.prepareFrame({}, &more, T + 0.04);
    EXPECT_EQ(j.liveSeen, 110);
    // 110 - 65 = 45 is the last stroke that does not pop; 46 to 109 are the 64 that do.
    EXPECT_EQ(j.liveMark, 110 - 65);
    EXPECT_EQ(j.anchors[0].n, 110 - 64);

    j.prepareFrame({}, nullptr, T + 0.1);
    EXPECT_FALSE(j.liveOn);
    EXPECT_EQ(j.liveMark, -1);
}

TEST(LeafJuice, CappedTakeCountsHopsAndCarriesTheRemainder)
{
    LeafJuice j(T);
    WaveformLayer live = take(0, 4095, 4095 * 100, T);
    j.prepareFrame({}, &live, T);
    live.strokes = std::vector<WaveformStroke>(4096, WaveformStroke{0.5f});
    live.lengthSamples = 4096 * 100; // the cap: hop stays 100
    j.prepareFrame({}, &live, T + 0.04);
    const int seen = j.liveSeen;
    // The stroke count now stays at 4096, so only the length shows growth: 250 samples are two
    // hops of 100 with 50 left, and the next 50 complete a third.
    live.lengthSamples += 250;
    j.prepareFrame({}, &live, T + 0.08);
    EXPECT_EQ(j.liveSeen, seen + 2);
    live.lengthSamples += 50;
    j.prepareFrame({}, &live, T + 0.12);
    EXPECT_EQ(j.liveSeen, seen + 3); // the half hop carried over
}

TEST(LeafJuice, FlashesAndSparksFollowTheAmplitudeAndPoolsAreBounded)
{
    LeafJuice j(T);
    const Rgba c = Rgba::rgb(0.2, 0.4, 0.6);
    j.flashAtTip(1, 1, 0.05f, 1, 1, T, true, true, c);
    EXPECT_EQ(j.flashCount, 0);
    j.flashAtTip(1, 1, 0.3f, 1, 1, T, true, true, c);
    ASSERT_EQ(j.flashCount, 1);
    // Both sizes checked here fit 4 + 8 × amplitude: 6.4 at 0.3 and 12 at 1.0. The looser
    // tolerance absorbs the rounding of 0.3f.
    EXPECT_NEAR(j.flashes[0].size, 6.4, 1e-6);
    EXPECT_NEAR(j.flashes[0].strength, 0.615, 1e-6);
    EXPECT_EQ(j.sparkCount, 0);
    j.flashAtTip(1, 1, 1.0f, 1, 1, T, true, true, c);
    EXPECT_NEAR(j.flashes[1].size, 12.0, 1e-9);
    EXPECT_EQ(j.sparkCount, 4);
    // The glint goes 80% of the way from the colour to white: red 0.2 becomes 0.84.
    EXPECT_NEAR(j.litGlint.red, 0.2 + 0.8 * 0.8, 1e-12);
    j.flashAtTip(1, 1, 1.0f, 0, 1, T, true, true, c); // non-positive scale
    j.flashAtTip(1, 1, std::nanf(""), 1, 1, T, true, true, c);
    EXPECT_EQ(j.flashCount, 2);

    for (int i = 0; i < 200; ++i)
        j.flashAtTip(1, 1, 1.0f, 1, 1, T, false, true, c);
    EXPECT_EQ(j.flashCount, LeafJuice::kFlashes);
    EXPECT_EQ(j.sparkCount, LeafJuice::kSparks);
    j.refreshLive();
    EXPECT_TRUE(j.fxLive());
    j.reset(T);
    j.refreshLive();
    EXPECT_FALSE(j.fxLive());
}

TEST(LeafJuice, RipplesAreKeyedByTakeAndExpire)
{
    LeafJuice j(T);
    const WaveformLayer a = take(48000, 10, 1000, T);
    j.prepareFrame({a}, nullptr, T + 0.1);
    // The braces copy the layer for each call, so the match cannot rest on its address. Seeing the
    // take again must neither add a ripple nor restart the first one.
    j.prepareFrame({a}, nullptr, T + 0.2);
    EXPECT_EQ(std::count_if(j.ripples.begin(), j.ripples.end(), [](auto& r) { return r.used; }), 1);
    EXPECT_EQ(j.rippleStart(a, T + 0.3), T + 0.1);
    EXPECT_EQ(j.rippleStart(a, T + 0.6), 0.0); // 0.5 s after the ripple began

    LeafJuice k(T);
    std::vector<WaveformLayer> layers;
    for (int i = 0; i < 5; ++i) {
        layers.push_back(take(48000 * i, 10, 1000, T + 0.01 * i));
        k.prepareFrame(layers, nullptr, T + 0.01 * i + 0.001 * i);
    }
    EXPECT_NE(k.rippleStart(layers[4], T + 0.1), 0.0);
    // At T + 0.1 no ripple is 0.5 s old yet, so this zero comes from replacement and not from
    // expiry.
    EXPECT_EQ(k.rippleStart(layers[0], T + 0.1), 0.0); // the oldest was replaced
}

TEST(LeafJuice, DrawRetiresExpiredEffects)
{
    LeafJuice j(T);
    j.flashAtTip(5, 5, 1.0f, 1, 1, T, true, true, Rgba::white(1));
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    // Expiry happens while drawing, so a real painter is needed even though no pixel is checked.
    j.draw(p, 0, 0, 1, 1, T + 0.1);
    EXPECT_EQ(j.flashCount, 1);
    j.draw(p, 0, 0, 1, 1, T + 0.2);
    EXPECT_EQ(j.flashCount, 0);
    j.draw(p, 0, 0, 1, 1, T + 1.0);
    EXPECT_EQ(j.sparkCount, 0);
}

} // namespace
} // namespace sorv
