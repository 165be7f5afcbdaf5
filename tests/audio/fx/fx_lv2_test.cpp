// The chain over real LV2 plug-ins: Debian's lv2-examples, swh-lv2 and mda-lv2, and the in-tree
// fixture bundle for the faults.

#include "audio/fx_chain_state.h"
#include "audio/input_fx_chain.h"
#include "fx_test_support.h"

#include <QCollator>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

// Runs the chain over installed LV2 plug-ins and a fixture bundle, checking the listing, loading
// and its refusals, parameters, saved state and slot changes during rendering. Tests look a
// plug-in up by URI with find, put it in a slot with the fixture's loadNow, then set parameters,
// render in place and compare samples or snapshots. loadNow gives the load error back, so refusals
// are checked as plain values.
constexpr double kLv2Rate = 48000.0;
const QString kAmp = QStringLiteral("http://lv2plug.in/plugins/eg-amp");

// Makes the fixture bundle available once, before the first test of the suite, so each chain built
// in a test can find it.
class FXLV2 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useFixturePlugins(); }

    // Searches the chain's own list first, so a listed plug-in is loaded with the description a
    // user would pick. The fallback describes an unlisted URI as a full-state effect, which lets a
    // test ask for a load the list would not offer.
    InputFXChain::ComponentInfo find(InputFXChain& chain, const QString& id)
    {
        for (auto& c : chain.availableEffects())
            if (c.id == id)
                return c;
        // Not listed (the fixture that needs an unknown feature): name it directly.
        return {id, id, QString(), EffectDescription{id.toStdString(), kEffectFlagFullState}, QString()};
    }

    // Returns nothing on success and the error text otherwise. On a timeout the text set at the
    // start is returned, so a load that does not answer is not mistaken for a success.
    std::optional<QString> loadNow(InputFXChain& chain, const InputFXChain::ComponentInfo& c, int slot)
    {
        std::optional<QString> error = QStringLiteral("never completed");
        bool done = false;
        chain.load(c, slot, kLv2Rate, [&](std::optional<QString> e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, kWaitMs));
        return error;
    }
};

} // namespace

TEST_F(FXLV2, ListsInstalledEffectsUniqueSortedWithoutInstrumentsOrUnknownFeatures)
{
    InputFXChain chain(4096);
    const auto list = chain.availableEffects();
    std::set<QString> ids;
    for (const auto& c : list) {
        // insert reports false in second when the id is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate " << c.id.toStdString();
        EXPECT_EQ(c.id.toStdString(), c.componentDescription.uri);
    }
    // The odd-layout fixture is listed although loading it is refused further down: its channel
    // layout does not keep it out of the list.
    for (const char* expected :
         {"http://lv2plug.in/plugins/eg-amp", "http://plugin.org.uk/swh-plugins/delayorama",
          "http://drobilla.net/plugins/mda/Delay", "urn:sorv:test:state-gain", "urn:sorv:test:odd-layout"})
        EXPECT_TRUE(ids.count(QString::fromLatin1(expected))) << expected;
    for (const char* excluded : {"urn:sorv:test:needs-feature", "http://drobilla.net/plugins/mda/JX10",
                                 "http://lv2plug.in/plugins/eg-sampler", "http://lv2plug.in/plugins/eg-params"})
        EXPECT_FALSE(ids.count(QString::fromLatin1(excluded))) << excluded;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Comparing neighbours is enough to prove the order of the whole list. Equal names are
    // allowed, and case is ignored.
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(collator.compare(list[i - 1].name, list[i].name), 0)
            << list[i - 1].name.toStdString() << " / " << list[i].name.toStdString();
}

