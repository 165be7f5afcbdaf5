// The screen's pure mappings, its loop, vibe and MIDI actions, the transport keys and clearing.
#include "session_fixture.h"

#include "look/palette.h"
#include "session/playback_gain.h"
#include "session/take_strokes.h"
#include "session/timeline_mapping.h"
#include "store/model/sorv_tape.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <limits>

using namespace sorv;
using namespace sorv::test;

namespace {

// Each amplitude becomes one stroke. The rate is fixed at 48000, while start and length are in
// frames, so tests can place a layer exactly on the timeline.
WaveformLayer layerOf(std::int64_t start, std::int64_t length, std::vector<float> amplitudes)
{
    WaveformLayer l;
    l.startSample = start;
    l.lengthSamples = length;
    l.sampleRate = 48000;
    std::vector<WaveformStroke> strokes;
    for (float a : amplitudes)
        strokes.push_back({a});
    l.strokes = std::move(strokes);
    return l;
}

// A sketch with `seconds` of audio on an open tape, the player holding it.
std::unique_ptr<SessionFixture> withAudio(double seconds)
{
    // Held by pointer because the session's callbacks point back into the fixture, which therefore
    // must not move when it is handed to the test.
    auto owned = std::make_unique<SessionFixture>();
    SessionFixture& fx = *owned;
    SorvRecording sketch = SessionFixture::newSketch();
    sketch.sampleRate = 48000;
    sketch.channels = 2;
    sketch.lengthSamples = std::int64_t(seconds * 48000);
    // The sketch is copied rather than moved, since the other argument still reads its length.
    // Sketch and tape get the same number of frames: 4 seconds gives 192000 for both.
    fx.open(sketch, EngineHarness::tape(48000, 300, 0.1f, sketch.lengthSamples));
    fx.session->ensurePlayerLoaded();
    return owned;
}

} // namespace

// Checks both mappings over the same inputs: the number of frames the timeline spans, and the
// cursor as a fraction of that span. The span is at least 7.5 s, which is 360000 frames at 48000.
TEST(Timeline, LengthAndCursorFollowTheSketchTheTakeAndTheLoop)
{
    const QList<float> levels = {0.5f};
    struct Case {
        const char* what;
        TimelineInputs in;
        std::int64_t frames;
        std::optional<double> cursor;
    };
    // Starts each case from default inputs and applies only what the case changes. The inputs keep
    // a pointer to `levels`, so that list has to outlive the table.
    const auto in = [&](auto change) {
        TimelineInputs t;
        t.levels = &levels;
        change(t);
        return t;
    };
    // The looped take shows the folding: 48000 + 60000 is frame 108000, which is 60000 past the
    // loop's start. One loop length of 48000 comes off, leaving 12000, so the cursor stands at
    // 60000. The take past the end reaches 384000, and a further second of 48000 gives the span of
    // 432000. At a zero rate 7.5 s of 1 Hz is cut down to 7 frames.
    const Case cases[] = {
        {"empty sketch", in([](TimelineInputs&) {}), 360000, std::nullopt},
        {"sketch longer than 7.5 s", in([](TimelineInputs& t) { t.lengthSamples = 480000; }), 480000, std::nullopt},
        {"playing", in([](TimelineInputs& t) {
             t.duration = 2;
             t.currentTime = 1.5;
         }),
         360000, 72000.0 / 360000},
        {"arming", in([](TimelineInputs& t) {
             t.isOverdubbing = true;
             t.liveStartSample = 96000;
         }),
         360000, 96000.0 / 360000},
        {"take past the end keeps a second ahead", in([](TimelineInputs& t) {
             t.isOverdubbing = t.isRecording = true;
             t.liveStartSample = 336000;
             t.elapsedSamples = 48000;
         }),
         432000, 384000.0 / 432000},
        {"looped take folds into the loop", in([](TimelineInputs& t) {
             t.isOverdubbing = t.isRecording = t.recordLoopActive = true;
             t.liveStartSample = 48000;
             t.elapsedSamples = 60000;
             t.loopStartSample = 48000;
             t.loopEndSample = 96000;
         }),
         360000, 60000.0 / 360000},
        {"take before the loop is not folded", in([](TimelineInputs& t) {
             t.isOverdubbing = t.isRecording = t.recordLoopActive = true;
             t.liveStartSample = 0;
             t.elapsedSamples = 24000;
             t.loopStartSample = 48000;
             t.loopEndSample = 96000;
         }),
         360000, 24000.0 / 360000},
        {"zero rate counts as 1 Hz", in([](TimelineInputs& t) { t.sampleRate = 0; }), 7, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timelineFrames(c.in), c.frames) << c.what;
        const auto cursor = cursorFraction(c.in);
        // Stops the test on a mismatch, so the comparison below never reads an expected cursor
        // that the case does not have.
        ASSERT_EQ(cursor.has_value(), c.cursor.has_value()) << c.what;
        if (cursor) {
            EXPECT_NEAR(*cursor, *c.cursor, 1e-12) << c.what;
        }
    }
}

