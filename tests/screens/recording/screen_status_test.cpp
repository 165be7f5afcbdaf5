// The status stack's derivations and actions, and which sheet the screen presents when.
#include "screen_fixture.h"

#include "screens/settings/session_settings_controller.h"
#include "support/patience.h"

using namespace sorv;
using namespace sorv::test;

// engineCardFor has to pick one card out of the engine's health and five flags. A health that is
// down, retrying or waiting for a server beats all the flags; under a running or idle engine the
// flags rank unreadable, unwritable, inputGone, refused, cut, and with none set there is no card.
TEST(EngineCardTable, HealthHidesTheRestAnUnreadableTapeHidesTheLibraryAndARefusedTakeHidesACutOne)
{
    using C = EngineCard;
    const Health busy = Health::down(StartFailure::busy);
    const Health failed = Health::down(StartFailure::failed);
    const Health gone = Health::down(StartFailure::serverGone);
    const Health starved = Health::down(StartFailure::starved);
    const Health hung = Health::down(StartFailure::renderHung);
    // The flags stand in rank order, strongest first, so a row reads from left to right as the
    // order in which they win.
    struct Case {
        Health health;
        bool unreadable, unwritable, inputGone, refused, cut;
        std::optional<EngineCard> card;
    };
    // Rows with running set the weaker flags beside the expected one, so swapping two ranks fails.
    // For example, running with inputGone, refused and cut all true must give inputGone, and the
    // next row drops inputGone and must give refused.
    const Case cases[] = {
        {busy, false, false, false, false, false, C::downBusy},
        {busy, true, true, true, true, true, C::downBusy},
        {failed, false, false, false, true, false, C::downFailed},
        {gone, false, false, false, false, true, C::serverGone},
        {starved, false, false, true, true, true, C::starved},
        {hung, true, true, true, true, true, C::renderHung},
        {Health::retrying(), false, false, false, false, true, C::waiting},
        {Health::retrying(), true, true, true, true, false, C::waiting},
        {Health::waitingForServer(), true, true, true, true, true, C::waitingForServer},
        {Health::running(), true, true, true, true, true, C::unreadable},
        {Health::idle(), true, false, false, false, false, C::unreadable},
        {Health::running(), false, true, true, true, true, C::unwritable},
        {Health::idle(), false, true, false, false, false, C::unwritable},
        {Health::running(), false, false, true, true, true, C::inputGone},
        {Health::running(), false, false, false, true, true, C::refused},
        {Health::running(), false, false, false, false, true, C::cut},
        {Health::idle(), false, false, false, false, true, C::cut},
        {Health::running(), false, false, false, false, false, std::nullopt},
        {Health::idle(), false, false, false, false, false, std::nullopt},
    };
    // The five flags are passed by position and all are bool, so a change in their order would
    // still compile. The streamed text names each flag, since a failure in a loop does not
    // otherwise tell which row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(engineCardFor(c.health, {c.unreadable, c.unwritable, c.inputGone, c.refused, c.cut}), c.card)
            << c.health.text().toStdString() << " unreadable=" << c.unreadable << " unwritable=" << c.unwritable
            << " inputGone=" << c.inputGone << " refused=" << c.refused << " cut=" << c.cut;
}

