// The gear shift's drag as tables: one drag is a list of reports, each with what it should ask
// of the caller; the panel of the export video sheet (UI, MIC, SAVE; rows 56 pt, threshold 42).

#include "screens/video/gear_shift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorv;

namespace {

enum class Kind { press, move, release };

struct Report {
    Kind kind;
    double x, y;
    // Expected: the focused row after it, a write of the focused row, the haptics, the action.
    int focused;
    std::optional<int> write = std::nullopt;
    bool impact = false;
    bool selection = false;
    bool action = false;
};

struct Case {
    std::string name;
    std::vector<int> values;
    std::vector<Report> reports;
    std::vector<int> stateCounts = {3, 2, 2};
};

constexpr double kWidth = 340;
// Rows are drawn from 12, 72 and 132 (56 tall, 4 apart); the bands start at 12, 68 and 124.
constexpr double kUI = 40, kMIC = 100, kSAVE = 160;
// The action button: 8 pt under the rows and their spacing, at y 200 … 256.
constexpr double kStart = 220;
// The strips run from x 108 to 324: UI's states are 72 wide, MIC's and SAVE's 108.
constexpr double kFull = 140, kHidden = 300, kOff = 150, kOn = 280;

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class GearShiftDrag : public ::testing::TestWithParam<Case> {};

TEST_P(GearShiftDrag, AsksWhatTheTableSays)
{
    const Case& c = GetParam();
    GearShift shift(56, 42);
    const GearShiftLayout layout{static_cast<int>(c.stateCounts.size()), 56, kWidth};
    std::vector<int> values = c.values;
    int step = 0;
    for (const Report& r : c.reports) {
        GearShift::Effect effect;
        switch (r.kind) {
        case Kind::press: effect = shift.press(r.x, r.y, layout, c.stateCounts, values); break;
        case Kind::move: effect = shift.move(r.x, r.y, c.stateCounts, values); break;
        case Kind::release: effect = shift.release(r.x, r.y, layout, c.stateCounts, values); break;
        }
        SCOPED_TRACE("report " + std::to_string(step++));
        EXPECT_EQ(shift.focusedRow(), r.focused);
        EXPECT_EQ(effect.write, r.write);
        EXPECT_EQ(effect.impactHaptic, r.impact);
        EXPECT_EQ(effect.selectionHaptic, r.selection);
        EXPECT_EQ(effect.action, r.action);
        if (effect.write)
            values[static_cast<std::size_t>(shift.focusedRow())] = *effect.write;
    }
}

const Case kCases[] = {
    // (Lifted where it landed, the press is also a click on FULL, which it then chooses.)
    {"FirstTouchOfThePanelsLifeShiftsAtOnceFromBaselineZero",
     {0, 0, 1},
     {{Kind::press, 150, kUI, 0, 1, false, true}, {Kind::release, 150, kUI, 0, 0, false, true}}},
    {"TouchInAnotherRowOnlyMovesTheFocusHoweverFarItLands",
     {0, 0, 1},
     {{Kind::press, 300, kMIC, 1, std::nullopt, true}, {Kind::move, 300, kMIC, 1}}},
    {"ShiftsAlternateWithinOneDrag",
     {0, 0, 1},
     {{Kind::press, 20, kMIC, 1, std::nullopt, true},
      {Kind::move, 61, kMIC, 1},
      {Kind::move, 62, kMIC, 1, 1, false, true},
      {Kind::move, 400, kMIC, 1},
      {Kind::move, 21, kMIC, 1},
      {Kind::move, 20, kMIC, 1, 0, false, true},
      {Kind::move, 62, kMIC, 1, 1, false, true}}},
    {"LiftingAndPushingAgainShiftsTheSameWayAgain",
     {0, 0, 1},
     {{Kind::press, 20, kUI, 0},
      {Kind::move, 62, kUI, 0, 1, false, true},
      {Kind::release, 62, kUI, 0},
      {Kind::press, 62, kUI, 0},
      {Kind::move, 104, kUI, 0, 2, false, true}}},
    {"PastTheLastStateHoldsWritesNothingAndStillTicks",
     {2, 0, 1},
     {{Kind::press, 0, kUI, 0}, {Kind::move, 50, kUI, 0, std::nullopt, false, true}}},
    {"PastStateZeroGoingLeftTheSame",
     {0, 0, 1},
     {{Kind::press, 100, kMIC, 1, std::nullopt, true}, {Kind::move, 50, kMIC, 1, std::nullopt, false, true}}},
    {"PassingThroughAnotherRowClearsTheSide",
     {0, 0, 1},
     {{Kind::press, 0, kUI, 0},
      {Kind::move, 45, kUI, 0, 1, false, true},
      {Kind::move, 45, kMIC, 1, std::nullopt, true},
      {Kind::move, 45, kUI, 0, std::nullopt, true},
      {Kind::move, 90, kUI, 0, 2, false, true}}},
    {"BandsRunAheadOfTheDrawnRowsByFourPointsPerRow",
     {0, 0, 1},
     // y 124 lies within the last 4 points of MIC as drawn (72 … 128) and is already SAVE's.
     {{Kind::press, 0, 67.9, 0}, {Kind::move, 0, 68, 1, std::nullopt, true}, {Kind::move, 0, 124, 2, std::nullopt, true}}},
    {"AboveThePanelOrInTheTopPaddingIsTheFirstRow",
     {0, 0, 1},
     {{Kind::press, 0, kSAVE, 2, std::nullopt, true}, {Kind::move, 0, -30, 0, std::nullopt, true}, {Kind::move, 0, 5, 0}}},
    {"BelowTheRowsIsTheLastRow",
     {0, 0, 1},
     {{Kind::press, 0, kSAVE, 2, std::nullopt, true}, {Kind::move, 0, 400, 2}}},
    {"AnEntryPastTheRowWritesTheLastIndexOnItsFirstShift",
     {7, 0, 1},
     {{Kind::press, 0, kUI, 0}, {Kind::move, 50, kUI, 0, 2, false, true}}},
    {"ANegativeEntryWritesZeroOnItsFirstShiftEitherWay",
     {-3, 0, 1},
     {{Kind::press, 0, kUI, 0}, {Kind::move, 50, kUI, 0, 0, false, true}}},
    {"ASingleStateRowNeverChangesButTicks",
     {0},
     {{Kind::press, 100, kUI, 0, std::nullopt, false, true}},
     {1}},
    {"NoRowsKeepsFocusZeroAndCommitsWriteNothing",
     {},
     {{Kind::press, 100, 10, 0, std::nullopt, false, true}, {Kind::move, 20, 10, 0, std::nullopt, false, true}},
     {}},
    {"AFocusedRowWithoutAnEntryNeverWrites",
     {0},
     {{Kind::press, 0, kMIC, 1, std::nullopt, true}, {Kind::move, 60, kMIC, 1, std::nullopt, false, true}}},
    // START belongs to the button only: the focus stays, no row shifts (SAVE would have turned
    // OFF here: the press lands 150 pt from SAVE's baseline), and the action runs on release.
    {"AClickOnStartNeverAlsoShiftsARow",
     {0, 0, 1},
     {{Kind::press, 300, kSAVE, 2, std::nullopt, true},
      {Kind::release, 300, kSAVE, 2, std::nullopt, false, true}, // a click on ON, already chosen
      {Kind::press, 150, kStart, 2},
      {Kind::move, 10, kStart - 60, 2},
      {Kind::release, 150, kStart, 2, std::nullopt, true, false, true}}},
    {"AStartPressLetGoBesideTheButtonRunsNothing",
     {0, 0, 1},
     {{Kind::press, 150, kStart, 0}, {Kind::release, 150, 300, 0}}},
    // With a mouse: a click on a state chooses it, whatever its press shifted.
    {"AClickOnAStateChoosesIt",
     {0, 0, 1},
     {{Kind::press, kOn, kMIC, 1, std::nullopt, true},
      {Kind::release, kOn, kMIC, 1, 1, false, true},
      {Kind::press, kHidden, kUI, 0, std::nullopt, true},
      {Kind::release, kHidden, kUI, 0, 2, false, true},
      {Kind::press, kFull, kUI, 0, 1, false, true}, // 160 from the baseline: the press shifts left
      {Kind::release, kFull, kUI, 0, 0, false, true}}},
    {"AClickOnTheChosenStateWritesNothing",
     {0, 0, 1},
     {{Kind::press, kOff, kMIC, 1, std::nullopt, true}, {Kind::release, kOff, kMIC, 1, std::nullopt, false, true}}},
    {"AClickMayWobbleByFourPoints",
     {0, 0, 1},
     {{Kind::press, kOff, kSAVE, 2, std::nullopt, true},
      {Kind::move, kOff + 3, kSAVE - 2, 2},
      {Kind::release, kOff + 2, kSAVE, 2, 0, false, true}}},
    {"APressThatTravelsIsNoClick",
     {0, 0, 1},
     {{Kind::press, kOff, kSAVE, 2, std::nullopt, true},
      {Kind::move, kOff + 5, kSAVE, 2},
      {Kind::release, kOff, kSAVE, 2}}},
    {"AClickOnALabelChoosesNothing",
     {0, 0, 1},
     {{Kind::press, 40, kMIC, 1, std::nullopt, true}, {Kind::release, 40, kMIC, 1}}},
    {"ADragThatEndsOnStartIsNoClick",
     {0, 0, 1},
     {{Kind::press, 0, kUI, 0}, {Kind::move, 0, kStart, 2, std::nullopt, true}, {Kind::release, 0, kStart, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Panel, GearShiftDrag, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The keyboard: Left and Right step the focused row (held at its ends, ticking), Up and Down move
// the focus (held at the first and last rows, with the impact only when it moves).
TEST(GearShiftKeys, StepAndMoveTheFocus)
{
    GearShift shift(56, 42);
    const std::vector<int> counts = {3, 2, 2};
    std::vector<int> values = {0, 0, 1};
    using Effect = GearShift::Effect;
    EXPECT_EQ(shift.stepFocused(+1, counts, values), (Effect{false, true, 1, false}));
    values[0] = 1;
    EXPECT_EQ(shift.stepFocused(-1, counts, values), (Effect{false, true, 0, false}));
    EXPECT_EQ(shift.moveFocus(-1, 3), Effect{});
    EXPECT_EQ(shift.moveFocus(+1, 3), (Effect{true, false, std::nullopt, false}));
    EXPECT_EQ(shift.focusedRow(), 1);
    EXPECT_EQ(shift.stepFocused(-1, counts, values), (Effect{false, true, std::nullopt, false}));
    EXPECT_EQ(shift.moveFocus(+1, 3).impactHaptic, true);
    EXPECT_EQ(shift.moveFocus(+1, 3), Effect{});
    EXPECT_EQ(shift.focusedRow(), 2);
    EXPECT_EQ(shift.stepFocused(+1, counts, values), (Effect{false, true, std::nullopt, false}));
    EXPECT_EQ(shift.stepFocused(-1, counts, values), (Effect{false, true, 0, false}));
}

TEST(GearShiftLayout, TheActionButtonLiesUnderTheRowsInsideThePadding)
{
    const GearShiftLayout panel{3, 56, kWidth};
    EXPECT_EQ(panel.actionTop(), 200);
    EXPECT_EQ(panel.height(), 268);
    EXPECT_TRUE(panel.onAction(12, 200));
    EXPECT_FALSE(panel.onAction(11, 200));
    EXPECT_FALSE(panel.onAction(kWidth - 12, 200));
    EXPECT_FALSE(panel.onAction(100, 199));
    EXPECT_FALSE(panel.onAction(100, 256));
    const GearShiftLayout bare{0, 56, kWidth};
    EXPECT_EQ(bare.actionTop(), 20);
}

TEST(GearShiftLayout, AShownSelectionIsTheEntryClampedToItsRow)
{
    EXPECT_EQ(GearShift::shownSelection(7, 3), 2);
    EXPECT_EQ(GearShift::shownSelection(-1, 3), 0);
    EXPECT_EQ(GearShift::shownSelection(1, 2), 1);
    EXPECT_EQ(GearShift::shownSelection(0, 0), 0);
}

} // namespace
