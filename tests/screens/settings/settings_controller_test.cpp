// The session settings' state and actions on a real engine (fake device, stored settings), a real
// recording session, tuning values and training store, counting the haptics.

#include "audio/sorv_audio_engine.h"
#include "audio/stored_engine_persistence.h"
#include "fake_audio_device.h"
#include "kit/haptics/haptics.h"
#include "kit/segmented_model.h"
#include "look/palette.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/training_tracks.h"
#include "platform/base/settings.h"
#include "screens/recording/session_fixture.h"
#include "screens/settings/session_settings_controller.h"
#include "screens/settings/settings_catalog.h"
#include "support/manual_scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Records what happened, in order: the look's changes as the sheet shows them, haptics.
struct Trace {
    QStringList events;
    // The lambdas keep references to this trace, the sheet and the haptics, and the connections
    // have no context object that would end them early. All three must stay where they are while
    // signals can still arrive, so a trace is not to be moved once attached.
    void attach(SessionSettingsController& c, Haptics& h)
    {
        // Writes the running totals as soft impacts, then selections: the first soft haptic of a
        // test reads "haptic:1/0", a selection after it "haptic:1/1".
        QObject::connect(&h, &Haptics::fired, [this, &h] {
            // fired does not say which one; the counts do.
            events << QStringLiteral("haptic:%1/%2").arg(h.softImpactCount()).arg(h.selectionCount());
        });
        // The flags are written as numbers, so switching zen mode on gives "zen=1".
        QObject::connect(&c, &SessionSettingsController::minimalUIChanged,
                         [this, &c] { events << QStringLiteral("zen=%1").arg(c.minimalUI()); });
        QObject::connect(&c, &SessionSettingsController::paintModeChanged,
                         [this, &c] { events << QStringLiteral("paint=%1").arg(c.paintMode()); });
        QObject::connect(&c, &SessionSettingsController::pickedColorChanged,
                         [this, &c] { events << QStringLiteral("color=%1").arg(c.pickedColorValue().name()); });
    }
};

// The sheet is given plain pointers to the engine, tweaks, training store, haptics and look. It is
// declared after all of them and so destroyed before them; keep that order when adding members.
struct SettingsSheet : ::testing::Test {
    // Held by the fixture and handed to each fake device, so a second engine in the same test can
    // be opened over the same device state.
    std::shared_ptr<test::FakeAudioDevice::Shared> device = std::make_shared<test::FakeAudioDevice::Shared>();
    std::unique_ptr<SorvAudioEngine> engine;
    SorvTweaks tweaks;
    QSettings trainingDefaults{QSettings::IniFormat, QSettings::UserScope, "SorvTest", "training"};
    test::ManualScheduler scheduler;
    std::unique_ptr<QXTrainingStore> training;
    Haptics haptics;
    // The screen's look, kept nowhere.
    RecordingLook look{tweaks, nullptr, {}};
    SessionSettingsController sheet;
    Trace trace;

    // Both settings stores are emptied before the objects that read them are built; otherwise a
    // routing or a finished training step left by an earlier test would be loaded. The trace is
    // attached last, so the setup itself leaves no events in it.
    void SetUp() override
    {
        sorv::Settings::user()->clear();
        trainingDefaults.clear();
        engine = std::make_unique<SorvAudioEngine>(std::make_unique<StoredEnginePersistence>(),
                                                   std::make_unique<test::FakeAudioDevice>(device));
        training = std::make_unique<QXTrainingStore>(trainingTracks(), trainingDefaults, scheduler);
        tweaks.setExperimentalMode(false);
        tweaks.setVibe(SorvVibe::sorv);
        sheet.setEngine(engine.get());
        sheet.setTweaks(&tweaks);
        sheet.setTraining(training.get());
        sheet.setHaptics(&haptics);
        sheet.setLook(&look);
        trace.attach(sheet, haptics);
    }