TEST(EngineCardTable, EachCardHasItsWordsAndButton)
{
    // An empty button string means the card offers nothing to press, as for waiting and
    // renderHung. The cards raised by flags have OK, the other down cards RETRY.
    struct Case {
        EngineCard card;
        const char* text;
        const char* button;
        bool danger;
    };
    const Case cases[] = {
        {EngineCard::downBusy, "MIC IS BUSY \u2014 ANOTHER APP HAS THE AUDIO", "RETRY", true},
        {EngineCard::downFailed, "THE AUDIO WON'T START", "RETRY", true},
        {EngineCard::serverGone, "THE AUDIO SERVER WENT AWAY \u2014 WAITING FOR IT", "RETRY", true},
        {EngineCard::starved, "THE AUDIO SERVER IS TOO BUSY \u2014 TRYING AGAIN", "RETRY", true},
        {EngineCard::renderHung, "AN EFFECT STOPPED RESPONDING \u2014 THE AUDIO IS OFF UNTIL SORV RESTARTS", "", true},
        {EngineCard::waiting, "WAITING FOR THE MIC\u2026", "", false},
        {EngineCard::waitingForServer, "WAITING FOR AN AUDIO SERVER\u2026", "", false},
        {EngineCard::unreadable, "THE TAPE COULDN'T BE READ \u2014 NOTHING CAN BE RECORDED", "OK", true},
        {EngineCard::unwritable, "THE LIBRARY CAN'T BE SAVED \u2014 NOTHING CAN BE RECORDED", "OK", true},
        {EngineCard::inputGone, "THE INPUT YOU PICKED IS GONE \u2014 TAKES RECORD SILENCE", "OK", true},
        {EngineCard::refused, "REC DIDN'T START \u2014 NOTHING WAS RECORDED", "OK", false},
        {EngineCard::cut, "THE AUDIO CUT OUT \u2014 THE TAKE STOPS THERE", "OK", false},
    };
    for (const Case& c : cases) {
        const EngineCardFace face = engineCardFace(c.card);
        // The literals hold dashes and ellipses outside ASCII, so they are decoded as UTF-8 before
        // they are compared.
        EXPECT_EQ(face.text, QString::fromUtf8(c.text));
        EXPECT_EQ(face.button, QString::fromUtf8(c.button));
        EXPECT_EQ(face.danger, c.danger);
    }
}

// Walks one status object through its states in sequence: each block starts from what the previous
// one left, so the blocks can't be reordered freely.
TEST(StatusStack, OkPeelsTheCardsAndTheArmLineWaitsBehindThem)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
    ASSERT_TRUE(fx.waitForEngine());
    RecordingStatus& status = screen.status();
    RecordingSession& s = screen.session();
    QSignalSpy changes(&status, &RecordingStatus::changed);

    // Both take flags are raised together, so that refused covers cut and each press of the button
    // has something to uncover.
    s.take().setRecRefused(true);
    s.take().setTakeCut(true);
    status.setArmStatus(ArmStatus::arming);
    EXPECT_EQ(status.property("engineCard").toString(), "refused");
    EXPECT_FALSE(status.property("armLineShown").toBool()); // hidden, not cleared
    EXPECT_GT(changes.count(), 0);

    // A press clears only the card on top: the first takes refused away and shows cut, the second
    // takes cut away and leaves the arm line in view.
    status.pressEngineCardButton();
    EXPECT_EQ(status.property("engineCard").toString(), "cut");
    status.pressEngineCardButton();
    EXPECT_EQ(status.property("engineCard").toString(), "");
    EXPECT_TRUE(status.property("armLineShown").toBool());
    EXPECT_EQ(status.property("armLineText").toString(), QString::fromUtf8("ARMING\u2026"));
    // One soft impact for each of the two presses; setting the flags and the arm status adds none.
    EXPECT_EQ(fx.softImpacts, 2);

    // The engine reaching running leaves "arming" alone but clears "micBusy".
    status.setArmStatus(ArmStatus::micBusy);
    EXPECT_EQ(status.property("armLineText").toString(), QString::fromUtf8("MIC BUSY \u2014 HIT \u25CF TO TRY AGAIN"));
    screen.engine().shutdown();
    // Waiting until the engine has really stopped makes the start below a new change to running,
    // which is what has to clear the line.
    ASSERT_TRUE(waitUntil([&] { return !screen.engine().engineRunning(); }, kPatienceMs));
    screen.engine().start();
    ASSERT_TRUE(fx.waitForEngine());
    // This is waited for, not asserted at once, because the status may be cleared a little after
    // the engine reports that it runs.
    ASSERT_TRUE(waitUntil([&] { return !status.armStatus(); }, kPatienceMs));

    // A take starting clears the line and both take cards.
    status.setArmStatus(ArmStatus::arming);
    s.take().setTakeCut(true);
    s.take().toggleRecord();
    EXPECT_FALSE(status.armStatus());
    EXPECT_EQ(status.property("engineCard").toString(), "");
    // The second toggle ends the take, and its save is then left to settle before the fixture is
    // destroyed.
    s.take().toggleRecord();
    fx.settleSaves();
}