// Ten columns over the shortest span of 360000 frames are 36000 frames wide each. A layer's first
// stroke falls on its start and its last on its end, and a column keeps the highest amplitude that
// lands in it.
TEST(Timeline, ColumnPeaksSpreadEachLayerFromItsStartToItsEnd)
{
    // The first layer's strokes fall at frames 0, 18000 and 36000, so 0.2 and 0.4 share column 0,
    // which keeps 0.4, and 0.6 opens column 1. The last layer starts in column 9 and would end at
    // 424000, beyond the span; its 0.7 is held in column 9 and beats the 0.3.
    const std::vector<WaveformLayer> layers = {
        layerOf(0, 36000, {0.2f, 0.4f, 0.6f}), // columns 0, 0 and 1 of 10 over 360000 frames
        layerOf(180000, 1, {0.9f}), // one stroke: its start column
        layerOf(324000, 100000, {0.3f, 0.7f}), // runs past the end: squeezed into the last column
    };
    TimelineInputs in;
    in.layers = &layers;
    const std::vector<float> expected = {0.4f, 0.6f, 0, 0, 0, 0.9f, 0, 0, 0, 0.7f};
    EXPECT_EQ(columnPeaks(in, 10, std::nullopt), expected);
    EXPECT_TRUE(columnPeaks(in, 0, std::nullopt).empty());
    // The live layer is stamped last.
    const auto withLive = columnPeaks(in, 10, layerOf(72000, 36000, {1.0f, 1.0f}));
    // The live layer starts at 72000 and ends at 108000, so its two strokes land in columns 2 and
    // 3, which the stored layers leave at zero.
    EXPECT_EQ(withLive[2], 1.0f);
    EXPECT_EQ(withLive[3], 1.0f);
}