TEST_F(FXLV2, AmpAtMinusSixDecibelsHalvesBothChannelsAndBypassGivesTheDrySignal)
{
    InputFXChain chain(4096);
    const auto amp = find(chain, kAmp);
    ASSERT_EQ(amp.name, "Simple Amplifier");
    ASSERT_FALSE(loadNow(chain, amp, 0)); // a mono plug-in: one instance per channel
    const auto params = chain.v2Params(0);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, "Gain");
    EXPECT_FLOAT_EQ(params[0].min, -90.0f);
    EXPECT_FLOAT_EQ(params[0].max, 24.0f);
    // Gain is in decibels: 10^(−6.0206 / 20) = 0.5, so both channels should come out at half
    // level.
    chain.setV2Param(0, params[0].id, -6.0206f);
    chain.setCrossfade(1.0f);
    chain.setWetDry(1.0f);
    settleMix(chain);

    std::vector<float> l(256), r(256), inL(256), inR(256);
    for (int i = 0; i < 256; ++i) {
        // The input is kept apart because render overwrites l and r. The channels carry different
        // signals, so an instance fed with the wrong channel would fail the comparison.
        inL[i] = l[i] = 0.9f * std::sin(0.05f * float(i));
        inR[i] = r[i] = -0.7f * std::cos(0.03f * float(i));
    }
    chain.render(l.data(), r.data(), 256, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_NEAR(l[i], 0.5f * inL[i], 1e-4f) << i;
        ASSERT_NEAR(r[i], 0.5f * inR[i], 1e-4f) << i;
    }
    chain.setBypassed(0, true);
    // The buffers hold halved samples from the first render and must be refilled before the bypass
    // is checked.
    l = inL;
    r = inR;
    chain.render(l.data(), r.data(), 256, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(l[i], inL[i], 1e-6f);
}

TEST_F(FXLV2, RefusedPlugInsGiveTheirErrorTextsAndLeaveTheSlotAsItWas)
{
    InputFXChain chain(4096);
    // A working amplifier sits in slot 1 first, so each refusal can be seen to leave it there.
    ASSERT_FALSE(loadNow(chain, find(chain, kAmp), 1));
    struct Case {
        const char* uri;
        const char* error;
    };
    // The three are refused for different reasons: an unsupported feature, a rejected format, and
    // a format that stayed incompatible. The last text carries the 48000 Hz given to load and the
    // three input channels.
    for (const Case& c : {
             Case{"urn:sorv:test:needs-feature",
                  "Instantiate failed: requires unsupported feature urn:sorv:test:unknown-feature"},
             Case{"urn:sorv:test:odd-layout", "v2 format rejected: -10868"},
             Case{"urn:sorv:test:odd-layout-state", "Plugin kept incompatible format: in: 48000Hz 3ch"},
         }) {
        const auto error = loadNow(chain, find(chain, QString::fromLatin1(c.uri)), 1);
        ASSERT_TRUE(error) << c.uri;
        EXPECT_EQ(error->toStdString(), c.error);
        EXPECT_EQ(chain.slotName(1), "Simple Amplifier");
    }
    // A description built by hand for a URI that is not installed, without the full-state flag; it
    // fails as not found, and slot 2 was empty before.
    InputFXChain::ComponentInfo gone{"urn:sorv:test:gone", "Gone", {}, {"urn:sorv:test:gone", 0}, {}};
    EXPECT_EQ(loadNow(chain, gone, 2), QStringLiteral("v2 component not found"));
}

TEST_F(FXLV2, ParametersCarryUnitsAndScales)
{
    InputFXChain chain(4096);
    ASSERT_FALSE(loadNow(chain, find(chain, "urn:sorv:test:state-gain"), 0));
    const auto params = chain.v2Params(0);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, "Gain");
    EXPECT_EQ(params[0].scale, ParamScale::linear);
    EXPECT_FALSE(params[0].unitLabel);
    EXPECT_FLOAT_EQ(params[0].def, 1.0f);
    EXPECT_EQ(params[1].unitLabel, QStringLiteral("Hz"));
    EXPECT_EQ(params[1].scale, ParamScale::logAudio);
    // Read straight after loading, the value equals the default, as nothing has set it yet.
    EXPECT_EQ(chain.v2ParamValue(0, params[0].id), 1.0f);
}

