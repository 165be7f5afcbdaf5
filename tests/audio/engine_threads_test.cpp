// The engine's main thread and its render thread at once: transport commands, scrubs, the screen
// video's tap, the live ring and the effect chain's unit swaps, each driven from the main thread
// while a thread of the test renders block after block. These cases also run under
// ThreadSanitizer (scripts/checked).
#include "engine_harness.h"
#include "fx/fx_test_support.h"
#include "platform/realtime/audio_tap.h"
#include "platform/realtime/realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr unsigned kThreadBlock = 256;

// A render thread of the test's own: renders blocks through the fake device as fast as it can,
// its input given by `input(frame)`, and notes each block's first output sample by its pass.
struct RenderThread {
    EngineHarness& h;
    std::function<float(std::uint64_t frame)> input;
    std::vector<float> firstSamples; // by render pass; written by the thread, read after stop()
    std::atomic<bool> running{true};
    std::thread thread;

    explicit RenderThread(EngineHarness& harness, std::function<float(std::uint64_t)> in = {},
                          std::size_t maxPasses = 0)
        : h(harness), input(std::move(in)), firstSamples(maxPasses, -9.0f)
    {
        thread = std::thread([this] {
            std::vector<float> inL(kThreadBlock, 0.0f), outL(kThreadBlock), outR(kThreadBlock);
            std::uint64_t frame = 0;
            while (running.load()) {
                if (input)
                    for (unsigned i = 0; i < kThreadBlock; ++i)
                        inL[i] = input(frame + i);
                frame += kThreadBlock;
                h.device->render(inL.data(), inL.data(), outL.data(), outR.data(), kThreadBlock);
                const std::uint64_t pass = h.engine->renderCore().renderPasses();
                if (pass < firstSamples.size())
                    firstSamples[pass] = outL[0];
                std::this_thread::yield();
            }
        });
    }
    ~RenderThread() { stop(); }
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    std::uint64_t passes() const { return h.engine->renderCore().renderPasses(); }
    // Waits (without the event loop) until `count` more blocks have begun.
    bool waitBlocks(std::uint64_t count) const
    {
        const std::uint64_t target = passes() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (passes() < target) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
};

// Seconds that land on exactly `frame` at 48 kHz.
double at(std::int64_t frame)
{
    return (double(frame) + 0.5) / 48000.0;
}

} // namespace

TEST(EngineThreads, EveryRelocationFromTheMainThreadLandsWhileTheRenderThreadPlays)
{
    // Each tape frame holds its own number (scaled), so a block's first sample tells where the
    // head stood when the block began.
    EngineHarness h;
    h.engine->transport().setNormalizePlayback(false);
    auto tape = EngineHarness::tape(48000, 12, 0.0f, 0);
    for (std::int64_t f = 0; f < 48000 * 12; ++f)
        tape->buffer()[2 * f] = tape->buffer()[2 * f + 1] = float(f) * 1e-6f;
    tape->setWriteEnd(48000 * 12);
    h.install(tape);
    h.engine->transport().play(0.0);

    constexpr int kRelocations = 3000;
    RenderThread render(h, {}, std::size_t(kRelocations) * 200);
    struct Relocation {
        std::int64_t frame;
        std::uint64_t before, after; // render passes begun before it was asked for, and after
    };
    std::vector<Relocation> asked;
    // Past playback's ramp in from silence: from here each block's first sample is its frame's.
    ASSERT_TRUE(render.waitBlocks(3));
    for (int k = 0; k < kRelocations; ++k) {
        // Far apart, so the head can't drift from one target onto the next.
        const std::int64_t frame = 1000 + std::int64_t(k % 2) * 240000 + std::int64_t((k * 7919) % 200000);
        const std::uint64_t before = render.passes();
        switch (k % 3) {
        case 0:
            h.engine->transport().setPlayhead(at(frame)); // a tap on the canvas while playing
            break;
        case 1:
            h.engine->transport().play(at(frame));
            break;
        default:
            h.engine->transport().seek(at(frame));
            break;
        }
        asked.push_back({frame, before, render.passes()});
        ASSERT_TRUE(render.waitBlocks(3)) << "the render thread stopped";
    }
    render.stop();

    int lost = 0;
    for (const Relocation& r : asked) {
        // Carried out at the top of a block that began once it was queued (the one running then,
        // or one of the next two: the queue's write may reach the render thread's core a moment
        // after the count was read): that block starts on it.
        const float expected = rt::softClip(float(r.frame) * 1e-6f);
        bool landed = false;
        for (std::uint64_t b = r.before; b <= r.after + 2 && b < render.firstSamples.size(); ++b)
            landed = landed || render.firstSamples[b] == expected;
        lost += landed ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "of " << kRelocations << " relocations";
}

TEST(EngineThreads, ScrubsAndGlidesFromTheMainThreadEndWhereTheRenderThreadLeftTheHead)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 20, 0.3f, 48000 * 20);
    h.install(tape);
    RenderThread render(h);
    for (int round = 0; round < 40; ++round) {
        const bool flick = round % 2 == 0;
        h.engine->transport().setPlayhead(5.0 + 0.1 * round);
        h.engine->beginScrub(0.5, 2.0);
        double frac = 0.5;
        for (int m = 0; m < 20; ++m) {
            frac += flick ? 0.01 : 0.0005;
            h.engine->updateScrub(frac, 2.0);
            ASSERT_TRUE(render.waitBlocks(1));
        }
        if (!flick) {
            ASSERT_TRUE(render.waitBlocks(60)); // the held finger comes to rest
        }
        h.engine->endScrub(round % 4 == 0);
        ASSERT_TRUE(waitUntil([&] { return !h.engine->isInertiaActive() && !h.engine->isScrubbing(); }, 30000));
        h.engine->tick();
        const std::int64_t rested = h.engine->playPosition();
        EXPECT_GE(rested, 0);
        EXPECT_LE(rested, tape->writeEnd());
        if (!h.engine->transport().isPlaying()) {
            // Where the scrub came to rest is where the head stays.
            ASSERT_TRUE(render.waitBlocks(2));
            EXPECT_EQ(h.engine->playPosition(), rested) << round;
        }
        h.engine->transport().setPlaying(false);
    }
}