// The running take's strokes are shared while the engine's levels stay the same, and made again
// as the levels change in any way, each time equal to strokes made afresh.
TEST(Timeline, TheRunningTakeIsMadeAgainOnlyWhenItsLevelsChange)
{
    // NaN is not equal even to itself, so a check by float equality alone would see a change on
    // each call and give the unchanged levels a new stamp.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QList<float> levels = {0.1f, 0.5f, nan, 0.25f};
    TimelineInputs in;
    in.isRecording = true;
    in.levels = &levels;
    in.elapsedSamples = 1024;
    LiveTakeStrokes kept;
    // The first lambda passes the kept strokes and the second does not, so the second makes its
    // strokes from scratch and serves as the reference. Both read `in`, which points at `levels`,
    // and so see each change made below.
    const auto keptLayer = [&] { return liveTakeLayer(in, Date{}, &kept); };
    const auto fresh = [&] { return liveTakeLayer(in, Date{}); };
    const std::uint64_t first = keptLayer()->strokes.stamp();
    EXPECT_EQ(keptLayer()->strokes.stamp(), first);
    EXPECT_EQ(keptLayer()->strokes, fresh()->strokes);

    struct Change {
        const char* what;
        void (*apply)(QList<float>&);
    };
    // The changes build on one another. Two of them leave the length as it was, the level changed
    // in place and the refill with two values, so comparing lengths would miss them. The elapsed
    // samples stay at 1024 throughout, so only the levels can give the change away.
    const Change changes[] = {
        {"a block appended", [](QList<float>& l) { l.append(0.75f); }},
        {"a level changed in place (pooled)", [](QList<float>& l) { l[1] = 0.9f; }},
        {"halved by pooling", [](QList<float>& l) { l.resize(2); }},
        {"cleared and refilled as long", [](QList<float>& l) { l = {0.3f, 0.3f}; }},
    };
    std::uint64_t before = first;
    for (const Change& c : changes) {
        c.apply(levels);
        const std::optional<WaveformLayer> layer = keptLayer();
        ASSERT_TRUE(layer) << c.what;
        EXPECT_NE(layer->strokes.stamp(), before) << c.what;
        EXPECT_EQ(layer->strokes, fresh()->strokes) << c.what;
        // A second call with the same levels has to return the stamp just made, which shows that
        // the kept strokes were replaced and not merely bypassed.
        EXPECT_EQ(keptLayer()->strokes.stamp(), layer->strokes.stamp()) << c.what;
        before = layer->strokes.stamp();
    }
}

TEST(Timeline, InkBandsTakeLanesAndColoursByLayerIndex)
{
    // Lanes step out from the centre by 0.15, odd indices to the smaller y and even ones to the
    // larger. The third pair would reach 0.05 and 0.95 but is held at 0.08 and 0.92, and later
    // layers share those two lanes.
    const double lanes[] = {0.5, 0.35, 0.65, 0.2, 0.8, 0.08, 0.92, 0.08, 0.92};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(inkLaneY(i), lanes[i], 1e-12) << i;

    std::vector<WaveformLayer> layers;
    for (int i = 0; i < 7; ++i)
        layers.push_back(layerOf(i * 1000, 1000, {1.0f}));
    // An explicit colour wins over the palette for its own layer only. The layers after it still
    // take their colour by index, as if it had used its turn.
    layers[2].explicitColor = WaveformColor{0.1, 0.2, 0.3};
    TimelineInputs in;
    in.layers = &layers;
    const Rgba first = Rgba::rgb(0.9, 0.9, 0.9);
    const Rgba picked = Rgba::rgb(0.0, 1.0, 0.0);
    // With seven stored layers the live one gets index 7. The picked colour goes to that band
    // alone and leaves the stored bands as they are.
    const auto bands = inkBands(in, {first, picked}, layerOf(7000, 1000, {1.0f}));
    ASSERT_EQ(bands.size(), 8u);
    const auto& overdub = overdubPalette();
    EXPECT_EQ(bands[0].color, first);
    EXPECT_EQ(bands[1].color, overdub[0]);
    EXPECT_EQ(bands[2].color, Rgba::rgb(0.1, 0.2, 0.3));
    EXPECT_EQ(bands[6].color, overdub[0]); // the sixth overdub colour cycles back
    EXPECT_EQ(bands[7].color, picked);
    EXPECT_TRUE(bands[7].live);
    EXPECT_FALSE(bands[6].live);
    // Without a picked colour the live band follows the same cycle as the others: index 7 is the
    // seventh overdub, and with five colours (7 - 1) mod 5 is 1.
    EXPECT_EQ(inkBands(in, {first, std::nullopt}, layerOf(7000, 1000, {1.0f}))[7].color, overdub[1]);
}

