// The canvas host on a session over the offline engine: taps and strip seeks (with and without a
// take), scrub gating, the loop markers and the strip's loop edges, the readout, and the state
// the canvas is handed.

#include "audio/sorv_audio_engine.h"
#include "canvas/painters/canvas_simulations.h"
#include "platform/motion/motion_manager.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "session_fixture.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace sorv::test {
namespace {

// A sketch of `seconds` on an open tape, the player holding it, and the canvas over it with its
// simulations and motion reader.
struct CanvasFixture {
    // The canvas is built last because it takes references to the session and the engine, which
    // must be in place with the sketch open.
    explicit CanvasFixture(double seconds)
    {
        SorvRecording sketch = SessionFixture::newSketch();
        sketch.sampleRate = 48000;
        sketch.channels = 2;
        // The length is counted at the sample rate set above, so 10 s make 480000 samples; the
        // tape gets the same rate and count, which keeps the sketch and its audio equally long.
        sketch.lengthSamples = std::int64_t(seconds * 48000);
        fx.open(sketch, EngineHarness::tape(48000, 300, 0.1f, sketch.lengthSamples));
        fx.session->ensurePlayerLoaded();
        canvas = std::make_unique<RecordingCanvas>(*fx.session, *fx.h->engine, fx.tweaks, sims, &motion);
    }
    SorvAudioEngine& engine() { return *fx.h->engine; }
    RecordingSession& session() { return *fx.session; }
    // Starts a take and records one second of it. A failed ASSERT here leaves only this helper,
    // not the test that called it, so the test would run on without a take.
    void startTake()
    {
        session().take().toggleRecord();
        fx.time.advance(std::chrono::milliseconds(100));
        fx.record(1.0);
        ASSERT_TRUE(session().take().isOverdubbing());
    }

