// The demo screen's state in virtual time: the sweep and its readout, the wake tuning reaching
// the wake on the next frame, the Tweaks tab's texts, RESET and picker, and renaming.

#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "screens/showcase/demo_controller.h"
#include "screens/showcase/showcase_texts.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;

namespace {

// Shared fixture: each test gets a fresh controller whose clock is the now field, so time moves
// only when a test writes it. The lambda captures the fixture and reads now at each call. The
// tweaks and haptics are declared before demo and so are destroyed after it, which keeps the
// pointers handed over in SetUp valid for the controller's whole life.
struct Demo : ::testing::Test {
    static constexpr double kStart = 700000000.0;
    double now = kStart;
    SorvTweaks tweaks;
    Haptics haptics;
    DemoController demo{[this] { return now; }};

    void SetUp() override
    {
        // Sets wake, mode and vibe explicitly, so the expected numbers don't depend on what a new
        // SorvTweaks starts with.
        tweaks.resetWake();
        tweaks.setExperimentalMode(false);
        tweaks.setVibe(SorvVibe::calm);
        demo.setTweaks(&tweaks);
        demo.setHaptics(&haptics);
    }
    // A canvas frame `seconds` after the screen was created.
    void frameAt(double seconds)
    {
        // Sets the clock as well as passing the time to the tick, so code that reads the clock and
        // code that takes the argument agree on the moment.
        now = kStart + seconds;
        demo.sweepTick(now);
    }
};

// No frame has been ticked here: the values must already hold for whatever is drawn before the
// first sweepTick.
TEST_F(Demo, StartsAtTheLeftEdge)
{
    EXPECT_EQ(demo.sweepStartedAt(), kStart);
    EXPECT_EQ(demo.playheadFrac(), 0.0);
    EXPECT_EQ(demo.displayCurrentTimeStr(), QStringLiteral("0:00"));
    EXPECT_EQ(demo.tweakSweepDurationSec(), 6.0);
    EXPECT_FALSE(demo.isRenaming());
    EXPECT_EQ(demo.name(), QStringLiteral("Demo · Sorv"));
    EXPECT_EQ(demo.wakeField().bucketCount, 240);
    EXPECT_FLOAT_EQ(demo.wakeField().perColumnVariance, 0.18f);
}

TEST_F(Demo, SweepFramesTable)
{
    // Each row is one frame of a fresh sweep: its sweep length, the frame's time since the sweep
    // started, then the cursor, the readout and whether a new sweep began on that frame.
    const struct {
        // The readout is sketch time, not time elapsed: the cursor fraction times the six-second
        // sketch. With a 12 s sweep at 11.9 s the fraction is about 0.992, which is 5.95 s of
        // sketch, cut down to 0:05.
        double sweep;
        double at;
        double frac;
        const char* text;
        bool restarted;
    } frames[] = {
        {6, 0.0, 0.0, "0:00", false},
        {6, 3.0, 0.5, "0:03", false},
        {6, 5.99, 5.99 / 6, "0:05", false},
        {6, 6.0, 1.0, "0:06", false}, // exactly the duration: the only frame showing 0:06
        {6, 6.01, 0.0, "0:00", true}, // past it: a new sweep from here
        {12, 6.0, 0.5, "0:03", false}, // half speed, same sketch time
        {12, 11.9, 11.9 / 12, "0:05", false},
        {12, 12.5, 0.0, "0:00", true},
        {6, -1.0, -1.0 / 6, "0:00", false}, // the clock set back
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << f.sweep << " s sweep at " << f.at);
        // The rows share one controller, so each has to rewind the clock before restartSweep,
        // which takes its start from it. Otherwise a row would measure from the previous row's
        // last frame.
        now = kStart;
        demo.restartSweep();
        demo.setTweakSweepDurationSec(f.sweep);
        frameAt(f.at);
        // At 700000000 s a double steps by about 1.2e-7 s, so a time such as 5.99 is rounded
        // slightly when added to kStart. The tolerance absorbs that; the whole-second rows,
        // including the exact end at 6.0, carry no such error.
        EXPECT_NEAR(demo.playheadFrac(), f.frac, 1e-6);
        EXPECT_EQ(demo.displayCurrentTimeStr(), QString::fromUtf8(f.text));
        // Exact equality works because frameAt forms the same sum, kStart plus the offset. A
        // restarted sweep begins at the frame that noticed the end, so at 12.5 s the half second
        // of overshoot is dropped, not carried into the new sweep.
        EXPECT_EQ(demo.sweepStartedAt(), f.restarted ? kStart + f.at : kStart);
    }
}

