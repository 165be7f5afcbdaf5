// What the three moons offer and what their commits change: the vibe list with a hidden current
// vibe, the routings stored with the engine's settings, and monitoring that is never stored.

#include "audio/engine_settings.h"
#include "audio/input_fx_chain.h"
#include "audio/stored_engine_persistence.h"
#include "fake_audio_device.h"
#include "look/sorv_tweaks.h"
#include "platform/base/settings.h"
#include "screens/recording/controls/moon_menus.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorv;
using namespace sorv::test;

namespace {

// Reduces a menu to its label texts, so that one comparison below checks wording, order and length
// together.
std::vector<QString> labels(const std::vector<MoonOption>& options)
{
    std::vector<QString> out;
    for (const MoonOption& o : options)
        out.push_back(o.label);
    return out;
}

TEST(VibeMoon, OptionsAndCurrentIndex)
{
    // The index column counts into the label list of the same row. With experimental off, both
    // strata and wall land on 5, because the hidden vibe goes after the five fixed labels. With it
    // on, strata sits at 5 in its own right and wall would be 6.
    struct Case {
        bool experimental;
        SorvVibe current;
        std::vector<QString> labels;
        int index;
    } cases[] = {
        {false, SorvVibe::meadow, {"CALM", "HOBB", "PELLIMAR", "MEADOW", "DRIVE"}, 3},
        // A hidden current vibe is appended, so it always has an option.
        {false, SorvVibe::strata, {"CALM", "HOBB", "PELLIMAR", "MEADOW", "DRIVE", "STRATA"}, 5},
        {false, SorvVibe::wall, {"CALM", "HOBB", "PELLIMAR", "MEADOW", "DRIVE", "WALL"}, 5},
        {true, SorvVibe::strata, {"CALM", "HOBB", "PELLIMAR", "MEADOW", "DRIVE", "STRATA", "WALL"}, 5},
        {true, SorvVibe::calm, {"CALM", "HOBB", "PELLIMAR", "MEADOW", "DRIVE", "STRATA", "WALL"}, 0},
    };
    for (const Case& c : cases) {
        const VibeMoon moon = vibeMoon(c.experimental, c.current);
        EXPECT_EQ(labels(moon.options), c.labels);
        EXPECT_EQ(moon.currentIndex, c.index);
        // Ties the index to the vibe itself and not just to a label: the vibes list has to run
        // parallel to the options, or a commit by index would choose a different vibe from the one
        // shown.
        EXPECT_EQ(moon.vibes[std::size_t(moon.currentIndex)], c.current);
    }
    const std::pair<SorvVibe, double> phases[] = {
        {SorvVibe::calm, 0.78},  {SorvVibe::waterfall, 0.84}, {SorvVibe::sorv, 1.0}, {SorvVibe::meadow, 0.28},
        {SorvVibe::drive, 0.55}, {SorvVibe::strata, 0.66},    {SorvVibe::wall, 0.9},
    };
    // Phases are asked for by vibe, without a menu, so the two hidden vibes are covered whatever
    // the experimental setting.
    for (const auto& [vibe, phase] : phases)
        EXPECT_DOUBLE_EQ(vibeMoonOption(vibe).phase, phase);
}

TEST(RoutingAndMonitorMoons, Tables)
{
    const std::vector<MoonOption> routings = routingMoonOptions();
    const std::vector<MoonOption> expected = {
        {"1/2 STEREO", 1.0}, {"1+2 SUMMED", 0.62}, {"INPUT 1", 0.34}, {"INPUT 2", 0.12}};
    EXPECT_EQ(routings, expected);
    // The menu index of a routing is its place in kAllInputRoutings. That order has to match the
    // option table above, since a commit passes only the index back.
    for (std::size_t i = 0; i < kAllInputRoutings.size(); ++i)
        EXPECT_EQ(routingMoonIndex(kAllInputRoutings[i]), int(i));
    EXPECT_EQ(monitorMoonOptions(), (std::vector<MoonOption>{{"MUTE", 0.25}, {"聞", 1.0}}));
    // The header is put in capitals; a dash and an empty name have no capitals and come through
    // unchanged.
    EXPECT_EQ(routingMoonHeader("system"), "SYSTEM");
    EXPECT_EQ(routingMoonHeader("—"), "—");
    EXPECT_EQ(routingMoonHeader(""), "");
}

TEST(MoonMenusCommits, VibeRoutingAndMonitor)
{
    SessionFixture fx;
    // An engine that stores its settings, as the app's does.
    auto shared = std::make_shared<FakeAudioDevice::Shared>();
    SorvAudioEngine engine(std::make_unique<StoredEnginePersistence>(), std::make_unique<FakeAudioDevice>(shared));

    MoonMenus moons;
    moons.setSession(fx.session.get());
    moons.setEngine(&engine);

    // Experimental mode is off and calm is current before the commit, so index 3 means meadow and
    // choosing it is a real change. The spy is created after this setup and therefore counts only
    // what the commit causes.
    fx.tweaks.setExperimentalMode(false);
    fx.tweaks.setVibe(SorvVibe::calm);
    QSignalSpy vibeSpy(&moons, &MoonMenus::vibeChanged);
    moons.commitVibe(3);
    EXPECT_EQ(fx.tweaks.vibe(), SorvVibe::meadow);
    EXPECT_EQ(fx.defaults.value("sorv.lastVibe").toString(), "meadow");
    EXPECT_EQ(moons.vibeIndex(), 3);
    // A lower bound: the change has to be announced, but the number of announcements is left open.
    EXPECT_GE(vibeSpy.count(), 1);

    // Choosing "INPUT 2" routes the right input and stores it.
    moons.commitRouting(3);
    EXPECT_EQ(engine.processor().inputRouting(), InputRouting::right);
    EXPECT_EQ(moons.routingIndex(), 3);
    // The setting is stored as a word, not as the menu index 3.
    EXPECT_EQ(Settings::user()->value(EngineSettings::kRoutingKey).toString(), "right");

    // Monitoring switches at once and is never stored.
    moons.commitMonitor(1);
    EXPECT_TRUE(engine.isMonitoring());
    EXPECT_TRUE(moons.monitoring());
    EXPECT_EQ(moons.monitorIndex(), 1);
    moons.commitMonitor(0);
    EXPECT_FALSE(engine.isMonitoring());
    // Searches all stored key names for the word, ignoring case, so the check does not depend on
    // knowing one particular key.
    for (const QString& key : Settings::user()->allKeys())
        EXPECT_FALSE(key.contains("monitor", Qt::CaseInsensitive)) << key.toStdString();

    // Indices no moon offers change nothing.
    moons.commitRouting(4);
    // The routing menu has four entries, so 4 above is the first index past its end, while -1 here
    // tries the side before the first.
    moons.commitVibe(-1);
    EXPECT_EQ(engine.processor().inputRouting(), InputRouting::right);
    EXPECT_EQ(fx.tweaks.vibe(), SorvVibe::meadow);
}

// The settings' "ACTIVE" badge: any of the four slots with a unit in it that is not bypassed.
TEST(EffectSlots, ActiveMeansLoadedAndNotBypassed)
{
    auto shared = std::make_shared<FakeAudioDevice::Shared>();
    SorvAudioEngine engine(std::make_unique<StoredEnginePersistence>(), std::make_unique<FakeAudioDevice>(shared));
    InputFXChain& chain = engine.inputFX();
    std::optional<InputFXChain::ComponentInfo> amp;
    for (const auto& c : chain.availableEffects())
        if (c.id == "http://lv2plug.in/plugins/eg-amp")
            amp = c;
    // Stops the test here when the plugin is absent, because the optional is dereferenced for
    // every load below.
    ASSERT_TRUE(amp) << "lv2-examples is not installed";
    MoonMenus moons;
    moons.setEngine(&engine);

    // The first two lists hold slot numbers counted from 0; the array holds the expected answer
    // for all four slots in order.
    struct Case {
        const char* what;
        std::vector<int> loaded, bypassed;
        std::array<bool, 4> active;
    };
    const Case cases[] = {
        {"an empty chain", {}, {}, {false, false, false, false}},
        {"a bypass without a unit", {}, {1}, {false, false, false, false}},
        {"one unit in slot 3", {3}, {}, {false, false, false, true}},
        {"its only unit bypassed", {3}, {3}, {false, false, false, false}},
        {"one of two bypassed", {0, 2}, {0}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One chain serves every row, so the unit and the bypass flag are both reset. The second
        // row sets a bypass on slot 1 while it is empty, and a flag left over would falsify a
        // later row that loads that slot.
        for (int slot = 0; slot < InputFXChain::kSlotCount; ++slot) {
            chain.clearSlot(slot);
            chain.setBypassed(slot, false);
        }
        // A false result means the unit loaded; anything else ends the test, as the row would then
        // check an empty slot.
        for (int slot : c.loaded)
            ASSERT_FALSE(chain.loadV2(*amp, slot, 48000));
        for (int slot : c.bypassed)
            chain.setBypassed(slot, true);
        for (int slot = 0; slot < InputFXChain::kSlotCount; ++slot)
            EXPECT_EQ(isFXSlotActive(engine, slot), c.active[std::size_t(slot)]) << slot;
        // The expected summary is derived from the row. With units in 0 and 2 and slot 0 bypassed,
        // slot 2 alone is active and the answer is true; with the only unit bypassed it is false.
        const bool any = std::find(c.active.begin(), c.active.end(), true) != c.active.end();
        EXPECT_EQ(anyFXSlotActive(engine), any);
        // The menus were given the engine once, before the loop, so this answer has to follow the
        // chain's present state.
        EXPECT_EQ(moons.fxActive(), any);
    }
    // Slots past the chain are never active.
    EXPECT_FALSE(isFXSlotActive(engine, -1));
    EXPECT_FALSE(isFXSlotActive(engine, InputFXChain::kSlotCount));
}

} // namespace
