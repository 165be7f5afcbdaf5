// The effect chain sheet over a real chain: the rows it reads, what its actions write and save,
// the pad's bindings, and the plug-in window closing before its slot's unit goes.

#include "effects_fixture.h"
#include "screens/effects/fx_chain_sheet.h"
#include "screens/effects/fx_plugin_windows.h"
#include "audio/fx_chain_state.h"
#include "support/captured_output.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <sstream>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

class ChainSheet : public EffectsTest {
protected:
    FXChainSheet sheet{engine.get(), services.get()};

    // Slot `slot`'s row as the sheet's view shows it, from its patch's list.
    static QVariantMap shown(FXChainSheet& sheet, int slot)
    {
        return (slot < 2 ? sheet.patchA() : sheet.patchB())->get(slot % 2);
    }
    QVariantMap row(int slot) { return shown(sheet, slot); }
};

TEST_F(ChainSheet, RowsReadEachSlotAsTheChainHoldsIt)
{
    effectHost.refusing[kAmp] = -50;
    // Failures of an emptied slot are left in the counters but not shown.
    loadNow(1, kAmp);
    renderBlocks(2);
    chain().clearSlot(1);
    loadNow(0, kAmp);
    renderBlocks(3);
    loadNow(3, kStateGain);
    chain().setBypassed(3, true);

    struct Expected {
        const char* number;
        const char* patch;
        bool loaded;
        const char* name;
        const char* bypassLabel;
        const char* errorText;
    };
    const Expected expected[] = {
        {"1", "A", true, "Simple Amplifier", "ON", "render errors: 3 (-50)"},
        {"2", "A", false, "", "ON", ""},
        {"3", "B", false, "", "ON", ""},
        {"4", "B", true, "Sorv Test State Gain", "BYP", ""},
    };
    // The sheet opens over the chain as it stands.
    FXChainSheet opened{engine.get(), services.get()};
    ASSERT_EQ(opened.rows().size(), 4);
    ASSERT_EQ(opened.patchA()->count(), 2);
    ASSERT_EQ(opened.patchB()->count(), 2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap r = shown(opened, i);
        EXPECT_EQ(r, opened.rows().at(i).toMap());
        EXPECT_EQ(r["index"].toInt(), i);
        EXPECT_EQ(r["number"].toString(), expected[i].number);
        EXPECT_EQ(r["patch"].toString(), expected[i].patch);
        EXPECT_EQ(r["loaded"].toBool(), expected[i].loaded);
        EXPECT_EQ(r["name"].toString(), expected[i].name);
        EXPECT_EQ(r["bypassLabel"].toString(), expected[i].bypassLabel);
        EXPECT_EQ(r["errorText"].toString(), expected[i].errorText);
    }
}

TEST_F(ChainSheet, ASavedChainLongerThanTheSlotsSaysWhatWasLeftOut)
{
    // Twenty effects saved: four fit, the log and the sheet say the other sixteen were left out.
    const auto savedChain = [](int effects) {
        FXChainState state;
        for (int slot = 0; slot < effects; ++slot)
            state.slotStates.push_back({slot, kAmp, "Simple Amplifier", false, std::nullopt, std::nullopt});
        return state;
    };
    CapturedOutput output;
    chain().apply(savedChain(20), 48000);
    const std::string log = output.release().out;
    EXPECT_NE(log.find("fx.restore.leftOut  16 of 20 saved effects left out: the chain has 4 slots"), std::string::npos)
        << log;
    FXChainSheet opened{engine.get(), services.get()};
    EXPECT_EQ(opened.leftOutText(), "16 saved effects left out: only 4 slots");

    chain().apply(savedChain(5), 48000);
    EXPECT_EQ(opened.leftOutText(), "1 saved effect left out: only 4 slots");
    chain().apply(savedChain(4), 48000);
    EXPECT_EQ(opened.leftOutText(), "");
}

TEST_F(ChainSheet, RenderErrorText)
{
    EXPECT_EQ(FXChainSheet::renderErrorText(0, -50), "");
    EXPECT_EQ(FXChainSheet::renderErrorText(3, -50), "render errors: 3 (-50)");
    EXPECT_EQ(FXChainSheet::renderErrorText(1, 7), "render errors: 1 (7)");
    EXPECT_EQ(FXChainSheet::renderErrorText(4294967295u, -10875), "render errors: 4294967295 (-10875)");
}

