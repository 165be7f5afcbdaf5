// Scrub and inertia on the offline harness.
#include "engine_harness.h"
#include "platform/realtime/realtime.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

struct ScrubHarness : EngineHarness {
    std::shared_ptr<SorvTape> t = tape(48000, 20, 0.0f, 480000);
    ScrubHarness()
    {
        for (std::int64_t f = 0; f < 480000; ++f)
            t->buffer()[2 * f] = t->buffer()[2 * f + 1] = 0.5f * float((f / 100) % 2); // square wave
        install(t);
    }
    EngineRenderCore& core() { return engine->renderCore(); }
    // Moves the finger right in unaccelerated steps until the target is `frames` ahead.
    void dragAhead(double frames, double rateScale)
    {
        double frac = 0.0;
        while (core().scrubTarget() < frames) {
            frac += 0.005;
            engine->updateScrub(frac, rateScale);
        }
    }
    bool silent() const
    {
        for (std::size_t i = 0; i < outL.size(); ++i)
            if (outL[i] != 0.0f || outR[i] != 0.0f)
                return false;
        return true;
    }
};

} // namespace

TEST(EngineScrub, HeadFollowsTheTargetNoFasterThanTheRateLimit)
{
    struct Case {
        double rateScale, limit;
    };
    for (const Case& c : {Case{1.0, 1.0}, Case{10.0, 3.0}, Case{0.0, 0.01}, Case{2.0, 2.0}}) {
        ScrubHarness h;
        h.engine->beginScrub(0.0, c.rateScale);
        EXPECT_TRUE(h.engine->isScrubbing());
        EXPECT_DOUBLE_EQ(h.core().scrubYScale(), std::max(c.rateScale, 0.01));
        h.dragAhead(48000, c.rateScale);
        double previous = 0.0, moved = 0.0;
        for (int b = 0; b < 40; ++b) {
            h.run(1, 256);
            const double step = h.core().scrubPosition() - previous;
            ASSERT_LE(step, c.limit * 256 + 1e-9) << c.rateScale;
            previous = h.core().scrubPosition();
            moved += step;
        }
        // Under 0.05 frames per frame a scrub counts as still and stays silent where it is.
        EXPECT_EQ(moved > 0.0, c.limit >= 0.05) << c.rateScale;
        h.engine->tick();
        EXPECT_NEAR(h.engine->transport().currentTime(), previous / 48000.0, 1e-9);
    }
}

TEST(EngineScrub, FingerStepsAboveTheKneeAccelerate)
{
    struct Case {
        double step, expectedMove;
    };
    for (const Case& c : {Case{0.006, 0.006 * 144000}, Case{0.0061, 0.0061 * 144000 * ((0.0061 / 0.006 - 1) * 1.4 + 1)},
                          Case{0.03, 0.03 * 144000 * 6.6}}) {
        ScrubHarness h;
        h.engine->transport().setPlayhead(2.0);
        h.engine->beginScrub(0.5, 1.0);
        h.engine->updateScrub(0.5 + c.step, 1.0);
        EXPECT_NEAR(h.core().scrubTarget() - 96000.0, c.expectedMove, 1e-6) << c.step;
    }
}

TEST(EngineScrub, AHeldFingerFadesOutAndThenStaysPut)
{
    ScrubHarness h;
    h.engine->beginScrub(0.0, 1.0);
    h.dragAhead(2000, 1.0);
    h.run(60, 256);
    EXPECT_FALSE(h.silent() && h.core().scrubEnvelopeGain() == 0.0f);
    h.run(200, 256); // target reached long ago: speeds under 0.05, envelope decays
    const double parked = h.core().scrubPosition();
    h.run(4, 256);
    EXPECT_TRUE(h.silent());
    EXPECT_LT(h.core().scrubEnvelopeGain(), 0.0005f);
    EXPECT_EQ(h.core().scrubPosition(), parked);

    // Monitoring still mixes the live input into a silent scrub.
    h.engine->setIsMonitoring(true);
    h.run(2, 256, [](std::int64_t, int) { return 0.25f; });
    EXPECT_NEAR(h.outL.back(), rt::softClip(0.25f), 1e-3f);
}

TEST(EngineScrub, LongBlocksNeverOvershootTheSmoothedSpeed)
{
    // A slow drag (0.04 frames per frame) at 4096-frame blocks: one linearised smoothing step per
    // silent block must not exceed the desired speed, or the scrub would jump out of silence.
    ScrubHarness h;
    h.engine->transport().setPlayhead(1.0);
    h.engine->beginScrub(0.0, 1.0);
    h.run(1, 256);
    h.core().setScrubTarget(48000.0 + 0.04 * 4096);
    for (int b = 0; b < 6; ++b) {
        h.run(1, 4096);
        ASSERT_TRUE(h.silent()) << b;
        ASSERT_LE(h.core().scrubSpeed(), 0.04 + 1e-12) << b;
    }
}

