#pragma once

// An engine on the fake device with the fixture plug-ins in front of the system's LV2 plug-ins
// (any of them made to refuse its blocks on demand), a persistence that only counts saves,
// counted haptics, and delayed actions in virtual time.

#include "audio/engine_persistence.h"
#include "audio/sorv_audio_engine.h"
#include "event_wait.h"
#include "fake_audio_device.h"
#include "fx/fx_test_support.h"
#include "kit/haptics/haptics.h"
#include "screens/effects/effects_services.h"
#include "support/manual_scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sorv::test {

struct CountingPersistence final : EnginePersistence {
    int settingsSaves = 0;
    int fxSaves = 0;
    void loadSettings(SorvAudioEngine&) override {}
    void saveSettings(SorvAudioEngine&) override { ++settingsSaves; }
    void restoreFX(SorvAudioEngine&) override {}
    void saveFXChain(SorvAudioEngine&) override { ++fxSaves; }
    void applyNewerSharedPatch(SorvAudioEngine&) override {}
};

inline const QString kAmp = QStringLiteral("http://lv2plug.in/plugins/eg-amp");
inline const QString kStateGain = QStringLiteral("urn:sorv:test:state-gain");
inline const QString kSlowGain = QStringLiteral("urn:sorv:test:slow-gain");

class EffectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useFixturePlugins(); }

    explicit EffectsTest(EffectWindowHost* windowHost = nullptr)
    {
        auto counting = std::make_unique<CountingPersistence>();
        persistence = counting.get();
        auto fake = std::make_unique<FakeAudioDevice>(shared);
        device = fake.get();
        engine = std::make_unique<SorvAudioEngine>(std::move(counting), std::move(fake), &effectHost);
        services = std::make_unique<EffectsServices>(haptics, scheduler, windowHost);
    }

    void startEngine()
    {
        engine->start();
        ASSERT_TRUE(waitUntil([this] { return engine->engineRunning(); }, kWaitMs));
    }

    InputFXChain& chain() { return engine->inputFX(); }

    InputFXChain::ComponentInfo effect(const QString& id)
    {
        for (auto& c : chain().availableEffects())
            if (c.id == id)
                return c;
        ADD_FAILURE() << "not installed: " << id.toStdString();
        return {};
    }

    // Blocks of silence through the chain, on this thread: for an engine that is not started.
    void renderBlocks(int count)
    {
        std::vector<float> l(256), r(256);
        for (int i = 0; i < count; ++i)
            chain().render(l.data(), r.data(), 256, 0);
    }

    // Loads straight into the chain and waits for the outcome.
    void loadNow(int slot, const QString& id)
    {
        bool done = false;
        std::optional<QString> error;
        chain().load(effect(id), slot, 48000, [&](std::optional<QString> e) {
            error = e;
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }, kWaitMs));
        ASSERT_FALSE(error) << error->toStdString();
    }

    std::shared_ptr<FakeAudioDevice::Shared> shared = std::make_shared<FakeAudioDevice::Shared>();
    FakeAudioDevice* device = nullptr;
    CountingPersistence* persistence = nullptr;
    RefusingLV2Host effectHost;
    std::unique_ptr<SorvAudioEngine> engine;
    Haptics haptics;
    ManualScheduler scheduler;
    std::unique_ptr<EffectsServices> services;
};

} // namespace sorv::test