TEST_F(ChainSheet, BypassAndClearRebuildSaveAndTap)
{
    loadNow(1, kAmp);
    // A bypass changes its slot's row alone: the view keeps the other rows.
    QSignalSpy changedA(sheet.patchA(), &QAbstractItemModel::dataChanged);
    QSignalSpy changedB(sheet.patchB(), &QAbstractItemModel::dataChanged);
    QSignalSpy resetA(sheet.patchA(), &QAbstractItemModel::modelReset);
    testing::internal::CaptureStdout();
    sheet.toggleBypass(1);
    EXPECT_TRUE(chain().isBypassed(1));
    EXPECT_TRUE(chain().isSlotLoaded(1)) << "bypass keeps the unit";
    EXPECT_EQ(row(1)["bypassLabel"].toString(), "BYP");
    ASSERT_EQ(changedA.size(), 1);
    EXPECT_EQ(changedA[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changedA[0][1].toModelIndex().row(), 1);
    EXPECT_TRUE(changedB.isEmpty());
    EXPECT_TRUE(resetA.isEmpty());
    EXPECT_EQ(sheet.version(), 1);
    EXPECT_EQ(persistence->fxSaves, 1);
    EXPECT_EQ(haptics.softImpactCount(), 1);

    sheet.toggleBypass(1);
    EXPECT_EQ(row(1)["bypassLabel"].toString(), "ON");

    sheet.clearSlot(1);
    EXPECT_FALSE(chain().isSlotLoaded(1));
    EXPECT_FALSE(row(1)["loaded"].toBool());
    EXPECT_EQ(sheet.version(), 3);
    EXPECT_EQ(persistence->fxSaves, 3);
    EXPECT_EQ(haptics.softImpactCount(), 3);

    for (int bad : {-1, 4}) {
        sheet.toggleBypass(bad);
        sheet.clearSlot(bad);
    }
    EXPECT_EQ(sheet.version(), 3) << "slots outside 0-3 change nothing";
    EXPECT_EQ(persistence->fxSaves, 3);

    // The log tells what the chain was at any moment: each change, in order, with its effect.
    const std::string log = testing::internal::GetCapturedStdout();
    std::vector<std::string> events;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find("fx."); at != std::string::npos)
            events.push_back(line.substr(at));
    EXPECT_EQ(events, (std::vector<std::string>{"fx.bypass  slot=1  Simple Amplifier  bypassed",
                                                "fx.bypass  slot=1  Simple Amplifier  on",
                                                "fx.clear  slot=1  Simple Amplifier"}))
        << log;
}