TEST(TakeMeasures, NormalisationGainAndFallbackStrokes)
{
    struct Case {
        float peak;
        bool enabled;
        float gain;
    };
    // The gain brings the peak to 0.95: 0.95 / 0.5 is 1.9, and a peak of 1.9 is turned down to
    // half. A peak of 0.01 would need 95 and is held at 16, while 0.001 and silence count as too
    // quiet to raise and stay at 1.
    for (const Case& c : {Case{0.5f, true, 1.9f}, Case{0.001f, true, 1.0f}, Case{0.0f, true, 1.0f},
                          Case{0.01f, true, 16.0f}, Case{0.5f, false, 1.0f}, Case{1.9f, true, 0.5f}})
        EXPECT_FLOAT_EQ(normalizationGain(c.peak, c.enabled), c.gain) << c.peak << " " << c.enabled;

    // Eighteen strokes for each second, but no fewer than eight, so a take of no length still has
    // something to draw. The last case is 3.5 s at 44100, and 3.5 times 18 is 63.
    EXPECT_EQ(fallbackStrokeCount(0, 48000), 8);
    EXPECT_EQ(fallbackStrokeCount(48000, 48000), 18);
    EXPECT_EQ(fallbackStrokeCount(3 * 44100 + 22050, 44100), 63);

    // Strokes summarise only the segment asked for.
    auto tape = EngineHarness::tape(48000, 1, 0.0f, 0);
    // The first half is louder on purpose: if the segment's strokes looked outside their range,
    // the peak would come out as 0.8 and not 0.2.
    for (std::int64_t f = 0; f < 4800; ++f)
        tape->buffer()[2 * f] = f < 2400 ? 0.8f : 0.2f;
    // Samples were written straight into the buffer, so the end of the written part has to be
    // moved by hand.
    tape->setWriteEnd(4800);
    const auto [strokes, peak] = segmentStrokes(*tape, 2400, 4800, 8);
    ASSERT_EQ(strokes.size(), 8u);
    EXPECT_FLOAT_EQ(peak, 0.2f);
    // Amplitudes are relative to the segment's own peak, 0.2 / 0.2, and not to the tape's, which
    // would give 0.25.
    for (const auto& s : strokes)
        EXPECT_FLOAT_EQ(s.amplitude, 1.0f);
    EXPECT_FLOAT_EQ(tape->peak(), 0.8f);
}

// Each case sets a region with the loop off, places the playhead, then runs one action. The engine
// and the stored sketch must agree with the session afterwards, so a change that updates only one
// of them fails here.
TEST(LoopActions, ToggleInAndOutKeepTheLoopSensible)
{
    struct Case {
        const char* what;
        double sketchSeconds;
        double playhead;
        std::pair<double, double> before; // loop region, off
        void (SessionLoop::*action)();
        bool active;
        double start, end;
    };
    // Loop in at 2.95 with the out point at 3 leaves only 0.05 s, so the end moves out to the
    // sketch's end at 4. At the very end of the sketch there is no room left either, and the end
    // becomes 4 + 0.5. Loop out at 0 would make an empty region, so the end is kept 0.1 s after
    // the start.
    const Case cases[] = {
        {"toggle keeps a region that fits", 4, 0, {1, 2}, &SessionLoop::toggleLetItLoop, true, 1, 2},
        {"toggle replaces one past the end", 4, 0, {1, 5}, &SessionLoop::toggleLetItLoop, true, 0, 4},
        {"loop in at the very end", 4, 4, {0, 0}, &SessionLoop::setLoopIn, true, 4, 4.5},
        {"loop in before the out point", 4, 1, {0, 3}, &SessionLoop::setLoopIn, true, 1, 3},
        {"loop in just before the out point", 4, 2.95, {0, 3}, &SessionLoop::setLoopIn, true, 2.95, 4},
        {"loop out at the start", 4, 0, {0, 0}, &SessionLoop::setLoopOut, true, 0, 0.1},
        {"loop out after the in point", 4, 3, {1, 2}, &SessionLoop::setLoopOut, true, 1, 3},
    };
    for (const Case& c : cases) {
        auto owned = withAudio(c.sketchSeconds);
        SessionFixture& fx = *owned;
        RecordingSession& s = *fx.session;
        // Preparing the region this way fires no haptic, which is why the count checked below is
        // exactly one, from the action itself.
        s.loop().setLoop(false, c.before.first, c.before.second);
        fx.h->engine->transport().setPlayhead(c.playhead);
        (s.loop().*c.action)();
        EXPECT_EQ(s.loop().loopActive(), c.active) << c.what;
        EXPECT_DOUBLE_EQ(s.loop().loopStart(), c.start) << c.what;
        EXPECT_DOUBLE_EQ(s.loop().loopEnd(), c.end) << c.what;
        EXPECT_EQ(fx.h->engine->loopActive(), c.active) << c.what;
        ASSERT_TRUE(fx.stored()) << c.what;
        EXPECT_EQ(fx.stored()->loopActive, c.active) << c.what;
        EXPECT_DOUBLE_EQ(fx.stored()->loopEnd, c.end) << c.what;
        EXPECT_EQ(fx.softImpacts, 1) << c.what;
    }

    // On an empty sketch the toggle only ticks the training step and the haptic.
    SessionFixture empty;
    empty.session->loop().toggleLetItLoop();
    EXPECT_FALSE(empty.session->loop().loopActive());
    EXPECT_EQ(empty.marked("let-it-loop"), 1);
    EXPECT_EQ(empty.softImpacts, 1);
}

