#pragma once

// The gear-shift control's one-finger drag, without its view: the finger's height picks the
// focused row, a sideways push of `commitThreshold` from the baseline shifts that row one state,
// and the shifts of one drag alternate in direction. A press on the action button belongs to the
// button alone: that drag never moves the focus or shifts a row. With a mouse or a keyboard the
// states are also chosen directly: a click on a state (a press and lift that hardly move) chooses
// it, Left and Right step the focused row, Up and Down move the focus.
//
// Plain values, no Qt objects: every case is a table. Main thread only (it is the view's state).

#include <optional>
#include <vector>

namespace sorv {

// The panel's layout in points, as its view draws it: the rows from the top padding down with
// `kRowSpacing` between them, then the action button `kActionGap` further down, as tall as a row.
struct GearShiftLayout {
    static constexpr double kPadding = 12;
    static constexpr double kRowSpacing = 4;
    static constexpr double kActionGap = 8;
    // Inside a row: its inset, the label's column and the gap before the strip of states.
    static constexpr double kRowInset = 4;
    static constexpr double kLabelWidth = 80;
    static constexpr double kLabelGap = 12;

    int rowCount = 0;
    double rowHeight = 56;
    double width = 0; // the panel's whole width, padding included

    double rowTop(int row) const { return kPadding + row * (rowHeight + kRowSpacing); }
    double actionTop() const { return rowTop(rowCount) + kActionGap; }
    double height() const { return actionTop() + rowHeight + kPadding; }
    bool onAction(double x, double y) const;
    // The row drawn under (x, y) and the state of its strip there, when (x, y) lies on a strip.
    struct Segment {
        int row = 0;
        int state = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    std::optional<Segment> segmentAt(double x, double y, const std::vector<int>& stateCounts) const;
};

class GearShift {
public:
    // What one report asks of the caller.
    struct Effect {
        bool impactHaptic = false; // the focus moved (or the action ran)
        bool selectionHaptic = false; // a step committed, whether or not it changed the value
        // The focused row's new entry, written through the caller's binding.
        std::optional<int> write;
        bool action = false; // the action button was pressed and released on it

        friend bool operator==(const Effect&, const Effect&) = default;
    };

    GearShift(double rowHeight, double commitThreshold) : rowHeight_(rowHeight), commitThreshold_(commitThreshold) {}

    // The row under a finger at `y`: bands of `rowHeight` from the top padding, which run ahead
    // of the drawn rows by the row spacing per row; clamped to the rows.
    static int bandRow(double y, double rowHeight, int rowCount);
    // The selection a row shows for its entry: the entry clamped to the row's states.
    static int shownSelection(int value, int stateCount);

    // Touch-down at (x, y) on a panel laid out as `layout`. On the action button the drag is the
    // button's; anywhere else it reports like any move.
    Effect press(double x, double y, const GearShiftLayout& layout, const std::vector<int>& stateCounts,
                 const std::vector<int>& values);
    Effect move(double x, double y, const std::vector<int>& stateCounts, const std::vector<int>& values);
    // Lift-off; a press of the button that ends on it runs the action, and a press on a state that
    // lifts within kClickSlop of where it landed chooses that state (focusing its row).
    Effect release(double x, double y, const GearShiftLayout& layout, const std::vector<int>& stateCounts,
                   const std::vector<int>& values);
    // The keyboard: the focused row one state left (−1) or right (+1), held at its ends; the
    // focus one row up (−1) or down (+1), held at the first and last rows.
    Effect stepFocused(int delta, const std::vector<int>& stateCounts, const std::vector<int>& values);
    Effect moveFocus(int delta, int rowCount);

    static constexpr double kClickSlop = 4;

    int focusedRow() const { return focusedRow_; }
    double lateralBaselineX() const { return lateralBaselineX_; }
    int lastCommittedSide() const { return lastCommittedSide_; }
    bool actionPressed() const { return actionPressed_; }

private:
    Effect dragChanged(double x, double y, const std::vector<int>& stateCounts, const std::vector<int>& values);
    std::optional<int> step(int delta, const std::vector<int>& stateCounts, const std::vector<int>& values) const;

    double rowHeight_;
    double commitThreshold_;
    int focusedRow_ = 0;
    double lateralBaselineX_ = 0;
    int lastCommittedSide_ = 0;
    bool actionPressed_ = false;
    bool dragging_ = false;
    double pressX_ = 0;
    double pressY_ = 0;
    bool travelled_ = false; // moved beyond kClickSlop since the press
};

} // namespace sorv