TEST_F(ChainSheet, PadWritesTheMixOnEveryStepAndSavesOnRelease)
{
    // A fresh chain: crossfade 0.5, wet 1: the thumb at the right edge, vertically centred.
    EXPECT_DOUBLE_EQ(sheet.padX(), 1.0);
    EXPECT_DOUBLE_EQ(sheet.padY(), 0.0);

    struct Case {
        double x, y;
        float wetDry, crossfade;
    };
    for (const Case c : {Case{1, 0, 1.0f, 0.5f}, Case{-1, 1, 0.0f, 1.0f}, Case{0, -1, 0.5f, 0.0f},
                         Case{0.5, 0.5, 0.75f, 0.75f}, Case{2, -3, 1.0f, 0.0f}, Case{-7, 9, 0.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        sheet.setPad(c.x, c.y);
        EXPECT_FLOAT_EQ(chain().wetDry(), c.wetDry);
        EXPECT_FLOAT_EQ(chain().crossfade(), c.crossfade);
    }
    EXPECT_EQ(persistence->fxSaves, 0) << "no save while dragging";
    sheet.padReleased();
    EXPECT_EQ(persistence->fxSaves, 1);
    EXPECT_EQ(sheet.version(), 0) << "the pad does not rebuild the rows";
}

TEST_F(ChainSheet, InnerSheetsOneAtATimeAndWhatTheirClosingDoes)
{
    sheet.openPicker(2);
    EXPECT_EQ(sheet.pickerSlot(), 2);
    EXPECT_EQ(sheet.pluginUISlot(), -1);
    EXPECT_EQ(haptics.softImpactCount(), 0);

    sheet.pickerDismissed(); // nothing loaded: still a rebuild and a save
    EXPECT_EQ(sheet.pickerSlot(), -1);
    EXPECT_EQ(sheet.version(), 1);
    EXPECT_EQ(persistence->fxSaves, 1);

    sheet.openParameters(0);
    EXPECT_EQ(sheet.pluginUISlot(), 0);
    sheet.openPicker(3);
    EXPECT_EQ(sheet.pickerSlot(), 3);
    EXPECT_EQ(sheet.pluginUISlot(), -1) << "at most one inner sheet";
    sheet.pickerDismissed();
    sheet.openParameters(0);
    sheet.pluginViewDismissed(); // saves its parameter changes, no rebuild
    EXPECT_EQ(sheet.pluginUISlot(), -1);
    EXPECT_EQ(sheet.version(), 2);
    EXPECT_EQ(persistence->fxSaves, 3);

    sheet.openPicker(4);
    sheet.openParameters(-1);
    EXPECT_EQ(sheet.pickerSlot(), -1);
    EXPECT_EQ(sheet.pluginUISlot(), -1);
}

// A window that checks, as it closes, that its slot's unit is still there to be reached into.
class CheckingWindowHost final : public EffectWindowHost {
public:
    struct Window final : EffectWindow {
        CheckingWindowHost& host;
        EffectUnit& unit;
        Window(CheckingWindowHost& h, EffectUnit& u) : host(h), unit(u) {}
        ~Window() override
        {
            ++host.closed;
            // The editor holds the unit: reading it here must find it alive.
            host.paramsAtClose = int(unit.params().size());
        }
        bool idle() override { return true; }
        void parameterChanged(std::uint32_t, float) override {}
    };

    bool hasWindow(const EffectUnit&) override { return true; }
    QString editorNotShown(const EffectUnit&) override { return {}; }
    std::unique_ptr<EffectWindow> open(EffectUnit& unit, const QString&, Edited) override
    {
        ++opened;
        return std::make_unique<Window>(*this, unit);
    }

    int opened = 0;
    int closed = 0;
    int paramsAtClose = -1;
};

class ChainSheetWithWindows : public EffectsTest {
protected:
    ChainSheetWithWindows() : EffectsTest(&windowHost) {}
    CheckingWindowHost windowHost;
};

TEST_F(ChainSheetWithWindows, ClearingOrReplacingOrLeavingClosesTheSlotsWindowWhileItsUnitLives)
{
    loadNow(0, kAmp);
    loadNow(2, kAmp);
    FXPluginWindows& windows = FXPluginWindows::of(*engine, windowHost);
    EXPECT_EQ(&windows, &FXPluginWindows::of(*engine, windowHost)) << "one registry per engine";
    ASSERT_TRUE(windows.open(0, "AMP"));
    ASSERT_TRUE(windows.open(2, "AMP"));

    FXChainSheet sheet(engine.get(), services.get());
    sheet.clearSlot(0);
    EXPECT_EQ(windowHost.closed, 1);
    EXPECT_EQ(windowHost.paramsAtClose, 1) << "eg-amp's gain, read while the unit was still installed";
    EXPECT_FALSE(windows.isOpen(0));
    EXPECT_TRUE(windows.isOpen(2));

    // A load into the slot replaces the unit: the window goes first.
    windowHost.paramsAtClose = -1;
    loadNow(2, kStateGain);
    EXPECT_EQ(windowHost.closed, 2);
    EXPECT_EQ(windowHost.paramsAtClose, 1);

    // Leaving the screen destroys the engine and its chain: the open window closes first.
    ASSERT_TRUE(windows.open(2, "STATE"));
    windowHost.paramsAtClose = -1;
    engine.reset();
    EXPECT_EQ(windowHost.closed, 3);
    EXPECT_EQ(windowHost.paramsAtClose, 2) << "state-gain's two parameters";
}

} // namespace