// The toggle is pressed while the take runs, so it has to end the take, keep it as a layer, set
// the region and start playback in one go.
TEST(LoopActions, LetItLoopDuringATakeLoopsOverTheTakeFromTheStart)
{
    auto owned = withAudio(1);
    SessionFixture& fx = *owned;
    RecordingSession& s = *fx.session;
    s.take().toggleRecord();
    fx.record(2.0);
    s.loop().toggleLetItLoop();
    EXPECT_FALSE(s.take().isOverdubbing());
    EXPECT_TRUE(s.loop().loopActive());
    EXPECT_DOUBLE_EQ(s.loop().loopStart(), 0);
    // The take ran 2 s over a 1 s sketch, so the loop's end comes from the new length and not from
    // the length before the take.
    EXPECT_NEAR(s.loop().loopEnd(), 2.0, 0.01);
    EXPECT_TRUE(fx.h->engine->transport().isPlaying());
    // No block is rendered after the toggle, so the position is still exactly where playback was
    // started.
    EXPECT_EQ(fx.h->engine->playPosition(), 0);
    EXPECT_TRUE(fx.h->engine->loopActive());
    EXPECT_EQ(fx.marked("first-note"), 0);
    EXPECT_EQ(fx.marked("let-it-loop"), 1);
    ASSERT_TRUE(fx.stored());
    EXPECT_TRUE(fx.stored()->loopActive);
    EXPECT_EQ(s.sketch().layerSnapshots.size(), 1u);
}

TEST(Vibe, StepsThroughTheVisibleVibes)
{
    struct Case {
        bool experimental;
        SorvVibe current;
        int step;
        SorvVibe next;
    };
    // Five vibes are visible without experimental mode, from calm to drive, and stepping wraps at
    // both ends: one back from calm is drive. Experimental mode adds strata and wall after drive,
    // so the step after drive no longer wraps and the one after wall does.
    for (const Case& c :
         {Case{false, SorvVibe::calm, 1, SorvVibe::waterfall}, Case{false, SorvVibe::calm, -1, SorvVibe::drive},
          Case{false, SorvVibe::wall, 1, SorvVibe::waterfall}, // hidden: counted from the first
          Case{true, SorvVibe::drive, 1, SorvVibe::strata}, Case{true, SorvVibe::wall, 1, SorvVibe::calm}}) {
        SessionFixture fx;
        fx.tweaks.setExperimentalMode(c.experimental);
        fx.tweaks.setVibe(c.current);
        fx.session->midi().stepVibe(c.step);
        EXPECT_EQ(fx.tweaks.vibe(), c.next) << rawValue(c.current) << " " << c.step;
        EXPECT_EQ(fx.marked("change-vibe"), 1);
        EXPECT_EQ(fx.selections, 1);
    }
    // The binding's setter also remembers the vibe for the next empty sketch.
    SessionFixture fx;
    fx.session->look().setVibe(SorvVibe::meadow);
    EXPECT_EQ(fx.tweaks.vibe(), SorvVibe::meadow);
    EXPECT_EQ(fx.session->look().lastVibeRaw(), "meadow");
    EXPECT_EQ(fx.defaults.value("sorv.lastVibe").toString(), "meadow");
}