    // Members are destroyed in reverse order, so the canvas goes before the motion reader, the
    // simulations and the session it refers to. Keep it declared last.
    SessionFixture fx;
    CanvasSimulationSet sims{1.0};
    MotionManager motion;
    std::unique_ptr<RecordingCanvas> canvas;
};

// The expected rates lie on two straight lines that meet at mid-height: 2 - 2y in the upper half
// (0.25 gives 1.5) and 1.5 - y in the lower (0.75 gives 0.75). Heights outside 0 to 1 take the
// rate of the nearer edge, and a height that is not a number takes the slowest, 0.5.
TEST(CanvasHost, ScrubRateFollowsTheFingersHeight)
{
    const struct {
        double y, rate;
    } cases[] = {{-0.5, 2.0},  {0.0, 2.0}, {0.25, 1.5}, {0.5, 1.0},         {0.75, 0.75},
                 {0.99, 0.51}, {1.0, 0.5}, {3.0, 0.5},  {std::nan(""), 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(scrubRateScale(c.y), c.rate) << c.y;
}

TEST(CanvasHost, TapMovesThePlayheadWithinTheSketchAndStripSeeksAreNotClamped)
{
    // A 10 s sketch on a 10 s timeline; 5 s on one of 7.5 s.
    const struct {
        double seconds;
        bool strip;
        // A fraction of the timeline, not of the sketch: 0.9 on the 7.5 s timeline of a 5 s sketch
        // is 6.75 s, which a strip seek keeps and a tap pulls back to 5 s.
        double x;
        double playhead;
        bool marker;
    } cases[] = {
        {10.0, false, 0.25, 2.5, true},
        {5.0, false, 0.9, 5.0, true}, // 6.75 s lands on the sketch's end
        {5.0, true, 0.9, 6.75, false},
        {10.0, true, 0.5, 5.0, false},
    };
    for (const auto& c : cases) {
        CanvasFixture f(c.seconds);
        if (c.strip)
            f.canvas->input()->stripSeek(c.x);
        else
            f.canvas->input()->tap(c.x, 0.5);
        EXPECT_NEAR(f.engine().transport().currentTime(), c.playhead, 1e-6) << c.x;
        EXPECT_EQ(f.session().camera().overdubPos().has_value(), c.marker) << c.x;
        // No take is running in these cases, so even the tap gives no buzz.
        EXPECT_EQ(f.fx.softImpacts, 0);
    }
}

// Both ways of moving must queue the same split, at 0.2 of 10 s, which is sample 96000. They
// differ in the buzz alone, and during a take neither leaves the marker that a tap sets otherwise.
TEST(CanvasHost, RelocationsDuringATakeQueueASplitAndOnlyTheCanvasTapBuzzes)
{
    for (bool strip : {false, true}) {
        CanvasFixture f(10.0);
        f.startTake();
        // Counted after the take has started, so that whatever starting it added is left out of
        // the comparison.
        const int impacts = f.fx.softImpacts;
        const std::size_t queued = f.session().take().pendingRelocateStarts().size();
        if (strip)
            f.canvas->input()->stripSeek(0.2);
        else
            f.canvas->input()->tap(0.2, 0.5);
        // Has to be an ASSERT: the next line reads the last entry, which an empty queue doesn't
        // have.
        ASSERT_EQ(f.session().take().pendingRelocateStarts().size(), queued + 1) << strip;
        EXPECT_EQ(f.session().take().pendingRelocateStarts().back(), std::int64_t(0.2 * 10.0 * 48000)) << strip;
        EXPECT_EQ(f.fx.marked("move-mid-take"), 1) << strip;
        EXPECT_EQ(f.fx.softImpacts, impacts + (strip ? 0 : 1)) << strip;
        EXPECT_FALSE(f.session().camera().overdubPos()) << strip;
    }
}

TEST(CanvasHost, OnlyAStripSeekLetsAPinnedCameraFollowAgain)
{
    CanvasFixture f(60.0);
    f.canvas->frameTick(1.0);
    f.canvas->input()->scroll(-0.2, 0.0);
    // The pin outlasts the gesture that set it, as the check after this shows.
    f.canvas->input()->scrollEnd();
    ASSERT_TRUE(f.session().camera().camXUser());
    f.canvas->input()->tap(0.1, 0.5);
    EXPECT_TRUE(f.session().camera().camXUser());
    EXPECT_FALSE(f.canvas->brushWaveformState().cameraFollows);
    f.canvas->input()->stripSeek(0.1);
    EXPECT_FALSE(f.session().camera().camXUser());
    EXPECT_TRUE(f.canvas->brushWaveformState().cameraFollows);
}

// Two separate conditions are told apart here: a take blocks the scrub without counting as a zoom
// gesture, while resting fingers, a pinch and a pan do both. The case with no block shows that the
// same calls do start a scrub.
TEST(CanvasHost, ScrubsStandAsideForTakesPinchesPansAndRestingFingers)
{
    enum Block { none, take, fingers, pinch, pan };
    for (Block b : {none, take, fingers, pinch, pan}) {
        CanvasFixture f(10.0);
        if (b == take)
            f.startTake();
        if (b == fingers)
            f.canvas->input()->setTwoFingers(true);
        // Neither the pinch nor the pan below is ended, so each is still under way when the scrub
        // tries to begin.
        if (b == pinch)
            f.canvas->input()->pinchZoom(2.0, 2.0, 2.0, 0.5);
        if (b == pan)
            f.canvas->input()->pan(10.0);
        f.canvas->input()->scrubStart(0.5, 0.5);
        f.canvas->input()->scrubChange(0.6, 0.5);
        EXPECT_EQ(f.engine().isScrubbing(), b == none) << b;
        EXPECT_EQ(f.canvas->zoomInteracting(), b == fingers || b == pinch || b == pan) << b;
        // Also called where no scrub began, as a lifted finger would do; it must then leave the
        // engine as it was.
        f.canvas->input()->scrubEnd();
        EXPECT_FALSE(f.engine().isScrubbing()) << b;
    }
}

TEST(CanvasHost, ASecondFingerEndsARunningScrubAndPlaybackResumes)
{
    CanvasFixture f(10.0);
    // Playing has to be on before the scrub, or the check for resumed playback would have nothing
    // to restore.
    f.engine().transport().setPlaying(true);
    f.canvas->input()->scrubStart(0.5, 0.5);
    ASSERT_TRUE(f.engine().isScrubbing());
    f.canvas->input()->setTwoFingers(true);
    EXPECT_FALSE(f.engine().isScrubbing());
    EXPECT_TRUE(f.engine().transport().isPlaying());
    // Lifting still reaches the engine, which has nothing left to end.
    f.canvas->input()->setTwoFingers(false);
    f.canvas->input()->scrubEnd();
    EXPECT_FALSE(f.engine().isScrubbing());
}

// A dragged edge stops 0.05 s short of the other: a start dragged to 9 s against an end of 6
// becomes 5.95, and an end dragged to 1 s against a start of 2 becomes 2.05. The limit at 0 wins
// over that length: with the end at 0.04 the start goes to 0, and the loop stays 0.04 s long.
TEST(CanvasHost, LoopMarkersAndStripEdgesKeepTheLoopAtLeastAFrameOfFiftyMillisecondsLong)
{
    // A 10 s sketch (T = 10 s); markers keep the loop's on/off state, strip edges switch it on.
    enum Source { startMarker, endMarker, stripStart, stripEnd };
    const struct {
        const char* what;
        bool active;
        double start, end;
        Source source;
        double x;
        bool activeAfter;
        double startAfter, endAfter;
    } cases[] = {
        {"start", true, 2, 6, startMarker, 0.3, true, 3, 6},
        {"start past end", true, 2, 6, startMarker, 0.9, true, 5.95, 6},
        {"start below 0", true, 0.02, 0.04, startMarker, 0.0, true, 0, 0.04},
        {"end past T", true, 2, 6, endMarker, 1.0, true, 2, 10},
        {"end before start", true, 2, 6, endMarker, 0.1, true, 2, 2.05},
        {"marker on a loop that is off", false, 2, 6, endMarker, 0.5, false, 2, 5},
        {"strip left edge, loop off", false, 2, 6, stripStart, 0.3, true, 3, 10},
        {"strip right edge, loop off", false, 2, 6, stripEnd, 0.7, true, 0, 7},
        {"strip end at 0", false, 2, 6, stripEnd, 0.0, true, 0, 0.05},
        {"strip start on a loop", true, 2, 6, stripStart, 0.1, true, 1, 6},
    };
    for (const auto& c : cases) {
        CanvasFixture f(10.0);
        // The bounds are set even when the loop is off, which shows what a strip edge does with
        // them: the left edge dragged to 3 s gives 3 to 10, not 3 to 6, as the other edge goes to
        // the timeline's end. On a loop that is on, the other edge stays.
        f.session().loop().setLoop(c.active, c.start, c.end);
        switch (c.source) {
        case startMarker:
            f.canvas->input()->loopStartDragged(c.x);
            break;
        case endMarker:
            f.canvas->input()->loopEndDragged(c.x);
            break;
        case stripStart:
            f.canvas->input()->stripLoopStart(c.x);
            break;
        case stripEnd:
            f.canvas->input()->stripLoopEnd(c.x);
            break;
        }
        EXPECT_EQ(f.session().loop().loopActive(), c.activeAfter) << c.what;
        EXPECT_NEAR(f.session().loop().loopStart(), c.startAfter, 1e-9) << c.what;
        EXPECT_NEAR(f.session().loop().loopEnd(), c.endAfter, 1e-9) << c.what;
        // The edit must reach the stored sketch as well as the session, also when the loop is off.
        // The ASSERT guards the access on the next line.
        ASSERT_TRUE(f.fx.stored()) << c.what;
        EXPECT_NEAR(f.fx.stored()->loopEnd, c.endAfter, 1e-9) << c.what;
    }
}

// Seconds are cut, not rounded: 65.2 and 65.9 both read 1:05, so the second move changes no text
// and sends no signal. The first frame sends none either, as its text is 0:00.
TEST(CanvasHost, ReadoutChangesOnlyWhenItsTextDoes)
{
    CanvasFixture f(120.0);
    QSignalSpy changed(f.canvas.get(), &RecordingCanvas::displayCurrentTimeStrChanged);
    f.canvas->frameTick(1.0);
    EXPECT_EQ(f.canvas->displayCurrentTimeStr(), "0:00");
    EXPECT_EQ(changed.count(), 0);
    f.engine().transport().setPlayhead(65.2);
    f.canvas->frameTick(1.04);
    f.engine().transport().setPlayhead(65.9);
    f.canvas->frameTick(1.08);
    EXPECT_EQ(f.canvas->displayCurrentTimeStr(), "1:05");
    EXPECT_EQ(changed.count(), 1);
}

TEST(CanvasHost, TheCanvasGetsTheVibesZoomTheLoopWhenOnAndTheSketchsColour)
{
    CanvasFixture f(60.0);
    f.session().loop().setLoop(false, 2.0, 6.0);
    for (SorvVibe vibe : {SorvVibe::calm, SorvVibe::meadow}) {
        f.fx.tweaks.setVibe(vibe);
        f.canvas->input()->pinchZoom(3.0, 3.0, 2.0, 0.5);
        f.canvas->input()->pinchEnd();
        // A hundred frames at 24 a second, about four seconds, let the zoom ease to its target;
        // calm's check still allows 0.01 for what remains.
        for (int i = 0; i < 100; ++i)
            f.canvas->frameTick(1.0 + i / 24.0);
        const BrushWaveformState& s = f.canvas->brushWaveformState();
        if (vibe == SorvVibe::calm)
            EXPECT_NEAR(s.zoomY, 2.0, 0.01);
        else
            EXPECT_DOUBLE_EQ(s.zoomY, s.zoomX);
        // The loop has bounds, 2 to 6 s, but is off, so the canvas is given none.
        EXPECT_FALSE(s.loopStartFrac);
        EXPECT_FALSE(s.liveExplicitY);
        EXPECT_EQ(s.baseColor, f.session().displayColor());
        EXPECT_EQ(s.style, styleOf(vibe));
        EXPECT_NE(s.wakeField, nullptr);
        EXPECT_EQ(s.totalSamples, 60 * 48000);
    }
    // On the 60 s timeline 15 s is 0.25 and 30 s is 0.5. No frame runs in between, so the state
    // must follow the loop as soon as it is read.
    f.session().loop().setLoop(true, 15.0, 30.0);
    EXPECT_DOUBLE_EQ(*f.canvas->brushWaveformState().loopStartFrac, 0.25);
    EXPECT_DOUBLE_EQ(f.canvas->regionEnd(), 0.5);
}

TEST(CanvasHost, TheMeadowsWindFollowsTheSidewaysTiltAndNoOtherVibeHasAny)
{
    CanvasFixture f(10.0);
    for (int i = 0; i < 60; ++i)
        f.motion.applyGravity(0.5, -0.8, 0.0); // tipped to the right
    // Makes sure the tilt is well away from zero; otherwise the meadow's wind could match it, and
    // the other vibe's 0 be right, without showing anything.
    ASSERT_GT(f.motion.tilt().x(), 0.4);
    f.fx.tweaks.setVibe(SorvVibe::meadow);
    EXPECT_DOUBLE_EQ(f.canvas->brushWaveformState().windBias, f.motion.tilt().x());
    f.fx.tweaks.setVibe(SorvVibe::sorv);
    EXPECT_DOUBLE_EQ(f.canvas->brushWaveformState().windBias, 0.0);
}

TEST(CanvasHost, TheScreensSimulationsAreTheOnesSteppedAndPainted)
{
    CanvasFixture f(10.0);
    f.fx.tweaks.setVibe(SorvVibe::meadow);
    // Read after the vibe is set, so that the growth checked below comes from the frames and not
    // from the switch.
    const std::uint64_t version = f.sims.particles.version;
    f.canvas->frameTick(1.0);
    f.canvas->frameTick(1.04);
    EXPECT_GT(f.sims.particles.version, version);
    const BrushWaveformState& s = f.canvas->brushWaveformState();
    // Addresses are compared, not contents: a canvas that stepped or painted a copy of the
    // simulations would fail here.
    EXPECT_EQ(s.wakeField, &f.sims.wake);
    EXPECT_EQ(s.particleField, &f.sims.particles);
    EXPECT_EQ(s.blockWall, &f.sims.wall);
}

} // namespace
} // namespace sorv::test