    // Reads the training store itself rather than the sheet, so it can be asked in the middle of a
    // change.
    bool vibeMarked() const { return training->done().contains(QStringLiteral("change-vibe")); }
    QStringList tileTitles() const
    {
        QStringList titles;
        for (const QVariant& t : sheet.vibeTiles())
            titles << t.toMap().value("title").toString();
        return titles;
    }
};

TEST_F(SettingsSheet, CardsInOrderWithTheirHelpTexts)
{
    // The titles are compared as a whole list, so a card that is added, removed or moved fails
    // here.
    EXPECT_EQ(sheet.cardTitles(),
              QStringList({"VIEW", "VIBE", "SOUND", "PAINT", "MIDI", "MORE", "SESSION", "DESIGN SYSTEM"}));
    // The two cards without help have no text; the six others start as written.
    const std::pair<const char*, const char*> starts[] = {
        {"VIEW", "Zen keeps the canvas as the show — play, spatial mixer, record. Everything else lives here."},
        {"VIBE", "A vibe re-skins the whole app"},
        {"SOUND", "FX print into the take destructively"},
        {"PAINT", "Paint mode pins each take at the height you click"},
        {"MIDI", "Any controller drives the tape"},
        {"SESSION", "CLEAR wipes this sketch's audio AND every take's artwork"},
        {"MORE", ""},
        {"DESIGN SYSTEM", ""},
    };
    for (const auto& [title, start] : starts) {
        SCOPED_TRACE(title);
        const QString help = sheet.helpText(QString::fromUtf8(title));
        // An empty start needs its own branch: every string starts with the empty string, so
        // startsWith would accept any text for a card that must have none.
        if (std::string_view(start).empty())
            EXPECT_TRUE(help.isEmpty());
        else
            EXPECT_TRUE(help.startsWith(QString::fromUtf8(start))) << help.toStdString();
    }
    // The endings are checked as well, since a text cut off in the middle would still pass the
    // check of its start.
    EXPECT_TRUE(sheet.helpText("SOUND").endsWith("RAW plays them exactly as captured."));
    EXPECT_TRUE(sheet.helpText("MIDI").endsWith("then hit the pad or turn the knob you want there."));
}

TEST_F(SettingsSheet, HelpTextsOpenAsASetWithASoftHapticEach)
{
    QSignalSpy changes(&sheet, &SessionSettingsController::openInfoChanged);
    sheet.toggleInfo("VIEW");
    sheet.toggleInfo("MIDI");
    // The list keeps the order of opening, and closing one card leaves the others open.
    EXPECT_EQ(sheet.openInfo(), QStringList({"VIEW", "MIDI"}));
    sheet.toggleInfo("VIEW");
    EXPECT_EQ(sheet.openInfo(), QStringList({"MIDI"}));
    EXPECT_FALSE(sheet.isInfoOpen("VIEW"));
    EXPECT_TRUE(sheet.isInfoOpen("MIDI"));
    // Three taps, three haptics and three change signals: closing counts the same as opening.
    EXPECT_EQ(haptics.softImpactCount(), 3);
    EXPECT_EQ(changes.count(), 3);

    // A new sheet starts with every help text closed.
    SessionSettingsController again;
    EXPECT_TRUE(again.openInfo().isEmpty());
}

