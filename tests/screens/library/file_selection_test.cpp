// The file importer's rows are picked as on a desktop: click, Ctrl+click, Shift+click, and the keys
// from the current row; folders are never picked.

#include "screens/library/file_selection.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sorv;

namespace {

// One mouse click as click() takes it: toggle stands for Ctrl held and extend for Shift held.
struct Click {
    int row;
    bool toggle;
    bool extend;
};

TEST(FileSelection, PicksAsADesktopFileListDoes)
{
    // A plain or Ctrl click also sets the start of later runs, and a Shift+click leaves that start
    // alone. So 4, Shift+6, Shift+1 drops 5 and 6 and picks 1 to 4. With Ctrl+Shift the run is
    // added instead: 0, Ctrl+4, Ctrl+Shift+6 keeps 0 and adds 4 to 6.
    const struct {
        const char* what;
        std::vector<Click> clicks;
        QList<int> picked;
    } cases[] = {
        {"a click picks one", {{3, false, false}}, {3}},
        {"another click picks another instead", {{3, false, false}, {1, false, false}}, {1}},
        {"Ctrl+click adds", {{3, false, false}, {1, true, false}, {5, true, false}}, {1, 3, 5}},
        {"Ctrl+click on a picked row takes it away", {{3, false, false}, {1, true, false}, {3, true, false}}, {1}},
        {"Shift+click picks the run from the last click", {{2, false, false}, {5, false, true}}, {2, 3, 4, 5}},
        {"the run goes either way, from the same start", {{4, false, false}, {6, false, true}, {1, false, true}}, {1, 2, 3, 4}},
        {"Ctrl+Shift+click adds the run", {{0, false, false}, {4, true, false}, {6, true, true}}, {0, 4, 5, 6}},
        {"Shift+click without a start picks one", {{2, false, true}}, {2}},
        {"no row picks nothing", {{-1, false, false}}, {}},
    };
    for (const auto& c : cases) {
        FileSelection selection;
        // No folder count is set here, so all eight rows, 0 included, can be picked.
        selection.setRowCount(8);
        for (const Click& click : c.clicks)
            selection.click(click.row, click.toggle, click.extend);
        // Rows come back in ascending order whatever the click order: 3, 1, 5 is read as 1, 3, 5.
        EXPECT_EQ(selection.rows(), c.picked) << c.what;
        EXPECT_EQ(selection.count(), c.picked.size()) << c.what;
    }
}

// A click or a key, in the order the user gave them.
struct Step {
    int row = -1; // a click on this row, or
    // Zero marks the step as a click; the loop below branches on this and not on the row.
    int key = 0; // this key
    int modifiers = Qt::NoModifier;
    // The value key() is expected to return. False means the key is left for someone else, and the
    // selection must not change. Arrows in an empty list still count as handled.
    bool handled = true; // the key is the selection's
};
Step click(int row, int modifiers = Qt::NoModifier)
{
    return {row, 0, modifiers};
}
Step press(int key, int modifiers = Qt::NoModifier, bool handled = true)
{
    return {-1, key, modifiers, handled};
}

// Held as plain ints so that ctrl | shift is an int too and fits Step's modifiers field.
constexpr int ctrl = Qt::ControlModifier;
constexpr int shift = Qt::ShiftModifier;

// Two folders, then three files (rows 2, 3, 4), as the importer lists a folder.
TEST(FileSelection, KeysAndFolders)
{
    const struct {
        const char* what;
        // The row count includes the folders, which come first: 5 rows with 2 folders leaves files
        // 2 to 4.
        int rows, folders;
        // The longest case, with no folders: the click picks 0, two Ctrl+Down move the current row
        // to 2 without picking, Space adds 2 and makes it the start of the next run, and
        // Ctrl+Shift+Down moves to 3 and adds 2 to 3, giving 0, 2, 3.
        std::vector<Step> steps;
        QList<int> picked;
        // The row the keys move from, or -1 when there is none. It may rest on a folder or an
        // unpicked file, so it is checked apart from the picked rows: click 3 then click 1 picks
        // nothing but leaves 1 current.
        int current;
    } cases[] = {
        {"Ctrl+A picks the files, not the folders", 5, 2, {press(Qt::Key_A, ctrl)}, {2, 3, 4}, -1},
        {"Ctrl+A among folders only picks nothing", 2, 2, {press(Qt::Key_A, ctrl)}, {}, -1},
        {"Ctrl+A in an empty folder picks nothing", 0, 0, {press(Qt::Key_A, ctrl)}, {}, -1},
        {"a click on a folder picks nothing", 5, 2, {click(3), click(1)}, {}, 1},
        {"a Shift+click run stops at the folders", 5, 2, {click(4), click(0, shift)}, {2, 3, 4}, 0},
        {"Down from nowhere reaches the first row", 5, 2, {press(Qt::Key_Down)}, {}, 0},
        {"Up from nowhere reaches the first row", 5, 2, {press(Qt::Key_Up)}, {}, 0},
        {"Down onto a file picks it", 5, 2,
         {press(Qt::Key_Down), press(Qt::Key_Down), press(Qt::Key_Down)}, {2}, 2},
        {"Down stops at the last row", 5, 2, {click(4), press(Qt::Key_Down)}, {4}, 4},
        {"Up from a file onto a folder picks nothing", 5, 2, {click(2), press(Qt::Key_Up)}, {}, 1},
        {"Up stops at the first row", 5, 2, {click(0), press(Qt::Key_Up)}, {}, 0},
        {"End", 5, 2, {press(Qt::Key_End)}, {4}, 4},
        {"Home onto a folder", 5, 2, {click(4), press(Qt::Key_Home)}, {}, 0},
        {"Shift+Down picks the run", 5, 2,
         {click(2), press(Qt::Key_Down, shift), press(Qt::Key_Down, shift)}, {2, 3, 4}, 4},
        {"Shift+Up shortens it again", 5, 2,
         {click(2), press(Qt::Key_End, shift), press(Qt::Key_Up, shift)}, {2, 3}, 3},
        {"Ctrl+Down moves without picking", 5, 2, {click(2), press(Qt::Key_Down, ctrl)}, {2}, 3},
        {"Space adds the current file", 5, 2,
         {click(2), press(Qt::Key_Down, ctrl), press(Qt::Key_Space)}, {2, 3}, 3},
        {"Space takes it away again", 5, 2, {click(2), press(Qt::Key_Space)}, {}, 2},
        {"Ctrl+Space does as Space", 5, 2,
         {click(2), press(Qt::Key_Down, ctrl), press(Qt::Key_Space, ctrl)}, {2, 3}, 3},
        {"Space on a folder picks nothing", 5, 2, {press(Qt::Key_Down), press(Qt::Key_Space)}, {}, 0},
        {"Ctrl+Shift+Down adds the run from the last file Space picked", 5, 0,
         {click(0), press(Qt::Key_Down, ctrl), press(Qt::Key_Down, ctrl), press(Qt::Key_Space),
          press(Qt::Key_Down, ctrl | shift)}, {0, 2, 3}, 3},
        {"the keypad's arrows move as well", 5, 2, {click(2), press(Qt::Key_Down, Qt::KeypadModifier)}, {3}, 3},
        {"arrows in an empty list", 0, 0, {press(Qt::Key_Down), press(Qt::Key_End)}, {}, -1},
        {"other keys are not the selection's", 5, 2,
         {click(3), press(Qt::Key_Return, 0, false), press(Qt::Key_B, 0, false), press(Qt::Key_A, 0, false),
          press(Qt::Key_Down, Qt::AltModifier, false)}, {3}, 3},
    };
    for (const auto& c : cases) {
        FileSelection selection;
        selection.setRowCount(c.rows);
        selection.setFolderCount(c.folders);
        for (const Step& step : c.steps) {
            // Clicks get their modifiers as two flags, while key() gets the whole set, because it
            // must also tell Alt, which it refuses, from the keypad flag, which it ignores.
            if (step.key == 0)
                selection.click(step.row, step.modifiers & ctrl, step.modifiers & shift);
            else
                EXPECT_EQ(selection.key(step.key, step.modifiers), step.handled) << c.what << ": key " << step.key;
        }
        EXPECT_EQ(selection.rows(), c.picked) << c.what;
        EXPECT_EQ(selection.count(), c.picked.size()) << c.what;
        EXPECT_EQ(selection.current(), c.current) << c.what;
    }
}

TEST(FileSelection, AllAndNone)
{
    FileSelection selection;
    selection.setRowCount(3);
    selection.selectAll();
    EXPECT_EQ(selection.rows(), (QList<int>{0, 1, 2}));
    // Clearing forgets the current row and the start of a run as well as the picked rows. If an
    // old start survived, the Shift+click below could pick a run instead of row 2 alone.
    selection.clear();
    EXPECT_TRUE(selection.rows().isEmpty());
    EXPECT_EQ(selection.current(), -1);
    // After a clear a Shift+click starts from itself.
    selection.click(2, false, true);
    EXPECT_EQ(selection.rows(), QList<int>{2});
}

// The listing changes under the selection (the folder is read again): rows that are no longer
// files are let go.
TEST(FileSelection, AListingThatChangesLetsGoOfRowsThatAreNoLongerFiles)
{
    FileSelection selection;
    selection.setRowCount(6);
    selection.selectAll();
    selection.click(5, true, false); // 5 away, current
    // The second toggle leaves row 5 both picked and current, so that the shorter listing below
    // has a current row to lose.
    selection.click(5, true, false); // back
    // Rows 0 and 1 turn into folders and drop out of the picked set; the files after them stay
    // picked.
    selection.setFolderCount(2);
    EXPECT_EQ(selection.rows(), (QList<int>{2, 3, 4, 5}));
    // Only rows 0 to 3 remain, so 4 and 5 are let go. The current row was 5 and becomes -1; it is
    // not moved to the new last row.
    selection.setRowCount(4);
    EXPECT_EQ(selection.rows(), (QList<int>{2, 3}));
    EXPECT_EQ(selection.current(), -1);
}

} // namespace
