// The screen video's tap on the engine's output: the ring's bulk hand-over across its wrap, what
// the tap carries of the live input (never twice), and that a detached tap is left alone.
#include "audio/input_fx_chain.h"
#include "audio/input_processor.h"
#include "audio/render_core.h"
#include "platform/realtime/audio_tap.h"
#include "platform/realtime/spsc_ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

using namespace sorv;

// Checks a fixed-size ring's bulk push and pop, then drives a render core block by block and looks
// at what an attached tap collected. The core, its effect chain and its input processor live in
// one rig, fed a constant 0.25 on both channels, and a block enters through the static render
// callback. The tap takes frames only while it is attached and armed, and arming also empties it.
// The reads follow the rendering on the same thread, so the expected frame counts are exact.
TEST(SpscRingBulk, ValuesCrossTheWrapInOrderAndAFullRingTakesWhatFits)
{
    SpscRing<int, 8> ring;
    std::vector<int> in(6), out(8);
    std::iota(in.begin(), in.end(), 0);
    EXPECT_EQ(ring.pushBulk(in.data(), 6), 6u);
    EXPECT_EQ(ring.popBulk(out.data(), 4), 4u); // tail at 4
    std::iota(in.begin(), in.end(), 100);
    // Two values (4 and 5) are still unread, so six of the eight slots are free and this push fits
    // exactly.
    EXPECT_EQ(ring.pushBulk(in.data(), 6), 6u); // wraps: slots 6, 7, 0 … 3
    EXPECT_EQ(ring.pushBulk(in.data(), 6), 0u) << "full";
    EXPECT_EQ(ring.readable(), 8u);
    EXPECT_EQ(ring.popBulk(out.data(), 100), 8u);
    EXPECT_EQ(out, (std::vector<int>{4, 5, 100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(ring.popBulk(out.data(), 1), 0u);
}

namespace {
struct Core {
    // The processor and the chain are declared before the core because members are built in that
    // order and the core is given both.
    InputProcessor processor;
    InputFXChain chain{4096};
    EngineRenderCore core{&chain, processor};
    std::vector<float> inL = std::vector<float>(256, 0.25f), inR = std::vector<float>(256, 0.25f);
    std::vector<float> outL = std::vector<float>(256), outR = std::vector<float>(256);

    Core()
    {
        core.setUnitPresent(true);
        core.setAlive(true);
    }
    void block()
    {
        const float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        EngineRenderCore::renderCallback(&core, AudioBlock{in, 2, out, 2, 256, false});
    }
};

float peakOf(const std::vector<float>& interleaved)
{
    float peak = 0;
    for (float v : interleaved)
        peak = std::max(peak, std::fabs(v));
    return peak;
}
} // namespace

TEST(AudioTap, CarriesWhatPlaysAndTheInputOnlyWhenTheSpeakersDont)
{
    struct Case {
        bool monitor;
        bool includeInput;
        bool expectSound;
    };
    for (const Case& c :
         {Case{true, false, true}, Case{true, true, true}, Case{false, true, true}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "monitor " << c.monitor << " input " << c.includeInput);
        auto rig = std::make_unique<Core>();
        auto tap = std::make_unique<AudioTap>();
        rig->core.setMonitor(c.monitor);
        rig->core.attachTap(tap.get());
        tap->arm(c.includeInput);
        for (int i = 0; i < 20; ++i)
            rig->block();
        std::vector<float> frames(2 * 256 * 20);
        // Nothing is read until here, so the tap has to hold all 5120 frames (10240 interleaved
        // floats) for the count to match.
        ASSERT_EQ(tap->read(frames.data(), 256 * 20), 256u * 20);
        // Each block overwrites the output vectors, so this is the peak of the last block only,
        // and it equals the peak of all 20 only if the level is at its highest by then. An input
        // added twice would lift the tapped peak above it.
        const float played = peakOf(std::vector<float>(rig->outL.begin(), rig->outL.end()));
        const float tapped = peakOf(frames);
        if (!c.expectSound) {
            EXPECT_EQ(tapped, 0.0f);
            continue;
        }
        // The monitored input is in the output once; the tap never adds it a second time.
        EXPECT_GT(tapped, 0.05f);
        if (c.monitor) {
            EXPECT_FLOAT_EQ(tapped, played);
        }
        EXPECT_EQ(tap->droppedFrames(), 0u);
    }
}

TEST(AudioTap, DisarmedOrDetachedItIsLeftAlone)
{
    auto rig = std::make_unique<Core>();
    auto tap = std::make_unique<AudioTap>();
    rig->core.setMonitor(true);
    rig->core.attachTap(tap.get());
    rig->core.setDeviceRate(44100.0);
    rig->block();
    EXPECT_EQ(tap->readableFrames(), 0u) << "not armed";
    EXPECT_EQ(tap->sampleRate(), 44100.0) << "known before a capture opens its file";
    rig->core.setDeviceRate(48000.0);
    tap->arm(false);
    rig->block();
    EXPECT_EQ(tap->readableFrames(), 256u);
    EXPECT_EQ(tap->sampleRate(), 48000.0);
    // The tap is still armed, so the unchanged count below comes from the detaching alone.
    rig->core.detachTap();
    rig->block();
    EXPECT_EQ(tap->readableFrames(), 256u);
    tap->arm(false);
    EXPECT_EQ(tap->readableFrames(), 0u) << "a new capture starts from nothing";
}

TEST(AudioTap, AReaderThatFallsBehindLosesTheNewestFramesAndCountsThem)
{
    auto rig = std::make_unique<Core>();
    auto tap = std::make_unique<AudioTap>();
    rig->core.setMonitor(true);
    rig->core.attachTap(tap.get());
    tap->arm(false);
    // Three blocks more than the tap holds, so 3 × 256 = 768 frames find no room; the figure is
    // exact only while the capacity is a multiple of 256.
    const std::size_t blocks = AudioTap::capacityFrames / 256 + 3;
    for (std::size_t i = 0; i < blocks; ++i)
        rig->block();
    EXPECT_EQ(tap->readableFrames(), AudioTap::capacityFrames);
    EXPECT_EQ(tap->droppedFrames(), 3u * 256);
}