TEST_F(SettingsSheet, VisibleVibes)
{
    // With experimental mode off, a hidden vibe gets a tile only while it is the current one, so
    // strata gives the five plus STRATA but not WALL. With the mode on both are listed, whichever
    // vibe is current.
    struct Case {
        bool experimental;
        SorvVibe current;
        QStringList titles;
    };
    const QStringList five{"CALM", "HOBB", "PELLIMAR", "MEADOW", "DRIVE"};
    const Case cases[] = {
        {false, SorvVibe::meadow, five},
        {false, SorvVibe::strata, five + QStringList{"STRATA"}},
        {false, SorvVibe::wall, five + QStringList{"WALL"}},
        {true, SorvVibe::strata, five + QStringList{"STRATA", "WALL"}},
        {true, SorvVibe::calm, five + QStringList{"STRATA", "WALL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.current).data());
        tweaks.setExperimentalMode(c.experimental);
        tweaks.setVibe(c.current);
        EXPECT_EQ(tileTitles(), c.titles);
        // Counted over all tiles, so neither a missing selection nor a second selected tile can
        // pass.
        int selected = 0;
        for (const QVariant& t : sheet.vibeTiles()) {
            const QVariantMap tile = t.toMap();
            if (tile.value("selected").toBool()) {
                ++selected;
                EXPECT_EQ(tile.value("vibe").toInt(), vibeIndexOf(c.current));
            }
        }
        EXPECT_EQ(selected, 1);
    }
    // A hidden current vibe loses its tile once another is picked.
    tweaks.setExperimentalMode(false);
    // Starts from six tiles, the five plus STRATA. Picking calm takes STRATA away, and the signal
    // must tell the view that the list itself has changed, not just the selection.
    tweaks.setVibe(SorvVibe::strata);
    QSignalSpy tiles(&sheet, &SessionSettingsController::vibeTilesChanged);
    sheet.pickVibe(vibeIndexOf(SorvVibe::calm));
    EXPECT_EQ(tileTitles(), five);
    EXPECT_GE(tiles.count(), 1);
}

TEST_F(SettingsSheet, PickingAVibeMarksTrainingFirstOnlyWhenItChanges)
{
    bool markedBeforeChange = false;
    // Samples the training mark at the moment the vibe changes. It can only become true if the
    // sheet marks the step before it sets the vibe; marking afterwards would leave it false.
    QObject::connect(&tweaks, &SorvTweaks::vibeChanged, [&] { markedBeforeChange = vibeMarked(); });

    // Picking the current vibe still gives its haptic, but no training step is marked, because
    // nothing changed.
    sheet.pickVibe(vibeIndexOf(SorvVibe::sorv)); // already current
    EXPECT_FALSE(vibeMarked());
    EXPECT_EQ(haptics.selectionCount(), 1);
    EXPECT_EQ(tweaks.vibe(), SorvVibe::sorv);

    sheet.pickVibe(vibeIndexOf(SorvVibe::meadow));
    EXPECT_TRUE(markedBeforeChange);
    EXPECT_EQ(tweaks.vibe(), SorvVibe::meadow);
    EXPECT_EQ(sheet.vibe(), vibeIndexOf(SorvVibe::meadow));
    // One selection haptic for each pick, the one without effect included.
    EXPECT_EQ(haptics.selectionCount(), 2);
    EXPECT_EQ(haptics.softImpactCount(), 0);
}

TEST_F(SettingsSheet, DensityFollowsTheStoredStride)
{
    // The segmented control over the sheet's options and stride, as the view builds it.
    SegmentedModel segments;
    segments.setOptions(sheet.densityOptions());
    // Strides 2, 3 and 5 are the three options. Others, such as 4, can be held by the tweaks too;
    // they select no segment (-1) instead of the nearest one.
    const struct {
        int stride;
        int segment;
    } cases[] = {{2, 0}, {3, 1}, {5, 2}, {1, -1}, {4, -1}, {8, -1}};
    for (const auto& c : cases) {
        tweaks.setTriangleStride(c.stride);
        // Handed over by hand after each change, since nothing in this test binds the control to
        // the sheet.
        segments.setSelection(sheet.triangleStride());
        EXPECT_EQ(segments.selectedIndex(), c.segment) << c.stride;
    }
    // Connected only after the loop, so the strides above are set by the test alone and never by
    // the control.
    QObject::connect(&segments, &SegmentedModel::selected,
                     [this](const QVariant& v) { sheet.setTriangleStride(v.toInt()); });
    // The loop ended on stride 8 with no segment selected, so this is a real change: segment 1
    // carries stride 3, which must reach both the tweaks and the stored settings.
    segments.select(1); // "NORMAL"
    EXPECT_EQ(tweaks.triangleStride(), 3);
    EXPECT_EQ(sorv::Settings::user()->value(SorvTweaks::kTriangleStrideKey).toInt(), 3);
}

TEST_F(SettingsSheet, SwatchTapsPickThenPaintThenHaptic)
{
    const auto& colors = paintColors();
    // An assertion rather than an expectation, because the lines below index up to 11 and would
    // read past the end of a shorter list.
    ASSERT_EQ(colors.size(), 12u);
    EXPECT_EQ(colors[0], Rgba::rgb(0.18, 0.78, 0.72));
    EXPECT_EQ(colors[11], Rgba::rgb(0.55, 0.18, 0.75));
    EXPECT_EQ(sheet.selectedSwatch(), -1);

    // The first, a middle and the last swatch, then the middle one again. Each differs from the
    // one before it, so every round changes the colour and must give a colour event.
    for (int i : {0, 7, 11, 7}) {
        SCOPED_TRACE(i);
        // Switched off before the trace is cleared: the pick then has to switch paint mode on
        // again, and the "paint=0" of this line stays out of the compared events.
        look.setPaintModeEnabled(false);
        trace.events.clear();
        const int impacts = haptics.softImpactCount();
        sheet.pickSwatch(i);
        const QString name = toQColor(colors[std::size_t(i)]).name();
        // The order is part of the check. The first round reads colour, "paint=1", "haptic:1/0";
        // the second number stays 0 because a swatch gives a soft haptic, not a selection.
        EXPECT_EQ(trace.events,
                  QStringList({"color=" + name, "paint=1", QStringLiteral("haptic:%1/0").arg(impacts + 1)}));
        EXPECT_TRUE(sheet.paintMode());
        EXPECT_EQ(sheet.selectedSwatch(), i);
        EXPECT_EQ(sheet.pickedColor(), colors[std::size_t(i)]);
    }
    // A colour that is none of the twelve selects none; switching paint mode off keeps the colour.
    look.restorePickedColor(Rgba::rgb(0.1, 0.2, 0.3));
    EXPECT_EQ(sheet.selectedSwatch(), -1);
    sheet.pickSwatch(3);
    // The pick above switched paint mode on, so this flip switches it off.
    sheet.flipPaint();
    EXPECT_FALSE(sheet.paintMode());
    EXPECT_EQ(sheet.selectedSwatch(), 3);
}

TEST_F(SettingsSheet, TogglesFlipThenHaptic)
{
    // Both directions are tried, so a flip that could only switch on would fail in the second
    // round.
    for (bool start : {false, true}) {
        look.setMinimalUI(start);
        look.setPaintModeEnabled(start);
        trace.events.clear();
        sheet.flipZen();
        sheet.flipPaint();
        // The value expected after the flip: "1" when the round starts switched off, "0" when it
        // starts switched on.
        const QString v = QString::number(int(!start));
        // The totals are read after both flips, so the zen haptic is the final count less one. The
        // first round ends at 2 and expects "haptic:1/0" and "haptic:2/0"; the second ends at 4
        // and expects 3 and 4.
        EXPECT_EQ(trace.events,
                  QStringList({"zen=" + v, "haptic:" + QString::number(haptics.softImpactCount() - 1) + "/0",
                               "paint=" + v, "haptic:" + QString::number(haptics.softImpactCount()) + "/0"}));
        EXPECT_EQ(sheet.minimalUI(), !start);
        EXPECT_EQ(sheet.paintMode(), !start);
    }
}

TEST_F(SettingsSheet, RoutingTilesWriteTheEngineAndSave)
{
    EXPECT_EQ(sheet.routing(), int(InputRouting::stereo12));
    // The engine's routing shows, whatever it was when the sheet was made.
    engine->processor().setInputRouting(InputRouting::left);
    sheet.appear();
    EXPECT_EQ(sheet.routing(), int(InputRouting::left));
    EXPECT_EQ(routingTileTitle(InputRouting(sheet.routing())), "INPUT 1");

    const struct {
        InputRouting routing;
        const char* title;
        const char* stored;
    } cases[] = {{InputRouting::right, "INPUT 2", "right"},
                 {InputRouting::summed, "1+2 SUMMED", "summed"},
                 {InputRouting::stereo12, "1/2 STEREO", "stereo12"},
                 {InputRouting::stereo12, "1/2 STEREO", "stereo12"}}; // the selected tile again
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(routingTileTitle(c.routing), c.title);
        // Removed in every round so that finding the key again proves this pick wrote it. Without
        // this the last case, which repeats the selected routing, would pass on the value left by
        // the round before.
        sorv::Settings::user()->remove("sorv.input.routing");
        const int ticks = haptics.selectionCount();
        sheet.pickRouting(int(c.routing));
        EXPECT_EQ(sheet.routing(), int(c.routing));
        EXPECT_EQ(engine->processor().inputRouting(), c.routing);
        EXPECT_EQ(sorv::Settings::user()->value("sorv.input.routing").toString(), c.stored);
        // Picking the tile that is already selected still ticks once.
        EXPECT_EQ(haptics.selectionCount(), ticks + 1);
    }
    // A new engine loads the stored routing; a sheet shown over it selects the same tile.
    sheet.pickRouting(int(InputRouting::right));
    SorvAudioEngine reopened(std::make_unique<StoredEnginePersistence>(),
                             std::make_unique<test::FakeAudioDevice>(device));
    // Declared after the engine it points to, so it is destroyed first.
    SessionSettingsController next;
    next.setEngine(&reopened);
    next.appear();
    EXPECT_EQ(next.routing(), int(InputRouting::right));
}

TEST_F(SettingsSheet, MonitorIsTheEnginesAndFlippingSwitchesIt)
{
    // Switched on at the engine after the sheet was set up, so the sheet has to show the engine's
    // present state. Appearing must then leave it as it is.
    engine->setIsMonitoring(true);
    EXPECT_TRUE(sheet.monitor());
    sheet.appear();
    EXPECT_TRUE(sheet.monitor());
    // Appearing writes nothing to the engine.
    EXPECT_TRUE(engine->isMonitoring());

    // Attached after the direct change above, so its count of 1 belongs to the flip alone.
    QSignalSpy observed(engine.get(), &SorvAudioEngine::isMonitoringChanged);
    sheet.flipMonitor();
    EXPECT_FALSE(sheet.monitor());
    EXPECT_FALSE(engine->isMonitoring());
    EXPECT_EQ(observed.count(), 1);
    EXPECT_EQ(haptics.softImpactCount(), 1);
    sheet.flipMonitor();
    EXPECT_TRUE(engine->isMonitoring());
}

TEST_F(SettingsSheet, RoutingAndMonitorFollowTheEngine)
{
    // No copy: the engine's routing shows before the sheet appears as well as after.
    engine->processor().setInputRouting(InputRouting::summed);
    EXPECT_EQ(sheet.routing(), int(InputRouting::summed));
    sheet.appear();
    EXPECT_EQ(sheet.routing(), int(InputRouting::summed));

    // Changes made elsewhere while it shows (a MIDI monitor action, the audio settings).
    QSignalSpy monitor(&sheet, &SessionSettingsController::monitorChanged);
    engine->setIsMonitoring(true);
    EXPECT_TRUE(sheet.monitor());
    // One change at the engine gives one signal from the sheet; a second would mean the sheet
    // reacts twice to the same change.
    EXPECT_EQ(monitor.count(), 1);
    engine->processor().setInputRouting(InputRouting::right);
    EXPECT_EQ(sheet.routing(), int(InputRouting::right));
    // Nothing of this is written back or counted as a tap.
    EXPECT_EQ(haptics.selectionCount() + haptics.softImpactCount(), 0);
    // Routing set on the processor alone is not stored. Only a pick on the sheet saves it, as the
    // routing test above checks.
    EXPECT_FALSE(sorv::Settings::user()->contains("sorv.input.routing"));
}

TEST_F(SettingsSheet, WaysOutGiveOneSoftHapticThenAsk)
{
    // The effect chain can be asked for while no effect is active: the "fx" row below must still
    // send its request.
    sheet.setFxActive(false);
    // Each request notes how many soft haptics had fired by then: the haptic comes first.
    QStringList asked;
    // Builds one handler per request. The handler keeps a reference to the list and to the haptics
    // but copies the text pointer, which is fine for the string literals passed here.
    const auto note = [&](const char* what) {
        return [&asked, &haptics = haptics, what] {
            asked << QStringLiteral("%1@%2").arg(what).arg(haptics.softImpactCount());
        };
    };
    QObject::connect(&sheet, &SessionSettingsController::openFXRequested, note("fx"));
    QObject::connect(&sheet, &SessionSettingsController::openAudioRequested, note("audio"));
    QObject::connect(&sheet, &SessionSettingsController::openExportRequested, note("export"));
    QObject::connect(&sheet, &SessionSettingsController::clearRequested, note("clear"));
    // Pairs each tap method with the one request it may send. Comparing the whole list also
    // catches a tap that sends a second request.
    const struct {
        void (SessionSettingsController::*tap)();
        const char* asked;
    } rows[] = {{&SessionSettingsController::openFXChain, "fx"},
                {&SessionSettingsController::openAudioSettings, "audio"},
                {&SessionSettingsController::openExport, "export"},
                {&SessionSettingsController::clearSketch, "clear"}};
    for (const auto& row : rows) {
        asked.clear();
        const int impacts = haptics.softImpactCount();
        (sheet.*row.tap)();
        // With no haptic so far, the first row expects "fx@1". A request sent before its haptic
        // would read "fx@0".
        EXPECT_EQ(asked, QStringList({QStringLiteral("%1@%2").arg(row.asked).arg(impacts + 1)}));
        EXPECT_EQ(haptics.softImpactCount(), impacts + 1);
    }
    EXPECT_FALSE(sheet.showDesignSystem());
    // The component catalogue is a state of the sheet and not a request to the screen. Its haptic
    // is the fifth, after one for each of the four rows.
    sheet.openComponents();
    EXPECT_TRUE(sheet.showDesignSystem());
    EXPECT_EQ(haptics.softImpactCount(), 5);
}

TEST(SettingsPanel, Size)
{
    // The panel leaves 40 of the width and 80 of the height free, up to 440 by 780. A host of 460
    // by 700 gives 420 by 620, and 480 by 860 just reaches the limit. For 30 by 50 the differences
    // are -10 and -30, which are held at 0.
    const struct {
        QSizeF host, panel;
    } cases[] = {{{460, 700}, {420, 620}}, {{1400, 1000}, {440, 780}}, {{480, 860}, {440, 780}}, {{30, 50}, {0, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(settingsPanelSize(c.host), c.panel) << c.host.width() << "x" << c.host.height();
}

// The screen's look values go through the session's look, so they are stored where it stores them
// and reach the engine and the sketch.
TEST(SettingsOverSession, VibeNormalisationAndColourGoThroughTheLook)
{
    // Declared before the sheet, which points into its session and tweaks, so that the sheet is
    // destroyed first.
    test::SessionFixture f;
    Haptics haptics;
    SessionSettingsController sheet;
    sheet.setTweaks(&f.tweaks);
    sheet.setHaptics(&haptics);
    RecordingLook& look = f.session->look();
    // Set before the sheet gets the look, so the sheet has to take up the value that is already
    // there.
    look.setNormalizeEnabled(true);
    sheet.setLook(&look);
    EXPECT_TRUE(sheet.normalize());

    sheet.pickNormalize(false);
    EXPECT_FALSE(look.normalizeEnabled());
    // One pick must arrive in three places: the look, the engine's transport and the stored
    // settings.
    EXPECT_FALSE(f.h->engine->transport().normalizePlayback());
    EXPECT_FALSE(f.defaults.value("sorv.normalizePlayback").toBool());
    EXPECT_FALSE(sheet.normalize());
    // A change made elsewhere shows at once.
    look.setNormalizeEnabled(true);
    EXPECT_TRUE(sheet.normalize());

    // This sheet was given no training store, so a vibe can be picked without one.
    sheet.pickVibe(vibeIndexOf(SorvVibe::drive));
    EXPECT_EQ(f.tweaks.vibe(), SorvVibe::drive);
    EXPECT_EQ(f.defaults.value("sorv.lastVibe").toString(), "drive");

    sheet.pickSwatch(2);
    EXPECT_EQ(look.pickedColor(), paintColors()[2]);
    EXPECT_EQ(f.appliedColor, paintColors()[2]);
    // The sketch's colour is optional and may be read here only because the pick above has set it.
    // It is kept as separate components, hence the conversion before comparing.
    const WaveformColor kept = *f.session->sketch().pickedColor;
    EXPECT_EQ(Rgba::rgb(kept.r, kept.g, kept.b), paintColors()[2]);
    // The sketch is looked up again in the store, so the colour must have been saved there and not
    // just set on the open session.
    EXPECT_EQ(f.store->find(f.session->sketch().id)->pickedColor, f.session->sketch().pickedColor);
    // The normalise and vibe picks are selections. The swatch pick gives a soft impact and is not
    // counted here.
    EXPECT_EQ(haptics.selectionCount(), 2);
}

// Zen mode and paint mode reach the screen's look; zen mode is stored, paint mode lasts for the
// visit. The sheet shows the look's values however they change.
TEST(SettingsOverSession, ZenIsStoredPaintLastsForTheVisitAndOutsideChangesShow)
{
    test::SessionFixture f;
    Haptics haptics;
    SessionSettingsController sheet;
    sheet.setTweaks(&f.tweaks);
    sheet.setHaptics(&haptics);
    sheet.setLook(&f.session->look());
    EXPECT_TRUE(sheet.minimalUI()); // on until the user turns it off
    EXPECT_FALSE(sheet.paintMode());

    // Paint mode starts switched on with a row of 0.3, so the first flip below switches it off and
    // the later one has to bring it back with the same row.
    f.session->look().setPaintMode(true, 0.3); // a tap in paint mode picked a row
    sheet.flipPaint();
    sheet.flipZen();
    EXPECT_FALSE(f.session->look().minimalUI());
    EXPECT_FALSE(f.session->look().paintModeEnabled());
    sheet.flipPaint();
    EXPECT_TRUE(f.session->look().paintModeEnabled());
    EXPECT_EQ(f.session->look().paintRecordY(), 0.3); // the toggle keeps the row
    // Compares every stored key, so neither paint mode nor its row may have been written.
    EXPECT_EQ(f.defaults.allKeys(), QStringList{"sorv.minimalUI"});
    EXPECT_FALSE(f.defaults.value("sorv.minimalUI").toBool());
    // Two paint flips and one zen flip; the change made directly on the look gives no haptic.
    EXPECT_EQ(haptics.softImpactCount(), 3);

    // From here the look is changed past the sheet, and the sheet must show each new value.
    f.session->look().setMinimalUI(true);
    EXPECT_TRUE(sheet.minimalUI());
    f.session->look().setPaintModeEnabled(false);
    EXPECT_FALSE(sheet.paintMode());
    f.session->look().restorePickedColor(paintColors()[5]);
    EXPECT_EQ(sheet.selectedSwatch(), 5);

    // The next visit: zen mode as stored, paint mode off.
    f.session->look().setMinimalUI(false);
    f.session->look().setPaintModeEnabled(true);
    f.open(test::SessionFixture::newSketch());
    // Reached through the fixture again after the open. The sheet is not asked any more, since it
    // was given the look from before.
    EXPECT_FALSE(f.session->look().minimalUI());
    EXPECT_FALSE(f.session->look().paintModeEnabled());
}

} // namespace