TEST_F(Demo, ReadoutIsWrittenOnlyWhenItsTextChanges)
{
    QSignalSpy text(&demo, &DemoController::displayCurrentTimeStrChanged);
    // 144 frames at 24 per second, the last one at exactly 6.0 s, which doesn't count as past the
    // end. One more frame, at about 6.04 s, would restart the sweep and add a seventh change, back
    // to 0:00.
    for (int frame = 1; frame <= 6 * 24; ++frame)
        frameAt(frame / 24.0);
    // 0:01 … 0:05, then 0:06 on the exact end frame.
    EXPECT_EQ(text.count(), 6);
}

TEST_F(Demo, RestartPutsTheCursorBackForTheNextFrame)
{
    frameAt(4.2);
    EXPECT_EQ(demo.displayCurrentTimeStr(), QStringLiteral("0:04"));
    demo.restartSweep();
    // The cursor and start time change at once, without a tick. The clock still stands at 4.2 s,
    // so that becomes the new start, and the tick below sees no time elapsed.
    EXPECT_EQ(demo.playheadFrac(), 0.0);
    EXPECT_EQ(demo.sweepStartedAt(), now);
    demo.sweepTick(now);
    EXPECT_EQ(demo.displayCurrentTimeStr(), QStringLiteral("0:00"));
}

TEST_F(Demo, TuningReachesTheWakeOnTheNextFrame)
{
    frameAt(1.0);
    // Each value differs from its default and from the others, so a setting that is not copied, or
    // is copied into the wrong wake field, shows up below.
    tweaks.setSpringK(120);
    tweaks.setAttachedSpringK(333);
    tweaks.setSpringDamping(2.5f);
    tweaks.setAttachRadius(3);
    tweaks.setMaxStretchCols(42);
    tweaks.setEnergyDecayPerFrame(0.9f);
    tweaks.setEnergyFromVelocity(0.7f);
    // Still the default: setting a tweak doesn't touch the wake, which takes the new values during
    // sweepTick.
    EXPECT_EQ(demo.wakeField().springK, 64.0f);
    frameAt(1.05);
    const sim::WakeField& w = demo.wakeField();
    EXPECT_EQ(w.springK, 120.0f);
    EXPECT_EQ(w.attachedSpringK, 333.0f);
    EXPECT_EQ(w.springDamping, 2.5f);
    EXPECT_EQ(w.attachRadius, 3.0f);
    EXPECT_EQ(w.maxStretchCols, 42.0f);
    EXPECT_EQ(w.energyDecayPerFrame, 0.9f);
    EXPECT_EQ(w.energyFromVelocity, 0.7f);
    // The sweep went on undisturbed.
    EXPECT_NEAR(demo.playheadFrac(), 1.05 / 6, 1e-6);
}

TEST_F(Demo, CanvasSeesTheSketchUnderTheCursor)
{
    frameAt(3.0);
    const BrushWaveformState& s = demo.brushWaveformState();
    EXPECT_EQ(s.layers, demo.recording().layerSnapshots);
    // Six seconds at 44100 samples per second; the playhead below is a fraction of this length, 3
    // s of 6 s.
    EXPECT_EQ(s.totalSamples, 264600);
    EXPECT_EQ(s.playhead, 0.5);
    EXPECT_EQ(s.style, WaveformStyle::watercolor);
    // Compares addresses: the canvas must draw the controller's own wake, since a copy would miss
    // what later ticks do to it.
    EXPECT_EQ(s.wakeField, &demo.wakeField());
    EXPECT_TRUE(s.cameraFollows);
    const Palette& palette = Palette::of(tweaks.vibe());
    EXPECT_EQ(s.baseColor, demo.recording().displayColor(palette.waveformPalette));
    EXPECT_EQ(s.foam, palette.foam);
}

TEST_F(Demo, SliderTextsFreshAndAtTheEnds)
{
    QStringList fresh;
    const auto& sliders = tweakSliders();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        // The sweep duration belongs to the controller, not to SorvTweaks, so its row has an empty
        // key. The other rows name a SorvTweaks property, read here through Qt's property system.
        const double value = sliders[i].key.isEmpty()
            ? demo.tweakSweepDurationSec()
            : tweaks.property(sliders[i].key.toLatin1().constData()).toDouble();
        fresh << demo.tweakValueText(int(i), value);
    }
    // Decimals are chosen per row. Decay needs four, because its whole range lies between 0.85 and
    // 0.999 and coarser text would hide small moves.
    EXPECT_EQ(fresh.join('|'), QStringLiteral("6.00 s|64.0|200.0|4.00|1.00|10.0|0.9610|0.150"));

    const struct {
        int row;
        double value;
        const char* text;
    } ends[] = {{6, 0.85f, "0.8500"}, {6, 0.999f, "0.9990"}, {0, 20, "20.00 s"}, {0, 1, "1.00 s"},
                {2, 600, "600.0"},    {7, 0, "0.000"},       {3, 0.1f, "0.10"}};
    for (const auto& e : ends)
        EXPECT_EQ(demo.tweakValueText(e.row, e.value), QString::fromUtf8(e.text)) << e.row;
}