TEST(EngineThreads, TheVideoTapComesAndGoesWhileTheRenderThreadWritesIntoIt)
{
    EngineHarness h;
    h.engine->setIsMonitoring(true);
    RenderThread render(h, [](std::uint64_t f) { return 0.25f * float(std::sin(double(f) * 0.01)); });
    std::uint64_t carried = 0;
    for (int round = 0; round < 200; ++round) {
        // A tap of its own each round, gone right after it was taken off: a pass still writing
        // into it would write into freed memory.
        auto tap = std::make_unique<AudioTap>();
        tap->arm(round % 2 == 0);
        h.engine->setOutputTap(tap.get());
        ASSERT_TRUE(render.waitBlocks(2));
        std::vector<float> frames(2 * 4096);
        carried += tap->read(frames.data(), 4096);
        h.engine->setOutputTap(nullptr);
        tap.reset();
    }
    EXPECT_GT(carried, 200u * kThreadBlock / 2);
}

TEST(EngineThreads, ACopyOfTheLiveRingIsOneUnbrokenRunOfTheNewestInput)
{
    // The input counts its frames (within a float's exact integers): a copy that caught the render
    // thread overwriting the ring would hold a jump.
    constexpr std::uint64_t kWrap = 1u << 22;
    EngineHarness h;
    RenderThread render(h, [](std::uint64_t f) { return float(f % kWrap); });
    ASSERT_TRUE(render.waitBlocks(200));
    std::vector<float> copy(EngineRenderCore::liveCap);
    int broken = 0;
    std::size_t copied = 0;
    for (int round = 0; round < 400; ++round) {
        const int asked = round % 2 == 0 ? int(EngineRenderCore::liveCap) : 1 + (round * 977) % 4096;
        const int got = h.engine->copyLive(copy.data(), asked);
        ASSERT_LE(got, asked);
        copied += std::size_t(got);
        for (int j = 1; j < got; ++j) {
            const float next = copy[std::size_t(j - 1)] + 1.0f;
            if (copy[std::size_t(j)] != (next == float(kWrap) ? 0.0f : next)) {
                ++broken;
                break;
            }
        }
    }
    EXPECT_EQ(broken, 0);
    EXPECT_GT(copied, 0u);
}

TEST(EngineThreads, EffectUnitsAreSwappedAndFreedWhileTheRenderThreadRunsThem)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<bool> finite{true};
    std::thread render([&] {
        std::vector<float> l(kThreadBlock), r(kThreadBlock);
        std::uint64_t time = 0;
        while (running.load()) {
            std::fill(l.begin(), l.end(), 0.5f);
            std::fill(r.begin(), r.end(), -0.5f);
            chain.render(l.data(), r.data(), kThreadBlock, time);
            time += kThreadBlock;
            if (!std::all_of(l.begin(), l.end(), [](float v) { return std::isfinite(v); }))
                finite = false;
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });
    const char* uris[] = {"gain:0.5", "gain:2", "gain:3"};
    for (int round = 0; round < 300; ++round) {
        const int slot = round % InputFXChain::kSlotCount;
        if (round % 5 == 4) {
            chain.clearSlot(slot);
        } else {
            const auto error = chain.loadV2(ScriptedHost::component(uris[round % 3]), slot, 48000.0);
            ASSERT_FALSE(error) << error->toStdString();
        }
        chain.setWetDry(float(round % 7) / 6.0f);
        chain.setCrossfade(float(round % 3) / 2.0f);
        if (round % 10 == 0)
            chain.setBypassAll(round % 20 == 0);
    }
    const std::uint64_t seen = blocks.load();
    ASSERT_TRUE(waitUntil([&] { return blocks.load() > seen + 2; }, 30000));
    running = false;
    render.join();
    EXPECT_TRUE(finite.load());
}