// A fresh fixture for each action, with the playhead at 1 s of a 3 s sketch. That makes the
// results distinct: loop with no region takes the whole 3 s, loop in starts at 1, and loop out
// ends at 1.
TEST(Midi, EveryActionMarksMidiHandsAndRunsItsCommand)
{
    struct Case {
        SorvMIDIAction action;
        std::function<bool(SessionFixture&)> happened;
    };
    // The two pad actions carry no value when they arrive as a plain action, so pan and distance
    // are expected to stay at 0.
    const Case cases[] = {
        {SorvMIDIAction::record, [](SessionFixture& f) { return f.session->take().isOverdubbing(); }},
        {SorvMIDIAction::play, [](SessionFixture& f) { return f.h->engine->transport().isPlaying(); }},
        {SorvMIDIAction::rewind, [](SessionFixture& f) { return f.h->engine->transport().currentTime() == 0.0; }},
        {SorvMIDIAction::loop,
         [](SessionFixture& f) { return f.session->loop().loopActive() && f.session->loop().loopEnd() == 3.0; }},
        {SorvMIDIAction::loopIn, [](SessionFixture& f) { return f.session->loop().loopStart() == 1.0; }},
        {SorvMIDIAction::loopOut,
         [](SessionFixture& f) { return f.session->loop().loopActive() && f.session->loop().loopEnd() == 1.0; }},
        {SorvMIDIAction::vibeNext, [](SessionFixture& f) { return f.tweaks.vibe() == SorvVibe::waterfall; }},
        {SorvMIDIAction::vibePrev, [](SessionFixture& f) { return f.tweaks.vibe() == SorvVibe::drive; }},
        {SorvMIDIAction::monitor, [](SessionFixture& f) { return f.h->engine->isMonitoring(); }},
        {SorvMIDIAction::xyX, [](SessionFixture& f) { return f.h->engine->processor().pan() == 0.0f; }},
        {SorvMIDIAction::xyY, [](SessionFixture& f) { return f.h->engine->processor().distance() == 0.0f; }},
    };
    for (const Case& c : cases) {
        auto owned = withAudio(3);
        SessionFixture& fx = *owned;
        // The vibe steps go through the visible vibes, which the stored experimental mode sets.
        fx.tweaks.setExperimentalMode(false);
        // Both steps are counted from calm, so the vibe is set here and not left to whatever the
        // tweaks start with.
        fx.tweaks.setVibe(SorvVibe::calm);
        fx.h->engine->transport().setPlayhead(1.0);
        fx.session->midi().handleAction(c.action);
        EXPECT_TRUE(c.happened(fx)) << rawValue(c.action).toStdString();
        EXPECT_EQ(fx.marked("midi-hands"), 1) << rawValue(c.action).toStdString();
    }
}