// A retry is tried twice, first during a take, where it must do nothing, then after it, where it
// must hand the tape on screen to the saver.
TEST(StatusStack, RetryingASaveUsesTheTapeOnScreenAndNothingDuringATake)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_TRUE(fx.waitForEngine());
    const auto onScreen = EngineHarness::tape(48000, 10, 0.2f, 48000);
    screen.session().setTape(onScreen);
    // The sketch's length is set by hand to match the 48000 frames of the tape put in place above.
    screen.session().workingCopy().lengthSamples = 48000;

    screen.session().take().toggleRecord();
    screen.status().retryUnsavedTake(sketch.id);
    EXPECT_EQ(fx.softImpacts, 1); // the record button's only
    screen.session().take().toggleRecord();
    fx.settleSaves();

    // Starting and stopping the take gave impacts of their own, so the count begins again and the
    // 1 below can only come from the retry.
    fx.softImpacts = 0;
    screen.status().retryUnsavedTake(sketch.id);
    EXPECT_EQ(fx.softImpacts, 1);
    // The saver must hold the very tape the session shows, not an equal copy. This is checked
    // before the wait below lets the save finish.
    EXPECT_EQ(fx.store->takeSaver().unsavedTape(sketch.id), onScreen);
    ASSERT_TRUE(fx.store->takeSaver().waitForSaves(60000));
    // The stored length is compared with the tape's own end and not with 48000, as the take in
    // between may have moved that end.
    EXPECT_EQ(fx.store->find(sketch.id)->lengthSamples, onScreen->writeEnd());
}

TEST(Presentation, OneSheetAtATimeAndEachDismissalRunsItsHandler)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    QSignalSpy dismissed(&screen.sheets(), &SheetPresenter::dismissed);
    screen.sheets().present("effects");
    EXPECT_EQ(screen.sheets().presentedSheet(), "effects");
    // Presenting over an open sheet dismisses that one first, which is why two dismissals are
    // counted below after a single call to dismiss.
    screen.sheets().present("signIn"); // the effect chain goes, and is saved as on any dismissal
    EXPECT_EQ(fx.persistence->chainSaves, 1);
    EXPECT_EQ(screen.sheets().presentedSheet(), "signIn");
    screen.sheets().dismiss();
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    ASSERT_EQ(dismissed.count(), 2);
    EXPECT_EQ(dismissed[0][0].value<SheetPresenter::Sheet>(), SheetPresenter::Sheet::effects);
    EXPECT_EQ(dismissed[1][0].value<SheetPresenter::Sheet>(), SheetPresenter::Sheet::signIn);
    // With no sheet up, dismiss must be silent: a further signal would run a handler for a sheet
    // that has already gone.
    screen.sheets().dismiss();
    EXPECT_EQ(dismissed.count(), 2);
}

TEST(Presentation, SessionSettingsAreASheetOnlyInACompactWidth)
{
    struct Case {
        double width;
        const char* sheet;
        bool panel;
    };
    // The widths sit on both sides of the limit: 599 still gives a sheet, 600 already gives the
    // panel. As a panel the settings are not a presented sheet, so the sheet's name is then empty.
    for (const Case& c : {Case{599, "settings", false}, Case{600, "", true}, Case{1180, "", true}}) {
        ScreenFixture fx;
        RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
        screen.sheets().setWidth(c.width);
        screen.sheets().present("settings");
        EXPECT_EQ(screen.sheets().presentedSheet(), c.sheet) << c.width;
        EXPECT_EQ(screen.sheets().sessionSettingsPanel(), c.panel) << c.width;
        // The settings' close button closes them in either form.
        screen.sheets().dismiss();
        EXPECT_FALSE(screen.sheets().sessionSettingsShown()) << c.width;
    }
}

