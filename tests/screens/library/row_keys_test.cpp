// The keys that move along the library's lists of rows: where each leads from a row, at the ends,
// from no row, in an empty list, and which keys and modifiers are not theirs; which open a row's
// menu.

#include "screens/library/row_keys.h"

#include <gtest/gtest.h>

using namespace sorv;

// A step that would overshoot is held to the list rather than refused: Page Down from row 18 of 20
// with a page of 5 would reach 23 and lands on 19. With no row current, the arrows and Page Down
// land on row 0, Up included, however far the key would go.
TEST(RowKeys, MoveAlongAListAndStopAtItsEnds)
{
    // Serves two ways: as the current row it means none is chosen, as the result it means there is
    // nowhere to go, either because the key is not the list's or because the list is empty.
    constexpr int none = -1;
    const struct {
        const char* what;
        int key, modifiers, current, count;
        int lands;
        // Cases that leave this out have a page of 0, which stands for a list without pages: Page
        // Down from row 1 of 20 then gives none instead of staying on row 1.
        int page = 0;
    } cases[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, 1, 4, 2},
        {"Up", Qt::Key_Up, Qt::NoModifier, 2, 4, 1},
        {"Down stops at the last row", Qt::Key_Down, Qt::NoModifier, 3, 4, 3},
        {"Up stops at the first row", Qt::Key_Up, Qt::NoModifier, 0, 4, 0},
        {"Home", Qt::Key_Home, Qt::NoModifier, 2, 4, 0},
        {"End", Qt::Key_End, Qt::NoModifier, 1, 4, 3},
        {"Down from no row reaches the first", Qt::Key_Down, Qt::NoModifier, none, 4, 0},
        {"Up from no row reaches the first", Qt::Key_Up, Qt::NoModifier, none, 4, 0},
        {"a list of one", Qt::Key_Down, Qt::NoModifier, 0, 1, 0},
        {"the keypad's arrows", Qt::Key_Down, Qt::KeypadModifier, 1, 4, 2},
        {"an empty list", Qt::Key_Down, Qt::NoModifier, none, 0, none},
        {"End in an empty list", Qt::Key_End, Qt::NoModifier, none, 0, none},
        {"Shift is not the list's", Qt::Key_Down, Qt::ShiftModifier, 1, 4, none},
        {"Ctrl is not the list's", Qt::Key_End, Qt::ControlModifier, 1, 4, none},
        {"Alt is not the list's", Qt::Key_Up, Qt::AltModifier, 1, 4, none},
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, 4, none},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 1, 4, none},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 1, 4, none},
        {"Page Down goes a page", Qt::Key_PageDown, Qt::NoModifier, 1, 20, 6, 5},
        {"Page Up goes a page", Qt::Key_PageUp, Qt::NoModifier, 12, 20, 7, 5},
        {"Page Down stops at the last row", Qt::Key_PageDown, Qt::NoModifier, 18, 20, 19, 5},
        {"Page Up stops at the first row", Qt::Key_PageUp, Qt::NoModifier, 3, 20, 0, 5},
        {"Page Down from no row reaches the first", Qt::Key_PageDown, Qt::NoModifier, none, 20, 0, 5},
        {"the page keys of a list without pages", Qt::Key_PageDown, Qt::NoModifier, 1, 20, none},
        {"Ctrl+Page Down is not the list's", Qt::Key_PageDown, Qt::ControlModifier, 1, 20, none, 5},
    };
    const RowKeys keys;
    for (const auto& c : cases)
        EXPECT_EQ(keys.step(c.key, c.modifiers, c.current, c.count, c.page), c.lands) << c.what;
}

// The modifiers must match exactly: Ctrl added to either way stops it from opening the menu, and
// F10 needs its Shift.
TEST(RowKeys, TheMenuKeyOrShiftF10OpensARowsMenu)
{
    const struct {
        const char* what;
        int key, modifiers;
        bool opens;
    } cases[] = {
        {"Menu", Qt::Key_Menu, Qt::NoModifier, true},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"F10 alone", Qt::Key_F10, Qt::NoModifier, false},
        {"Ctrl+Shift+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false},
        {"Ctrl+Menu", Qt::Key_Menu, Qt::ControlModifier, false},
        {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, false},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, false},
    };
    const RowKeys keys;
    // The case's name goes with each failure, since the loop runs on past a failed row.
    for (const auto& c : cases)
        EXPECT_EQ(keys.opensMenu(c.key, c.modifiers), c.opens) << c.what;
}