TEST_F(FXLV2, ChainStateRoundTripsThroughJsonAndAFreshChain)
{
    InputFXChain chain(4096);
    ASSERT_FALSE(loadNow(chain, find(chain, "urn:sorv:test:state-gain"), 0));
    ASSERT_FALSE(loadNow(chain, find(chain, kAmp), 2));
    // The trim lives only in the plug-in's own state: arm it for one block, then disarm.
    chain.setV2Param(0, 5, 0.25f);
    // The plug-in sees its control values when it runs, so a block must be rendered between the
    // two settings; without it the 0.25 would be overwritten by 0 before the plug-in saw it.
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    chain.render(l.data(), r.data(), 64, 0);
    chain.setV2Param(0, 5, 0.0f);
    chain.setV2Param(2, 0, -6.0206f);
    chain.setBypassed(2, true);
    chain.setCrossfade(1.0f);
    chain.setWetDry(1.0f);

    const FXChainState state = chain.snapshot();
    ASSERT_EQ(state.slotStates.size(), 2u);
    ASSERT_TRUE(state.slotStates[0].pluginState);
    // A slot is saved either by its plug-in state or by its parameter values: slot 0 has the
    // first, the amplifier in slot 2 the second.
    EXPECT_FALSE(state.slotStates[0].v2Params);
    // What lilv writes for a plug-in's own state passes the check made on shared patches.
    EXPECT_TRUE(lv2StateIsConfined(*state.slotStates[0].pluginState)) << state.slotStates[0].pluginState->toStdString();
    EXPECT_FALSE(state.slotStates[1].pluginState);
    ASSERT_TRUE(state.slotStates[1].v2Params);
    EXPECT_FLOAT_EQ(state.slotStates[1].v2Params->at("0"), -6.0206f);

    const auto text = encodeFXChainState(state);
    ASSERT_TRUE(text);
    const auto decoded = decodeFXChainState(*text);
    ASSERT_TRUE(decoded);
    // The decoded chain must equal the saved one, and encoding it again must give the same text,
    // so repeated saving does not drift.
    EXPECT_EQ(*decoded, state);
    EXPECT_EQ(*encodeFXChainState(*decoded), *text);

    InputFXChain fresh(4096);
    fresh.apply(*decoded, kLv2Rate);
    // Slot 0 restores full state and may be filled after apply returns. Rendering earlier would
    // pass the input through and give 1.0 instead of 0.25.
    ASSERT_TRUE(waitUntil([&] { return fresh.isSlotLoaded(0) && fresh.isSlotLoaded(2); }, kWaitMs));
    EXPECT_TRUE(fresh.isBypassed(2));
    EXPECT_EQ(fresh.v2ParamValue(2, 0), -6.0206f);
    std::vector<float> l2(64, 1.0f), r2(64, 1.0f);
    // No settling is needed, as apply sets the mix at once. At crossfade 1 and full wet the output
    // is patch A alone, so slot 2 adds nothing.
    fresh.render(l2.data(), r2.data(), 64, 0);
    EXPECT_NEAR(l2[10], 0.25f, 1e-6f); // gain 1 × restored trim 0.25
    EXPECT_EQ(fresh.snapshot(), state);
}

// Loads and clears one slot over and over while a render thread runs flat out: every swapped
// unit must be freed only after the render thread let go of it (run under AddressSanitizer).
TEST_F(FXLV2, ThousandLoadClearCyclesWhileRendering)
{
    InputFXChain chain(4096);
    const auto amp = find(chain, kAmp);
    const auto stateGain = find(chain, "urn:sorv:test:state-gain");
    // Relaxed order is enough for both atomics: they carry no other data between the threads, and
    // join orders the final reads.
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> blocks{0};
    std::thread render([&] {
        std::vector<float> l(256, 0.5f), r(256, -0.5f);
        while (!stop.load(std::memory_order_relaxed)) {
            chain.render(l.data(), r.data(), 256, 0);
            // The buffer is fed back in place from pass to pass, so one infinite or undefined
            // sample would otherwise stay in it for the rest of the run.
            for (float& v : l)
                v = std::isfinite(v) ? v : 0.0f;
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int failures = 0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        // One cycle in ten, 100 in all, takes the full-state plug-in, so the render thread meets
        // both ways of loading.
        const bool async = cycle % 10 == 0;
        if (auto e = loadNow(chain, async ? stateGain : amp, 1))
            ++failures;
        // Changes a parameter of the live unit while the other thread may be rendering it.
        chain.setV2Param(1, 0, -3.0f);
        // On cycles 0, 3, 6 up to 999, 334 in all, a unit is swapped for another without the slot
        // being emptied between. There is no callback, so failures counts the loadNow loads alone.
        if (cycle % 3 == 0)
            chain.load(amp, 1, kLv2Rate, {}); // replace a loaded unit directly
        chain.clearSlot(1);
    }
    stop = true;
    // Joined before the chain goes out of scope, since the thread uses it by reference.
    render.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(chain.isSlotLoaded(1));
    // Without a rendered block the cycles would have run against no reader and shown nothing.
    EXPECT_GT(blocks.load(), 0u);
}