TEST(Midi, ContinuousValuesAndProgramChanges)
{
    struct Continuous {
        SorvMIDIAction action;
        float value;
        float pan, distance;
    };
    // Pan maps 0..1 onto -1..1, so the controller's middle step of 64 gives 2 * 64 / 127 - 1,
    // about 0.00787, and not an exact centre. Distance takes the value as it is. Record is not a
    // continuous action, so a value sent to it must not start a take.
    for (const Continuous& c :
         {Continuous{SorvMIDIAction::xyX, 0.0f, -1.0f, 0.0f},
          Continuous{SorvMIDIAction::xyX, 64.0f / 127, 0.00787f, 0.0f},
          Continuous{SorvMIDIAction::xyY, 1.0f, 0.0f, 1.0f}, Continuous{SorvMIDIAction::record, 1.0f, 0.0f, 0.0f}}) {
        SessionFixture fx;
        fx.session->midi().handleContinuous(c.action, c.value);
        EXPECT_NEAR(fx.h->engine->processor().pan(), c.pan, 1e-4) << rawValue(c.action).toStdString();
        EXPECT_NEAR(fx.h->engine->processor().distance(), c.distance, 1e-4);
        EXPECT_FALSE(fx.session->take().isOverdubbing());
    }

    struct Program {
        bool experimental;
        int program;
        SorvVibe vibe; // from calm
        bool marked;
    };
    // The program number is an index into the visible vibes, so 6 reaches wall only in
    // experimental mode, and 4 is the last one otherwise. Numbers outside the list are ignored.
    // Program 0 names the vibe already chosen, which changes nothing and so earns no training
    // mark.
    for (const Program& c : {Program{true, 6, SorvVibe::wall, true}, Program{false, 6, SorvVibe::calm, false},
                             Program{false, 5, SorvVibe::calm, false}, Program{false, 4, SorvVibe::drive, true},
                             Program{false, 0, SorvVibe::calm, false}, Program{true, -1, SorvVibe::calm, false}}) {
        SessionFixture fx;
        fx.tweaks.setExperimentalMode(c.experimental);
        fx.tweaks.setVibe(SorvVibe::calm);
        fx.session->midi().handleProgram(c.program);
        EXPECT_EQ(fx.tweaks.vibe(), c.vibe) << c.experimental << " " << c.program;
        EXPECT_EQ(fx.marked("change-vibe"), c.marked ? 1 : 0) << c.experimental << " " << c.program;
    }
}

TEST(Transport, SpaceEndsATakeButNeverStartsOne)
{
    auto owned = withAudio(2);
    SessionFixture& fx = *owned;
    RecordingSession& s = *fx.session;
    fx.h->engine->transport().setPlayhead(1.0);
    EXPECT_TRUE(s.transport().handleKey(" "));
    EXPECT_FALSE(s.take().isOverdubbing());
    EXPECT_TRUE(fx.h->engine->transport().isPlaying());
    EXPECT_TRUE(s.transport().handleKey(" "));
    EXPECT_FALSE(fx.h->engine->transport().isPlaying());
    // Nothing is rendered between the two presses, so the position is still the 48000 frames set
    // by the playhead.
    EXPECT_EQ(fx.h->engine->playPosition(), 48000); // stop outside a take only pauses

    EXPECT_TRUE(s.transport().handleKey("r"));
    ASSERT_TRUE(s.take().isOverdubbing());
    fx.record(0.5);
    EXPECT_TRUE(s.transport().handleKey(" "));
    EXPECT_FALSE(s.take().isOverdubbing());
    EXPECT_FALSE(fx.h->engine->transport().isPlaying());
    EXPECT_EQ(s.sketch().layerSnapshots.size(), 1u);
    // A key with no binding returns false, so the caller can tell that it was not used.
    EXPECT_FALSE(s.transport().handleKey("x"));

    // Return to zero goes to the loop start while the loop is on.
    s.loop().setLoop(true, 0.5, 1.5);
    EXPECT_TRUE(s.transport().handleKey("w"));
    // The loop starts at 0.5 s, which is frame 24000 at 48000.
    EXPECT_EQ(fx.h->engine->playPosition(), 24000);
}

