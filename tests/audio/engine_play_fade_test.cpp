// Playback that stops, pauses, hands over to a scrub, resumes or wraps at a loop's end, on the
// offline harness: the output never steps by more than the tape's own signal does.
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr unsigned kBlock = 256;
constexpr double kRate = 48000;

struct Fixture {
    const char* name;
    float amplitude;
    std::function<float(std::int64_t frame)> signal;
};

struct PlaybackHarness : EngineHarness {
    std::vector<float> out;
    explicit PlaybackHarness(const Fixture& f)
    {
        engine->transport().setNormalizePlayback(false);
        auto t = tape(kRate, 20, 0.0f, 0);
        for (std::int64_t frame = 0; frame < 19 * 48000; ++frame)
            t->buffer()[2 * frame] = t->buffer()[2 * frame + 1] = f.signal(frame);
        t->setWriteEnd(19 * 48000);
        install(t);
    }
    // Renders and keeps the left output.
    void keep(int blocks)
    {
        run(blocks, kBlock);
        out.insert(out.end(), outL.begin(), outL.end());
    }
    float lastBlockPeak() const
    {
        float peak = 0.0f;
        for (std::size_t i = out.size() - kBlock; i < out.size(); ++i)
            peak = std::max(peak, std::fabs(out[i]));
        return peak;
    }
};

float largestStep(const std::vector<float>& x, std::size_t from = 1)
{
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < x.size(); ++i)
        largest = std::max(largest, std::fabs(x[i] - x[i - 1]));
    return largest;
}

} // namespace

TEST(EnginePlayFade, StopPauseGrabAndResumeStepNoFurtherThanTheSignal)
{
    // A level tape makes every cut as large as it can be; a loud sine is what a listener hears.
    const Fixture fixtures[] = {
        {"level 0.8", 0.8f, [](std::int64_t) { return 0.8f; }},
        {"660 Hz at 0.988", 0.988f, [](std::int64_t f) { return sine(f, 660, kRate, 0.988f); }},
    };
    struct Event {
        const char* name;
        std::function<void(PlaybackHarness&)> act;
        bool soundsAtTheEnd;
        // The fastest the tape passes the head meanwhile: a scrub plays the signal faster, and
        // its own steps grow with it.
        double speed = 1.0;
    };
    const Event events[] = {
        {"stop", [](PlaybackHarness& h) { h.engine->transport().stop(); }, false},
        {"pause", [](PlaybackHarness& h) { h.engine->transport().setPlaying(false); }, false},
        {"pause, then resume",
         [](PlaybackHarness& h) {
             h.engine->transport().setPlaying(false);
             h.keep(10);
             h.engine->transport().setPlaying(true);
         },
         true},
        {"a grab and a fling, then playback resumes where the glide ends",
         [](PlaybackHarness& h) {
             h.engine->beginScrub(0.5, 2.0);
             double finger = 0.5;
             for (int move = 0; move < 60; ++move) {
                 finger += 0.004;
                 h.engine->updateScrub(finger, 2.0);
                 h.keep(1);
             }
             h.engine->endScrub(true);
             ASSERT_TRUE(h.engine->isInertiaActive());
             for (int b = 0; b < 2000 && h.engine->renderCore().inertiaActive(); ++b)
                 h.keep(1);
             ASSERT_FALSE(h.engine->renderCore().inertiaActive());
         },
         true, 2.0},
        // The loop's length is no whole number of the sine's periods: its start meets its end
        // out of phase, and what played past the end fades under the start.
        {"loop wraps",
         [](PlaybackHarness& h) {
             h.engine->transport().setLoop(true, 2.0, 2.3013);
             h.keep(120);
         },
         true},
        {"a grab held still, then let go",
         [](PlaybackHarness& h) {
             h.engine->beginScrub(0.5, 1.0);
             h.keep(30);
             h.engine->endScrub(true);
         },
         true},
    };
    for (const Fixture& f : fixtures) {
        // The signal's own largest step, through the soft clip, from a second of steady playback.
        PlaybackHarness steady(f);
        steady.keep(4);
        steady.engine->transport().play(2.0);
        steady.keep(10);
        const std::size_t settled = steady.out.size();
        steady.keep(190);
        const float own = largestStep(steady.out, settled);
        // Two straight ramps may overlap (a tail ramping out under a start ramping in), each adding
        // at most its slope times the level, through the soft clip's steepest slope of 1.5.
        const float ramps = 1.5f * f.amplitude * 2.0f / float(RenderPlayFade::rampFrames) + 1e-6f;
        EXPECT_LE(largestStep(steady.out), own + ramps) << f.name << ": playback starts from silence";
        for (const Event& e : events) {
            const float allowed = own * float(e.speed) + ramps;
            SCOPED_TRACE(std::string(f.name) + ": " + e.name);
            PlaybackHarness h(f);
            h.keep(4);
            h.engine->transport().play(2.0);
            h.keep(40);
            ASSERT_GT(h.lastBlockPeak(), 0.7f * f.amplitude);
            const std::size_t eventAt = h.out.size() - 1;
            e.act(h);
            if (HasFatalFailure())
                return;
            h.keep(60);
            EXPECT_LE(largestStep(h.out, eventAt), allowed) << "own step " << own;
            if (e.soundsAtTheEnd)
                EXPECT_GT(h.lastBlockPeak(), 0.7f * f.amplitude);
            else
                EXPECT_EQ(h.lastBlockPeak(), 0.0f);
        }
    }
}
