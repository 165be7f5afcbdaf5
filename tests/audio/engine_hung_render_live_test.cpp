// Live: a render that never comes back from an effect (a plug-in whose run() hangs). The JACK
// client never hands its slot out again while the render is in it; the engine says so on its
// health and in the log, stops trying to start, and keeps everything the render may still touch
// after it is gone, so the render that comes back one day finds it all.
#include "engine_harness.h"
#include "fx/fx_test_support.h"
#include "platform/audio/jack_client.h"
#include "stored_jack_settings.h"
#include "support/captured_output.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// A render that, once told to hang, stays in until the test lets it go.
struct Hang {
    std::atomic<bool> hang{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> cameBack{false};

    void enter() noexcept
    {
        if (!hang.load())
            return;
        inside.store(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (!letGo.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hang.store(false);
        inside.store(false);
        cameBack.store(true);
    }
    static void render(void* context, const AudioBlock& block) noexcept
    {
        for (unsigned c = 0; c < block.outputChannels; ++c)
            std::fill_n(block.out[c], block.frames, 0.0f);
        static_cast<Hang*>(context)->enter();
    }
};

struct Silence {
    static void render(void*, const AudioBlock& block) noexcept
    {
        for (unsigned c = 0; c < block.outputChannels; ++c)
            std::fill_n(block.out[c], block.frames, 0.0f);
    }
};

// The scripted host's units, and "hang", a unit that passes its input on until its render hangs.
class HangingHost final : public ScriptedHost {
public:
    explicit HangingHost(Hang& hang) : hang_(hang) {}
    std::vector<EffectInfo> installedEffects() override
    {
        auto list = ScriptedHost::installedEffects();
        list.push_back(info("hang"));
        return list;
    }
    EffectLoadResult instantiate(const EffectDescription& d, double rate, std::uint32_t frames) override
    {
        if (d.uri == "hang")
            return {std::make_unique<HangingUnit>(hang_), EffectLoadFailure::none, 0, {}};
        return ScriptedHost::instantiate(d, rate, frames);
    }

private:
    class HangingUnit final : public ScriptedUnit {
    public:
        explicit HangingUnit(Hang& hang) : ScriptedUnit(1.0f, 0, false), hang_(hang) {}
        int render(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                   std::uint64_t time) noexcept override
        {
            hang_.enter();
            return ScriptedUnit::render(inL, inR, outL, outR, frames, time);
        }

    private:
        Hang& hang_;
    };
    Hang& hang_;
};

using HungRenderLive = LiveJackTest;

} // namespace

TEST_F(HungRenderLive, ASlotIsNeverHandedOutWhileARenderThatOutstayedTheWaitIsInIt)
{
    JackClient client(uniqueJackName("sorv-hung", "slot"), JackClient::rememberingNothing());
    ASSERT_TRUE(client.open());
    Hang hang;
    const int hung = client.attach(&Hang::render, &hang, true);
    ASSERT_GE(hung, 0);
    client.enable(hung);
    hang.hang = true;
    ASSERT_TRUE(waitUntil([&] { return hang.inside.load(); }, kPatienceMs));

    EXPECT_FALSE(client.detach(hung)) << "the render is still in the slot";
    std::vector<int> others;
    for (int slot; (slot = client.attach(&Silence::render, nullptr, true)) >= 0;)
        others.push_back(slot);
    EXPECT_EQ(others.size(), std::size_t(JackClient::kSlots - 1));
    EXPECT_EQ(std::count(others.begin(), others.end(), hung), 0);

    hang.letGo = true;
    ASSERT_TRUE(waitUntil([&] { return hang.cameBack.load(); }, kPatienceMs));
    EXPECT_EQ(client.attach(&Silence::render, nullptr, true), hung) << "free once the render left";
    for (int slot : others)
        EXPECT_TRUE(client.detach(slot));
}

TEST_F(HungRenderLive, AnEffectThatHangsPutsTheEngineDownForGoodAndKeepsWhatTheRenderTouches)
{
    Hang hang;
    HangingHost host(hang);
    auto jack = std::make_shared<JackClient>(uniqueJackName("sorv-hung", "engine"), JackClient::rememberingNothing());
    ASSERT_TRUE(jack->open());
    CapturedOutput captured;
    auto engine = std::make_unique<SorvAudioEngine>(nullptr, makeSystemAudioDevice(jack), &host);
    ASSERT_FALSE(startEngine(*engine, "sorv-hung").empty());
    ASSERT_FALSE(engine->inputFX().loadV2(ScriptedHost::component("hang"), 0, engine->sampleRate()));
    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    ASSERT_FALSE(engine->transport().startRecording(tape, 0).error);

    hang.hang = true;
    ASSERT_TRUE(waitUntil([&] { return hang.inside.load(); }, kPatienceMs));
    // The stall watch finds the stream silent while the server runs on; the teardown finds the
    // render still in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->health() == Health::down(StartFailure::renderHung); },
                                kPatienceMs))
        << engine->health().text().toStdString();
    engine->start(); // a retry changes nothing
    EXPECT_EQ(engine->health(), Health::down(StartFailure::renderHung));
    EXPECT_FALSE(engine->engineRunning());

    engine.reset();
    tape.reset();
    // The render comes back after its engine is gone and finishes its block.
    hang.letGo = true;
    ASSERT_TRUE(waitUntil([&] { return hang.cameBack.load(); }, kPatienceMs));
    const std::string log = captured.releaseOut();
    EXPECT_NE(log.find("engine.render.hung  the effect \u201chang\u201d never came back"), std::string::npos) << log;
}