// The settings' controller is the screen's for the whole visit: it edits the screen's engine and
// look, and each showing starts afresh (help texts closed, no catalogue, the effects' badge as the
// chain is then).
TEST(Presentation, TheSettingsControllerIsTheScreensAndStartsAfreshEachShowing)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    SessionSettingsController* settings = screen.settingsController();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->engine(), &screen.engine());
    EXPECT_EQ(settings->look(), &screen.session().look());
    // The second round is the real test: it begins with the help text and the components that the
    // first round left open, so a controller that didn't reset itself in appear would fail there.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        settings->setFxActive(true); // a stale badge: no effect slot works on this engine
        screen.sheets().present("settings");
        settings->appear(); // what the view does once it is built
        EXPECT_FALSE(settings->fxActive());
        EXPECT_TRUE(settings->openInfo().isEmpty());
        EXPECT_FALSE(settings->showDesignSystem());
        settings->toggleInfo("VIEW");
        settings->openComponents();
        screen.sheets().dismiss();
    }
    EXPECT_EQ(screen.settingsController(), settings);
}

// FX CHAIN, AUDIO SETTINGS and CLEAR SKETCH close the settings at once, as a sheet or as the panel,
// and show what they ask for once the settings have gone; never both at the same time.
TEST(Presentation, TheSettingsWaysOutCloseThemThenShowTheNextSurface)
{
    // 420 shows the settings as a sheet and 900 as the panel, so each way out is tried from both
    // forms.
    for (const double width : {420.0, 900.0}) {
        for (const QString way : {"effects", "audioSettings", "clear"}) {
            SCOPED_TRACE(way.toStdString() + " at " + std::to_string(int(width)));
            ScreenFixture fx;
            RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
            screen.sheets().setWidth(width);
            screen.sheets().present("settings");
            ASSERT_TRUE(screen.sheets().sessionSettingsShown());
            // Clearing is confirmed through a flag of the session and not through a sheet, so the
            // two kinds of surface need different checks.
            const auto shown = [&] {
                return way == "clear" ? screen.session().clearing().confirmClear()
                                      : screen.sheets().presentedSheet() == way;
            };
            if (way == "clear")
                screen.confirmClearAfterHandOff();
            else
                screen.sheets().presentAfterHandOff(way);
            EXPECT_FALSE(screen.sheets().sessionSettingsShown());
            EXPECT_EQ(screen.sheets().presentedSheet(), "");
            // The fixture's clock is moved by hand, which lets the test pin the exact moment:
            // nothing one millisecond before kHandOff, the next surface at kHandOff itself.
            fx.time.advance(SheetPresenter::kHandOff - std::chrono::milliseconds(1));
            EXPECT_FALSE(shown());
            fx.time.advance(std::chrono::milliseconds(1));
            EXPECT_TRUE(shown());
            EXPECT_FALSE(screen.sheets().sessionSettingsShown());
        }
    }
}

TEST(Presentation, AHandOffPresentsTheNextSheetOnlyOnceTheFirstHasGone)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    screen.sheets().present("signIn");
    screen.sheets().presentAfterHandOff("compose");
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    fx.time.advance(SheetPresenter::kHandOff - std::chrono::milliseconds(1));
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    fx.time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(screen.sheets().presentedSheet(), "compose");

    // Leaving the screen must cancel what is still waiting. A sheet and the clear confirmation are
    // both pending when exitCommit runs, and neither may turn up when time moves on.
    screen.sheets().dismiss();
    screen.sheets().presentAfterHandOff("shareTargets");
    screen.confirmClearAfterHandOff();
    screen.exitCommit();
    fx.time.advance(std::chrono::seconds(1));
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    EXPECT_FALSE(screen.session().clearing().confirmClear());
}
