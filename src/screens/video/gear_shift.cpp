/*
 * Turns pointer and key reports into effects that the caller carries out. The rows' entries stay
 * with the caller and come in with each call, so a returned write has to be applied before the
 * next report, or the next step starts from the old entry. Press and move share dragChanged, which
 * either moves the focus or shifts the focused row; keyboard steps go straight to step. Release
 * settles clicks and the action button, then ends the drag.
 */
#include "screens/video/gear_shift.h"

#include <algorithm>
#include <cmath>

namespace sorv {

bool GearShiftLayout::onAction(double x, double y) const
{
    // The near edges count as inside and the far edges as outside, as in segmentAt.
    const double top = actionTop();
    return x >= kPadding && x < width - kPadding && y >= top && y < top + rowHeight;
}

std::optional<GearShiftLayout::Segment> GearShiftLayout::segmentAt(double x, double y,
                                                                   const std::vector<int>& stateCounts) const
{
    // The strip starts after the padding, inset, label and gap: 12 + 4 + 80 + 12 = 108. A point on
    // the label therefore hits no state.
    const double left = kPadding + kRowInset + kLabelWidth + kLabelGap;
    const double right = width - kPadding - kRowInset;
    if (x < left || x >= right)
        return std::nullopt;
    for (int row = 0; row < static_cast<int>(stateCounts.size()); ++row) {
        // A row without states is skipped, which also avoids a division by zero below. A point in
        // the spacing between two rows matches neither.
        if (y < rowTop(row) || y >= rowTop(row) + rowHeight || stateCounts[row] <= 0)
            continue;
        // With a width of 324 the strip runs from 108 to 308, so four states are 50 wide each and
        // x = 210 gives 102 / 50, state 2.
        const int state = static_cast<int>((x - left) / ((right - left) / stateCounts[row]));
        // The min guards against rounding up to stateCounts[row] just before the right edge.
        return Segment{row, std::min(state, stateCounts[row] - 1)};
    }
    return std::nullopt;
}

int GearShift::bandRow(double y, double rowHeight, int rowCount)
{
    // Truncated toward zero, so the whole band above the first row (the top padding, and a
    // finger above the panel) maps to the first row.
    const double band = std::trunc((y - GearShiftLayout::kPadding) / rowHeight);
    // With no rows the last index is held at 0, so the result is 0 and not -1.
    const double last = std::max(rowCount - 1, 0);
    return static_cast<int>(std::max(0.0, std::min(band, last)));
}

int GearShift::shownSelection(int value, int stateCount)
{
    // The outer max comes last so that a row with no states gives 0 and not -1.
    return std::max(std::min(value, stateCount - 1), 0);
}

GearShift::Effect GearShift::press(double x, double y, const GearShiftLayout& layout,
                                   const std::vector<int>& stateCounts, const std::vector<int>& values)
{
    dragging_ = true;
    pressX_ = x;
    pressY_ = y;
    travelled_ = false;
    // Left to itself the panel-wide drag would also take this press: the focus would jump to the
    // last row (the button lies below it), and a press far enough from the last baseline would
    // shift that row at once. The press is the button's only.
    actionPressed_ = layout.onAction(x, y);
    if (actionPressed_)
        return {};
    return dragChanged(x, y, stateCounts, values);
}

GearShift::Effect GearShift::move(double x, double y, const std::vector<int>& stateCounts,
                                  const std::vector<int>& values)
{
    // Moves without a press, such as a hovering mouse, are ignored.
    if (!dragging_ || actionPressed_)
        return {};
    // Once set, this stays set until the next press, so a drag that returns to its starting point
    // does not count as a click.
    travelled_ = travelled_ || std::hypot(x - pressX_, y - pressY_) > kClickSlop;
    return dragChanged(x, y, stateCounts, values);
}

GearShift::Effect GearShift::release(double x, double y, const GearShiftLayout& layout,
                                     const std::vector<int>& stateCounts, const std::vector<int>& values)
{
    Effect effect;
    // Both ends must lie on the button: sliding off before lifting cancels the action.
    if (actionPressed_ && layout.onAction(x, y)) {
        effect.impactHaptic = true;
        effect.action = true;
    }
    const bool click = dragging_ && !actionPressed_ && !travelled_ && std::hypot(x - pressX_, y - pressY_) <= kClickSlop;
    // The hit test uses the press point and the drawn rows, not the bands that the drag uses. With
    // 56-point rows, y = 185 is in band 3 but still on drawn row 2, so the click has to set the
    // focus again.
    if (const auto segment = click ? layout.segmentAt(pressX_, pressY_, stateCounts) : std::nullopt) {
        // Whatever the press shifted, the state clicked is the one chosen.
        focusedRow_ = segment->row;
        // The values must already include a shift written by the press, because this comparison
        // decides whether another write is needed.
        if (segment->row < static_cast<int>(values.size()) && values[segment->row] != segment->state)
            effect.write = segment->state;
        effect.selectionHaptic = true;
    }
    actionPressed_ = false;
    dragging_ = false;
    // Zero matches neither side, so the next drag may shift in either direction first.
    lastCommittedSide_ = 0;
    return effect;
}

GearShift::Effect GearShift::dragChanged(double x, double y, const std::vector<int>& stateCounts,
                                         const std::vector<int>& values)
{
    Effect effect;
    const int row = bandRow(y, rowHeight_, static_cast<int>(stateCounts.size()));
    // A change of row uses up the whole report and restarts the baseline at the finger, so
    // sideways travel made on the old row cannot shift the new one.
    if (row != focusedRow_) {
        focusedRow_ = row;
        lateralBaselineX_ = x;
        lastCommittedSide_ = 0;
        effect.impactHaptic = true;
        return effect;
    }
    const double dx = x - lateralBaselineX_;
    if (std::abs(dx) < commitThreshold_)
        return effect;
    const int side = dx > 0 ? 1 : -1;
    // A second push to the same side does nothing and leaves the baseline alone. With a threshold
    // of 40 and a baseline of 100, x = 140 shifts right and moves the baseline there; x = 190 is
    // ignored; back at x = 100 the row shifts left.
    if (side == lastCommittedSide_)
        return effect;
    effect.write = step(side, stateCounts, values);
    // The side and baseline are updated even when step returns nothing at the end of a row, so
    // that push counts as used.
    lastCommittedSide_ = side;
    lateralBaselineX_ = x;
    effect.selectionHaptic = true;
    return effect;
}

GearShift::Effect GearShift::stepFocused(int delta, const std::vector<int>& stateCounts, const std::vector<int>& values)
{
    Effect effect;
    effect.write = step(delta, stateCounts, values);
    effect.selectionHaptic = true;
    return effect;
}

GearShift::Effect GearShift::moveFocus(int delta, int rowCount)
{
    Effect effect;
    // Clamped in this order, an empty panel gives row 0.
    const int row = std::max(std::min(focusedRow_ + delta, rowCount - 1), 0);
    if (row != focusedRow_) {
        focusedRow_ = row;
        lastCommittedSide_ = 0;
        effect.impactHaptic = true;
    }
    return effect;
}

std::optional<int> GearShift::step(int delta, const std::vector<int>& stateCounts, const std::vector<int>& values) const
{
    const int f = focusedRow_;
    // The two lists may differ in length; a focused row missing from either one has nothing to
    // write.
    if (f < 0 || f >= static_cast<int>(stateCounts.size()) || f >= static_cast<int>(values.size()))
        return std::nullopt;
    // An entry beyond the row's states is pulled back into range: 7 with three states becomes 2,
    // whichever way it is stepped by one.
    const int v = std::max(std::min(values[f] + delta, stateCounts[f] - 1), 0);
    if (v == values[f])
        return std::nullopt;
    return v;
}

} // namespace sorv
