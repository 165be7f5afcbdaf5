// A take is shaped by the stored effect chain from its first sample, however it starts: a take
// that starts the engine itself (the launcher's request, R or MIDI on a stopped engine), and one
// that comes while a warm-up's stream already runs but before its start has finished. The chain's
// plug-in is slow to instantiate, as a plug-in with a state of its own can be.
#include "engine_harness.h"
#include "fx/fx_test_support.h"
#include "support/patience.h"

#include "audio/fx_chain_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr float kInput = 0.8f;
constexpr float kChainGain = 0.25f;

// Instantiates as the scripted host does, a third of a second late.
class SlowHost final : public ScriptedHost {
public:
    EffectLoadResult instantiate(const EffectDescription& d, double rate, std::uint32_t frames) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return ScriptedHost::instantiate(d, rate, frames);
    }
};

// Restores a chain of one effect that quarters the input, wholly wet.
struct StoredQuarterChain final : EnginePersistence {
    void loadSettings(SorvAudioEngine&) override {}
    void saveSettings(SorvAudioEngine&) override {}
    void restoreFX(SorvAudioEngine& engine) override
    {
        FXChainState state;
        state.crossfade = 1.0f;
        state.wetDry = 1.0f;
        FXSlotState slot;
        slot.slot = 0;
        slot.componentID = QStringLiteral("state-gain:0.25");
        slot.pluginState = QByteArray::number(double(kChainGain));
        state.slotStates.push_back(slot);
        engine.inputFX().apply(state, engine.sampleRate());
    }
    void saveFXChain(SorvAudioEngine&) override {}
    void applyNewerSharedPatch(SorvAudioEngine&) override {}
};

} // namespace

TEST(EngineTakeEffects, ATakeIsShapedByTheStoredChainFromItsFirstSampleHoweverItStarts)
{
    struct Case {
        const char* name;
        std::function<void(SorvAudioEngine&)> beforeTake;
    };
    const Case cases[] = {
        {"the take starts the engine", [](SorvAudioEngine&) {}},
        {"the take comes as a warm-up's stream runs, before its start has finished",
         [](SorvAudioEngine& engine) {
             engine.start();
             // No events run meanwhile: the warm-up's end is still queued on this thread.
             const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
             while (!engine.engineRunning() && std::chrono::steady_clock::now() < deadline)
                 std::this_thread::yield();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowHost host;
        auto shared = std::make_shared<FakeAudioDevice::Shared>();
        shared->autoRender = true;
        shared->autoInput = kInput;
        SorvAudioEngine engine(std::make_unique<StoredQuarterChain>(), std::make_unique<FakeAudioDevice>(shared), &host);
        c.beforeTake(engine);

        auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
        ASSERT_FALSE(engine.transport().startRecording(tape, 0).error);
        ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() >= 48000; }, kPatienceMs));
        engine.transport().stopRecording();
        engine.shutdown();

        float loudest = 0.0f;
        for (std::int64_t f = 0; f < 48000; ++f)
            loudest = std::max(loudest, std::fabs(tape->buffer()[2 * f]));
        EXPECT_GT(loudest, 0.9f * kInput * kChainGain);
        EXPECT_LE(loudest, kInput * kChainGain + 1e-4f) << "the take began dry";
    }
}
