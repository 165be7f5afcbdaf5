// J: a take started by the launcher (`sorv --start-recording`) is shaped by the stored effect chain
// from its first sample, whether the launch starts Sorv or hands the request to a Sorv already
// running. The chain holds the LV2 example amplifier at -6 dB, stored by a first launch of the
// app; the tone rig plays a steady sine into the program's inputs; the saved tape's first 50 ms
// must already carry half the tone, as the rest of the take does, never the dry tone.
#include "app/sorv_app.h"
#include "audio/engine_settings.h"
#include "audio/fx_chain_state.h"
#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "platform/base/settings.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/model/tape_reader.h"
#include "support/sorv_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

const QString kAmp = QStringLiteral("http://lv2plug.in/plugins/eg-amp");
constexpr float kAmpDecibels = -6.0206f;
constexpr double kAmpGain = 0.5; // -6.0206 dB
constexpr int kFirstMs = 50;

// Whether the app's stored chain (its user settings) holds the effect `id`.
bool storedChainHolds(const QString& id)
{
    const QByteArray text =
        Settings::user()->value(QString::fromLatin1(EngineSettings::kFXChainStateKey)).toByteArray();
    const auto state = decodeFXChainState(std::string_view(text.constData(), std::size_t(text.size())));
    return state && std::any_of(state->slotStates.begin(), state->slotStates.end(), [&](const FXSlotState& slot) {
               return slot.componentID == id;
           });
}

// A first launch of the app (the composition root in this process, on the program's folders)
// puts the amplifier at -6 dB in the chain's first slot, wholly wet, and stores the chain as the
// effect sheet does after a change. The program's launches then find the tone's wiring remembered.
void storeAHalvingChain(const SorvProcess& program, ToneRig& sound)
{
    JourneyApp::useFoldersOf(program.environment());
    JourneyApp app;
    ASSERT_NO_FATAL_FAILURE(launchOnANewSketch(app, sound));
    SorvAudioEngine& engine = app.root().recordingScreens().current()->engine();
    InputFXChain& chain = engine.inputFX();
    const auto effects = chain.availableEffects();
    const auto amp = std::find_if(effects.begin(), effects.end(), [](const auto& c) { return c.id == kAmp; });
    ASSERT_NE(amp, effects.end()) << "the LV2 example amplifier is not installed";
    bool loaded = false;
    chain.load(*amp, 0, engine.sampleRate(), [&](std::optional<QString> error) {
        EXPECT_FALSE(error) << error->toStdString();
        loaded = true;
    });
    ASSERT_TRUE(app.waitFor([&] { return loaded; }));
    const auto params = chain.v2Params(0);
    const auto gain = std::find_if(params.begin(), params.end(), [](const auto& p) { return p.name == "Gain"; });
    ASSERT_NE(gain, params.end());
    chain.setV2Param(0, gain->id, kAmpDecibels);
    chain.setCrossfade(1.0f);
    chain.setWetDry(1.0f);
    // The chain is stored once the engine has restored the (empty) stored one, as it does when
    // its stream runs.
    ASSERT_TRUE(app.waitFor([&] {
        engine.saveFXChain();
        return storedChainHolds(kAmp);
    })) << "the chain was never stored";
    app.quit();
    QSettings(program.environment().value("XDG_CONFIG_HOME") + "/Sorv/Sorv.ini", QSettings::IniFormat)
        .setValue("sorv.jack.connections", sound.rememberedFeed());
}

// The left channel of the one sketch's saved tape; empty when there is not exactly one.
std::vector<float> savedTake(const SorvProcess& program)
{
    const QStringList sketches = QDir(program.sketchesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (sketches.size() != 1)
        return {};
    auto reader = TapeReader::open(program.sketchesPath() + "/" + sketches[0] + "/tape.f32", false);
    if (!reader)
        return {};
    std::vector<float> stereo(std::size_t(reader->frames()) * 2);
    const auto got = reader->readNext(stereo.data(), reader->frames());
    if (!got)
        return {};
    std::vector<float> left;
    for (std::int64_t i = 0; i < *got; ++i)
        left.push_back(stereo[std::size_t(2 * i)]);
    return left;
}

double peak(std::vector<float>::const_iterator first, std::vector<float>::const_iterator last)
{
    double p = 0;
    for (auto at = first; at != last; ++at)
        p = std::max(p, double(std::abs(*at)));
    return p;
}

} // namespace

TEST(Journey, LauncherTakeIsShapedByTheChainFromItsFirstSample)
{
    const struct {
        const char* name;
        bool running; // a Sorv already runs and the launcher hands the request over
    } cases[] = {{"cold", false}, {"warm", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneRig sound; // before the program, so it runs on the same server
        ASSERT_TRUE(sound.ready()) << sound.failure();
        QTemporaryDir root;
        SorvProcess program(root.path());
        ASSERT_NO_FATAL_FAILURE(storeAHalvingChain(program, sound));

        if (c.running) {
            ASSERT_TRUE(program.start()) << program.log().toStdString();
            ASSERT_TRUE(sound.waitUntilWired()) << sound.whyNotWired();
            EXPECT_EQ(program.runOnce({QStringLiteral("--start-recording")}), 0);
        } else {
            ASSERT_TRUE(program.start({QStringLiteral("--start-recording")})) << program.log().toStdString();
        }
        ASSERT_TRUE(waitForProgramEvent(program, "engine.rec.first")) << program.log().toStdString();
        ASSERT_TRUE(sound.waitForServer(1000)) << "the server stood still";
        EXPECT_EQ(program.terminate(), 0) << program.log().toStdString();
        ASSERT_EQ(program.eventCount("take.save.ok"), 1) << program.log().toStdString();

        // From the tone's first sample in the take (a busy machine may wire it a little late):
        // its first 50 ms at the amplified level, as the rest of the take. The input eases in over
        // those first milliseconds, so each part's peak is what is compared.
        const std::vector<float> take = savedTake(program);
        const auto onset = std::find_if(take.begin(), take.end(), [](float v) { return std::abs(v) > 0.02f; });
        const auto firstEnd =
            onset + std::min(take.end() - onset, std::ptrdiff_t(sound.sampleRate() * kFirstMs / 1000));
        ASSERT_LT(firstEnd - onset, take.end() - onset)
            << "the take holds " << take.size() << " samples of which " << (take.end() - onset) << " carry the tone";
        const double shaped = ToneRig::kToneAmplitude * kAmpGain;
        const double first = peak(onset, firstEnd), rest = peak(firstEnd, take.end());
        const bool held = std::abs(first - shaped) < 0.1 * shaped && std::abs(rest - shaped) < 0.1 * shaped;
        root.setAutoRemove(held); // what the program left is kept for a look
        EXPECT_NEAR(first, shaped, 0.1 * shaped)
            << "the first " << kFirstMs << " ms peak at " << first << " (dry: " << ToneRig::kToneAmplitude
            << "), the rest at " << rest << "; the files are kept in " << root.path().toStdString() << "\n"
            << program.log().toStdString();
        EXPECT_NEAR(rest, shaped, 0.1 * shaped) << "the rest of the take peaks at " << rest;
    }
}