TEST(EngineScrub, AFlickGlidesAndCommitsThePlayheadWhereItStops)
{
    ScrubHarness h;
    h.engine->transport().setPlayhead(1.0);
    QSignalSpy inertia(h.engine.get(), &SorvAudioEngine::isInertiaActiveChanged);
    h.engine->beginScrub(0.0, 2.0);
    h.dragAhead(48000 + 40000, 2.0);
    h.run(40, 256);
    h.engine->endScrub(false);
    EXPECT_FALSE(h.engine->isScrubbing());
    ASSERT_TRUE(h.engine->isInertiaActive());
    h.engine->tick(); // the screen follows the gliding head
    int blocks = 0;
    while (h.core().inertiaActive() && blocks < 1000) {
        h.run(1, 256);
        ++blocks;
    }
    EXPECT_LT(blocks, 1000);
    EXPECT_FALSE(h.engine->isInertiaActive()); // drained after the render thread ended the glide
    EXPECT_EQ(inertia.count(), 2);
    h.engine->tick(); // the first tick after the glide commits where the head came to rest
    const auto expected = static_cast<std::int64_t>(h.core().scrubPosition());
    EXPECT_EQ(h.engine->playPosition(), expected);
    EXPECT_NEAR(h.engine->transport().currentTime(), double(expected) / 48000.0, 1e-9);
}

TEST(EngineScrub, AGlideOfOneFramePerFrameFadesFromIts49thBlockAndEndsWhenSilent)
{
    ScrubHarness h;
    h.engine->beginScrub(0.0, 1.0);
    auto& core = h.core();
    core.startGlide(1.0);
    core.setInertiaActive(true);
    core.setScrubbing(false);
    std::vector<float> gains;
    while (core.inertiaActive() && gains.size() < 200) {
        h.run(1, 256);
        gains.push_back(core.scrubEnvelopeGain());
    }
    ASSERT_LT(gains.size(), 200u);
    // The speed falls under 0.05 frames per frame in the 49th block (0.94^49 ≈ 0.048): full until
    // then (rising from the begin's silence), falling from there, and the glide ends in the first block that left it silent.
    std::size_t fadeStart = 1;
    while (fadeStart < gains.size() && gains[fadeStart] >= gains[fadeStart - 1])
        ++fadeStart;
    EXPECT_EQ(fadeStart + 1, 49u);
    EXPECT_GT(gains[gains.size() - 2], EngineRenderCore::envelopeSilence);
    EXPECT_LT(gains.back(), EngineRenderCore::envelopeSilence);
}

TEST(EngineScrub, AScrubEndsInItsOwnFadeHoweverTheFingerLetsGo)
{
    // A level tape: the output moves only with the scrub's envelope, so every step between two
    // samples is at most the fade's own (a rate per sample, times the level, times the soft
    // clip's steepest slope).
    constexpr float kLevel = 0.8f;
    const float allowed = 1.5f * kLevel * EngineRenderCore::scrubEnvelopeFadeAlpha + 1e-6f;
    struct Case {
        const char* name;
        double fingerStep; // canvas widths per move
        int moves;
        double rateScale;
        int heldBlocks; // blocks the finger rests before it lets go
        unsigned block = 256;
    };
    for (const Case& c : {Case{"flick right", 0.004, 60, 2.0, 0}, Case{"flick left", -0.004, 60, 3.0, 0},
                          Case{"slow flick", 0.002, 10, 0.5, 0}, Case{"held, then released", 0.003, 30, 1.0, 80},
                          // Let go as it starts to sound: too slow to glide, but not silent yet.
                          Case{"let go early", 0.01, 1, 0.4, 0, 32}}) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.engine->transport().setNormalizePlayback(false);
        auto t = EngineHarness::tape(48000, 20, kLevel, 960000);
        h.install(t);
        h.engine->transport().setPlayhead(10.0);
        h.engine->beginScrub(0.5, c.rateScale);
        double frac = 0.5;
        for (int m = 0; m < c.moves; ++m) {
            frac += c.fingerStep;
            h.engine->updateScrub(frac, c.rateScale);
            h.run(1, c.block);
        }
        h.run(c.heldBlocks, c.block);
        std::vector<float> out;
        const auto keep = [&] {
            h.run(1, c.block);
            out.insert(out.end(), h.outL.begin(), h.outL.end());
        };
        keep();
        if (c.heldBlocks == 0) {
            ASSERT_GT(std::fabs(out.back()), 10.0f * allowed) << "the scrub sounds as it is let go";
        }
        h.engine->endScrub(false);
        for (int b = 0; b < 2000 && h.engine->renderCore().inertiaActive(); ++b)
            keep();
        ASSERT_FALSE(h.engine->renderCore().inertiaActive());
        for (int b = 0; b < 200; ++b)
            keep();
        float largest = 0.0f;
        for (std::size_t i = 1; i < out.size(); ++i)
            largest = std::max(largest, std::fabs(out[i] - out[i - 1]));
        EXPECT_LE(largest, allowed);
        EXPECT_EQ(out.back(), 0.0f);
    }
}

TEST(EngineScrub, ReleaseResumesPlaybackOnlyWhenAskedAndPlaybackWasOn)
{
    for (bool resume : {true, false}) {
        ScrubHarness h;
        h.engine->transport().play(1.0);
        h.engine->beginScrub(0.3, 1.0);
        EXPECT_FALSE(h.engine->transport().isPlaying());
        h.engine->endScrub(resume); // no movement: no glide
        EXPECT_FALSE(h.engine->isInertiaActive());
        EXPECT_EQ(h.engine->transport().isPlaying(), resume);
        EXPECT_EQ(h.engine->playPosition(), 48000);
    }
    // Without a tape nothing starts.
    EngineHarness bare;
    bare.engine->beginScrub(0.5, 1.0);
    EXPECT_FALSE(bare.engine->isScrubbing());
}