TEST(Transport, PlayRightAfterTheFirstTakePlaysItFromTheStart)
{
    SessionFixture fx;
    RecordingSession& s = *fx.session;
    s.take().toggleRecord();
    fx.record(1.0);
    s.take().toggleRecord();
    // The saves are settled first, so that play is tested on the finished take and not on one
    // still being written.
    fx.settleSaves();
    ASSERT_GT(s.sketch().lengthSamples, 0);
    // The take left the playhead at its end; play is the take, not its last moment.
    s.transport().togglePlay();
    EXPECT_TRUE(fx.h->engine->transport().isPlaying());
    EXPECT_EQ(fx.h->engine->playPosition(), 0);

    // Paused at the very end, play starts over too (from the loop's start while it loops).
    s.transport().togglePlay();
    // Placed at the end by hand, since no blocks have been rendered to carry it there. With the
    // loop on, play then starts at 0.25 s, frame 12000.
    fx.h->engine->transport().setPlayhead(double(s.sketch().lengthSamples) / 48000.0);
    s.loop().setLoop(true, 0.25, 0.75);
    s.transport().togglePlay();
    EXPECT_EQ(fx.h->engine->playPosition(), 12000);
}

TEST(Clearing, WipesTheSketchOntoAFreshTapeAtTheRightRate)
{
    EXPECT_EQ(SketchClearing::clearConfirmAction(), "Clear everything");
    EXPECT_EQ(SketchClearing::clearKeepAction(), "Keep it");

    struct Case {
        const char* what;
        bool recorded;
        double engineRate;
    };
    // The third case tells the engine's rate apart from a fixed 48000: the fresh tape must come
    // out at 44100.
    for (const Case& c : {Case{"never recorded", false, 48000}, Case{"recorded", true, 48000},
                          Case{"never recorded at 44.1 kHz", false, 44100}}) {
        SessionFixture fx(c.engineRate);
        RecordingSession& s = *fx.session;
        if (c.recorded) {
            s.take().toggleRecord();
            fx.record(1.0);
            s.take().toggleRecord();
            fx.settleSaves();
            s.loop().setLoop(true, 0.2, 0.8);
            s.take().toggleRecord(); // clearing commits a running take first
            fx.record(0.2);
        }
        // Counted just before clearing, so waterfall clears from opening the sketch or from the
        // takes do not satisfy the check.
        const int clearsBefore = fx.waterfallClears;
        s.clearing().clearSketch();
        EXPECT_FALSE(s.take().isOverdubbing()) << c.what;
        ASSERT_TRUE(s.tape()) << c.what;
        EXPECT_EQ(s.tape()->sampleRate(), c.engineRate) << c.what;
        EXPECT_EQ(s.tape()->writeEnd(), 0) << c.what;
        EXPECT_TRUE(s.sketch().layerSnapshots.empty()) << c.what;
        EXPECT_EQ(s.sketch().lengthSamples, 0) << c.what;
        EXPECT_FALSE(s.loop().loopActive() || s.sketch().loopActive) << c.what;
        EXPECT_FALSE(fx.h->engine->loopActive()) << c.what;
        EXPECT_FALSE(s.take().tookThisVisit()) << c.what;
        EXPECT_GT(fx.waterfallClears, clearsBefore) << c.what;
        // Four callbacks share this counter: the block wall, the ink, the leaves and the cursor's
        // arrival. The total is exact even after the recorded case's takes, so recording must not
        // add to it.
        EXPECT_EQ(fx.canvasResets, 4) << c.what;
        ASSERT_TRUE(fx.stored()) << c.what;
        EXPECT_EQ(fx.stored()->lengthSamples, 0) << c.what;
        // The file must be gone as well as the sketch's length, or the old audio would stay on
        // disk behind an empty sketch.
        EXPECT_FALSE(QFileInfo::exists(fx.store->tapePath(s.sketch().id))) << c.what;
        ASSERT_FALSE(fx.logs.empty());
        EXPECT_EQ(fx.logs.back().first, "canvas.clear");
        // The log names the sketch by the first eight characters of its id, without braces.
        EXPECT_EQ(fx.logs.back().second, "id=" + s.sketch().id.toString(QUuid::WithoutBraces).left(8).toStdString());
        // Runs what is still pending and waits for the saver while the store and its temporary
        // folder exist, before the next case builds its own.
        fx.settleSaves();
    }
}
