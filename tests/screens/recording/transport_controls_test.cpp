// The transport buttons' looks over the take's and the engine's state, and the buttons driving a
// session on the offline engine through record, stop, play, pause and the loop, in virtual time.

#include "../../kit/manual_kit_scheduler.h"
#include "kit/haptics/haptics.h"
#include "kit/joystick_model.h"
#include "screens/recording/controls/transport_controls.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Checks the transport buttons first as a pure mapping from TransportInputs to looks, then as live
// controls. The fixture binds one TransportControls to a real session and the offline engine, so a
// press is judged by what the take, the loop and the engine's transport do. The last tests cover
// the refusals: presses before the engine is ready, and pad edits arriving after detach or after
// the session and engine are destroyed.
constexpr auto kMuted = TransportTint::muted;
constexpr auto kDim = TransportTint::dim;
constexpr auto kAccent = TransportTint::accent;
constexpr auto kSketch = TransportTint::sketch;

TEST(TransportLooks, ButtonsOverTheTakeStates)
{
    using B = TransportButtonLook;
    // Read against the row names, the first input is readiness, the fifth playing, the sixth
    // overdubbing and the seventh looping. Only the last row sets the eighth, and there a length
    // of 1800 is not enough to enable play. Tint and enabled are separate results: with playback
    // running but the engine not ready, stop keeps its muted tint while disabled.
    struct Case {
        const char* name;
        TransportInputs in;
        // return to zero, stop, loop in, let it loop, loop out, play/pause, record
        std::array<B, 7> bar;
        // Has the same tint and enabled state as the bar's play/pause in each row; the glyph
        // differs only during playback, stop.fill here against pause.fill in the bar.
        B clusterPlay;
    } cases[] = {
        {"engine not ready",
         {false, true, 3, 3, false, false, false},
         {B{"backward.end.fill", kMuted, false}, B{"stop.fill", kDim, false}, B{"arrow.down.to.line", kDim, false},
          B{"repeat", kDim, false}, B{"arrow.up.to.line", kDim, false}, B{"play.fill", kAccent, false},
          B{"", kAccent, false}},
         B{"play.fill", kAccent, false}},
        {"fresh sketch, ready",
         {true, false, 0, 0, false, false, false},
         {B{"backward.end.fill", kDim, false}, B{"stop.fill", kDim, false}, B{"arrow.down.to.line", kDim, false},
          B{"repeat", kDim, false}, B{"arrow.up.to.line", kDim, false}, B{"play.fill", kDim, false},
          B{"", kAccent, true}},
         B{"play.fill", kDim, false}},
        {"first take running",
         {true, false, 0, 0, false, true, false},
         {B{"backward.end.fill", kDim, false}, B{"stop.fill", kMuted, true}, B{"arrow.down.to.line", kMuted, true},
          B{"repeat", kMuted, true}, B{"arrow.up.to.line", kMuted, true}, B{"play.fill", kDim, false},
          B{"", kAccent, true}},
         B{"play.fill", kDim, false}},
        {"audio, idle",
         {true, true, 0, 2, false, false, false},
         {B{"backward.end.fill", kMuted, true}, B{"stop.fill", kDim, false}, B{"arrow.down.to.line", kMuted, true},
          B{"repeat", kMuted, true}, B{"arrow.up.to.line", kMuted, true}, B{"play.fill", kAccent, true},
          B{"", kAccent, true}},
         B{"play.fill", kAccent, true}},
        {"playing",
         {true, true, 2, 2, true, false, false},
         {B{"backward.end.fill", kMuted, true}, B{"stop.fill", kMuted, true}, B{"arrow.down.to.line", kMuted, true},
          B{"repeat", kMuted, true}, B{"arrow.up.to.line", kMuted, true}, B{"pause.fill", kAccent, true},
          B{"", kAccent, true}},
         B{"stop.fill", kAccent, true}},
        {"audio only in the engine, looping",
         {true, false, 2, 0, false, false, true},
         {B{"backward.end.fill", kMuted, true}, B{"stop.fill", kDim, false}, B{"arrow.down.to.line", kMuted, true},
          B{"repeat", kSketch, true}, B{"arrow.up.to.line", kMuted, true}, B{"play.fill", kAccent, true},
          B{"", kAccent, true}},
         B{"play.fill", kAccent, true}},
        {"looping but not ready: sketch colour while disabled, stop follows playback",
         {false, false, 0, 2, true, false, true},
         {B{"backward.end.fill", kMuted, false}, B{"stop.fill", kMuted, false}, B{"arrow.down.to.line", kDim, false},
          B{"repeat", kSketch, false}, B{"arrow.up.to.line", kDim, false}, B{"pause.fill", kAccent, false},
          B{"", kAccent, false}},
         B{"stop.fill", kAccent, false}},
        {"ready, the sketch's tape still arriving or unreadable: nothing plays, records or loops",
         {true, false, 0, 1800, false, false, false, false},
         {B{"backward.end.fill", kDim, false}, B{"stop.fill", kDim, false}, B{"arrow.down.to.line", kDim, false},
          B{"repeat", kDim, false}, B{"arrow.up.to.line", kDim, false}, B{"play.fill", kDim, false},
          B{"", kAccent, false}},
         B{"play.fill", kDim, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransportLooks looks = transportLooks(c.in);
        // Fields are compared one by one, so a failure names the button by index and the field
        // that is off; index 6 is record.
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(looks.bar[i].glyph, c.bar[i].glyph) << i;
            EXPECT_EQ(looks.bar[i].tint, c.bar[i].tint) << i;
            EXPECT_EQ(looks.bar[i].enabled, c.bar[i].enabled) << i;
        }
        EXPECT_EQ(looks.clusterPlay, c.clusterPlay);
        EXPECT_EQ(looks.clusterRecord.enabled, c.bar[6].enabled);
        // Only the "first take running" row overdubs, so the other rows check that the stop look
        // stays away.
        EXPECT_EQ(looks.recordShowsStop, c.in.isOverdubbing);
    }
}

// Members are destroyed in reverse order, so the controls go before the haptics, session and
// engine they were given. Keep fx declared first.
struct Transport : ::testing::Test {
    SessionFixture fx;
    Haptics haptics;
    TransportControls controls;

    void SetUp() override
    {
        controls.setHaptics(&haptics);
        controls.setSession(fx.session.get());
        controls.setEngine(fx.h->engine.get());
        // Readiness is set by hand; without it each button would be disabled and the presses in
        // the tests would do nothing.
        controls.setEngineReady(true);
    }
    // BarButton values double as indexes into looks().bar. The looks are fetched anew on each
    // call, so a check after a press sees the state it left.
    bool enabled(BarButton b) const { return controls.looks().bar[std::size_t(b)].enabled; }
    void press(BarButton b) { controls.pressBar(int(b)); }
};

// Follows one sketch from empty to playing; each step relies on the state the previous one left,
// so the order of presses matters.
TEST_F(Transport, ButtonsDriveTheSessionThroughATakeAndPlayback)
{
    EXPECT_FALSE(enabled(BarButton::playPause));
    EXPECT_TRUE(controls.recordEnabled());

    press(BarButton::record);
    ASSERT_TRUE(fx.session->take().isOverdubbing());
    EXPECT_TRUE(controls.isOverdubbing());
    // Stop and the loop buttons work during a first take although nothing is playable yet, while
    // play stays disabled.
    EXPECT_TRUE(enabled(BarButton::stop));
    EXPECT_TRUE(enabled(BarButton::letItLoop));
    fx.record(1.0);

    press(BarButton::stop);
    EXPECT_FALSE(fx.session->take().isOverdubbing());
    EXPECT_FALSE(controls.isOverdubbing());
    ASSERT_EQ(fx.session->sketch().layerSnapshots.size(), 1u);
    EXPECT_TRUE(controls.hasAudio());
    EXPECT_TRUE(enabled(BarButton::playPause));
    // A disabled stop shows that the press ended both the take and any playback, since either
    // would keep it enabled.
    EXPECT_FALSE(enabled(BarButton::stop));

    press(BarButton::playPause);
    EXPECT_TRUE(fx.h->engine->transport().isPlaying());
    EXPECT_EQ(controls.looks().bar[std::size_t(BarButton::playPause)].glyph, "pause.fill");
    EXPECT_EQ(controls.looks().clusterPlay.glyph, "stop.fill");
    // Moves playback on, so that the pause below is compared with a position read while playing.
    fx.h->run(20, 256);
    const double at = fx.h->engine->transport().currentTime();

    // The cluster's play pauses where it stands, with a soft impact of its own.
    const int impacts = haptics.softImpactCount();
    // Although the cluster shows stop.fill at this point, the tap must not rewind. Nothing is
    // rendered in between, so the time can be compared exactly.
    controls.clusterPlayTap();
    EXPECT_FALSE(fx.h->engine->transport().isPlaying());
    EXPECT_EQ(haptics.softImpactCount(), impacts + 1);
    EXPECT_DOUBLE_EQ(fx.h->engine->transport().currentTime(), at);

    // Let it loop and its colour.
    press(BarButton::letItLoop);
    EXPECT_TRUE(fx.session->loop().loopActive());
    EXPECT_EQ(controls.looks().bar[std::size_t(BarButton::letItLoop)].tint, kSketch);
    press(BarButton::letItLoop);
    EXPECT_FALSE(fx.session->loop().loopActive());

    // Back to zero, then the cluster's play starts playback.
    press(BarButton::returnToZero);
    EXPECT_DOUBLE_EQ(fx.h->engine->transport().currentTime(), 0.0);
    controls.clusterPlayTap();
    EXPECT_TRUE(fx.h->engine->transport().isPlaying());
    // Lets the save started by the finished take complete before the fixture is torn down.
    fx.settleSaves();
}

TEST_F(Transport, NothingRunsBeforeTheEngineIsReady)
{
    controls.setEngineReady(false);
    // Calls pressBar directly for each button, so the refusal has to come from the controls
    // themselves and not from a disabled button on screen.
    for (int i = 0; i < int(BarButton::count); ++i)
        controls.pressBar(i);
    controls.clusterPlayTap();
    EXPECT_FALSE(fx.session->take().isOverdubbing());
    EXPECT_FALSE(fx.h->engine->transport().isPlaying());
    EXPECT_FALSE(fx.session->loop().loopActive());
    // The pad stays usable.
    controls.padEdited(0.5f, -0.25f);
    EXPECT_FLOAT_EQ(fx.h->engine->processor().pan(), 0.5f);
    EXPECT_FLOAT_EQ(fx.h->engine->processor().distance(), -0.25f);
}

TEST_F(Transport, SketchColourIsThePickedColourWhenSet)
{
    const QColor own = controls.sketchColor();
    EXPECT_TRUE(own.isValid());
    fx.session->look().pickColor(Rgba{0.1, 0.8, 0.3, 1});
    // Both sides go through toQColor, so rounding in the conversion cannot make them differ.
    EXPECT_EQ(controls.sketchColor(), toQColor(Rgba{0.1, 0.8, 0.3, 1}));
    fx.session->look().pickColor(std::nullopt);
    // Picking nothing returns to the sketch's own colour, not to the last one picked.
    EXPECT_EQ(controls.sketchColor(), own);
}

TEST_F(Transport, PadHandOversAfterTheScreenIsGoneAreDropped)
{
    // The pad after a tap: it springs back for half a second and writes pan and distance as it
    // goes. The screen leaves in the meantime.
    ManualKitScheduler clock;
    // Declared after the clock it schedules on, so the pad is destroyed first.
    JoystickModel pad;
    pad.setScheduler(&clock);
    pad.setRingSize(80);
    pad.setThumbSize(22);
    pad.setDragRadius(110);
    // These connections stay in place after detach, so late signals still reach the controls and
    // must be dropped there.
    QObject::connect(&pad, &JoystickModel::edited, &controls, &TransportControls::padEdited);
    QObject::connect(&pad, &JoystickModel::pressChange, &controls, &TransportControls::padPressChange);
    // The engine and the pad start from the same 0.6, so any pan between 0 and 0.6 seen later
    // comes from the spring back to the centre.
    fx.h->engine->processor().setPan(0.6f);
    pad.setX(0.6f);
    pad.dragChanged(QPointF(0, 0));
    pad.dragEnded();
    ASSERT_TRUE(pad.recentring());
    // Stops 0.1 s into the half-second return, while the pad still has edits to send.
    clock.advance(0.1);
    const float during = fx.h->engine->processor().pan();
    EXPECT_LT(during, 0.6f);
    EXPECT_GT(during, 0.0f);

    controls.detach();
    // Runs well past the end of the return. An edit that still got through would take the pan on
    // towards 0 instead of leaving it at the value read before detach.
    clock.advance(1.0);
    EXPECT_FLOAT_EQ(fx.h->engine->processor().pan(), during);
    EXPECT_FALSE(controls.recordEnabled());

    // With the session and the engine destroyed, a late press or edit does nothing.
    TransportControls orphan;
    // The fixture's controls are already detached, so a second set is bound and made ready. It is
    // never detached: it has to notice by itself that its session and engine are gone.
    orphan.setSession(fx.session.get());
    orphan.setEngine(fx.h->engine.get());
    orphan.setEngineReady(true);
    fx.session.reset();
    fx.h.reset();
    orphan.padEdited(0.1f, 0.1f);
    orphan.padPressChange(true);
    orphan.clusterPlayTap();
    for (int i = 0; i < int(BarButton::count); ++i)
        orphan.pressBar(i);
    // Attachment ends with the objects' destruction, without a call to detach.
    EXPECT_FALSE(orphan.attached());
    EXPECT_FALSE(orphan.recordEnabled());
}

} // namespace