TEST_F(Demo, SliderSectionsInOrder)
{
    QStringList seen;
    // Flattens the nested variant maps into one line per section. The eight rows, read in order,
    // line up with the row numbers tweakValueText takes, so moving a slider here also moves its
    // number format.
    for (const QVariant& section : demo.tweakSections()) {
        const QVariantMap map = section.toMap();
        QStringList labels;
        for (const QVariant& row : map["rows"].toList())
            labels << row.toMap()["label"].toString();
        seen << map["title"].toString() + ": " + labels.join(", ");
    }
    EXPECT_EQ(seen,
              QStringList({"Sweep: Sweep duration (s)", "Spring physics: Free spring K, Attached spring K, Damping",
                           "Attachment: Attach radius (cols), Max stretch (cols)",
                           "Lightness: Decay per frame, From velocity"}));
}

TEST_F(Demo, ResetPutsWakeAndSweepBackNotTheVibe)
{
    tweaks.setVibe(SorvVibe::meadow);
    tweaks.setExperimentalMode(true);
    tweaks.setSpringK(250);
    tweaks.setEnergyFromVelocity(1);
    demo.setTweakSweepDurationSec(14);
    // The haptic answers the press, not a change of value, so the second press must count too.
    for (int press = 1; press <= 2; ++press) {
        demo.resetTweaks(); // the second press finds everything at its default
        EXPECT_EQ(haptics.softImpactCount(), press);
    }
    EXPECT_EQ(tweaks.springK(), 64.0f);
    EXPECT_EQ(tweaks.energyFromVelocity(), 0.15f);
    EXPECT_EQ(demo.tweakSweepDurationSec(), 6.0);
    EXPECT_EQ(tweaks.vibe(), SorvVibe::meadow);
    EXPECT_TRUE(tweaks.experimentalMode());
}

// Labels in display order, so the comparisons below check the order of the segments as well as
// their presence.
QStringList segmentTexts(const DemoController& demo)
{
    QStringList texts;
    for (const QVariant& option : demo.visibleVibeOptions())
        texts << option.toMap()["label"].toString();
    return texts;
}

TEST_F(Demo, VisibleVibesTable)
{
    const QStringList five = {"静  CALM", "跡  HOBB", "環  PELLIMAR", "草  MEADOW", "車  DRIVE"};
    const struct {
        bool experimental;
        SorvVibe vibe;
        QStringList texts;
    } cases[] = {
        {false, SorvVibe::meadow, five},
        {true, SorvVibe::meadow, five + QStringList{"層  STRATA", "壁  WALL"}},
        {false, SorvVibe::wall, five + QStringList{"壁  WALL"}}, // hidden but selected: kept at the end
        {false, SorvVibe::strata, five + QStringList{"層  STRATA"}},
    };
    for (const auto& c : cases) {
        tweaks.setExperimentalMode(c.experimental);
        tweaks.setVibe(c.vibe);
        EXPECT_EQ(segmentTexts(demo), c.texts) << int(c.vibe) << c.experimental;
    }
    // Picking another vibe drops the hidden one's segment; each segment's value is its vibe.
    QSignalSpy changed(&demo, &DemoController::visibleVibesChanged);
    // The last row left STRATA selected with experimental mode off, so six segments become five
    // here.
    tweaks.setVibe(SorvVibe::drive);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(segmentTexts(demo), five);
    EXPECT_EQ(demo.visibleVibeOptions().at(4).toMap()["value"].toInt(), vibeIndexOf(SorvVibe::drive));
}

TEST_F(Demo, RenameTable)
{
    // The rows run in order on one controller, each starting from the name the last one left.
    // Saving trims spaces, tabs and newlines at both ends, and a name of nothing but spaces is
    // saved as empty, not refused.
    const struct {
        const char* typed;
        bool save;
        const char* name;
    } cases[] = {
        {"  Harbour riff \t\n", true, "Harbour riff"},
        {"   ", true, ""},
        {"Never kept", false, ""}, // cancel keeps the name the previous row gave
        {"Demo · Sorv", true, "Demo · Sorv"},
    };
    for (const auto& c : cases) {
        const QString before = demo.name();
        demo.beginRename();
        EXPECT_TRUE(demo.isRenaming());
        // The edit text starts from the current name each time. After the cancelled row it must be
        // empty again, not the discarded "Never kept".
        EXPECT_EQ(demo.editedName(), before);
        demo.setEditedName(QString::fromUtf8(c.typed));
        if (c.save)
            demo.commitRename();
        else
            demo.cancelRename();
        EXPECT_FALSE(demo.isRenaming());
        EXPECT_EQ(demo.name(), QString::fromUtf8(c.name)) << c.typed;
    }
}

} // namespace
