/*
 * Feeds pointer and key input to the drag object `shift_` and turns the effect it returns into
 * haptics, a stored value and signals. Each input call notes the focused row and the action's
 * pressed flag, runs the step, then passes both to `apply`, which compares them with the new
 * state. The setters return early on an equal value, so assigning the same thing twice notifies
 * nobody.
 */
#include "screens/video/gear_shift_model.h"

#include <QVariantMap>

namespace sorv {

GearShiftModel::GearShiftModel(QObject* parent) : QObject(parent) {}

GearShiftModel::~GearShiftModel() = default;

void GearShiftModel::setRows(const QVariantList& rows)
{
    if (rows_ == rows)
        return;
    rows_ = rows;
    // A row without a "states" entry counts as zero states, since the missing value converts to an
    // empty list.
    stateCounts_.clear();
    for (const QVariant& row : rows_)
        stateCounts_.push_back(static_cast<int>(row.toMap().value(QStringLiteral("states")).toStringList().size()));
    layout_.rowCount = static_cast<int>(stateCounts_.size());
    emit rowsChanged();
    emit layoutChanged();
    // `shown` clamps against the new counts and notifies through this signal, so it must fire
    // although `values_` is untouched.
    emit valuesChanged();
}

QVariantList GearShiftModel::values() const
{
    QVariantList list;
    for (int v : values_)
        list.append(v);
    return list;
}

void GearShiftModel::setValues(const QVariantList& values)
{
    std::vector<int> next;
    for (const QVariant& v : values)
        next.push_back(v.toInt());
    // This stops the echo of a commit: `apply` has already stored the step, so an owner that
    // answers `valueCommitted` with the same list causes no second signal.
    if (next == values_)
        return;
    values_ = std::move(next);
    emit valuesChanged();
}

QVariantList GearShiftModel::shown() const
{
    QVariantList list;
    // `values_` may be shorter than the rows; a missing entry is read as state 0, and entries past
    // the last row are ignored.
    for (std::size_t i = 0; i < stateCounts_.size(); ++i)
        list.append(GearShift::shownSelection(i < values_.size() ? values_[i] : 0, stateCounts_[i]));
    return list;
}

void GearShiftModel::setRowHeight(double height)
{
    if (layout_.rowHeight == height)
        return;
    layout_.rowHeight = height;
    rebuild();
}

void GearShiftModel::setCommitThreshold(double threshold)
{
    if (commitThreshold_ == threshold)
        return;
    commitThreshold_ = threshold;
    rebuild();
}

void GearShiftModel::setWidth(double width)
{
    if (layout_.width == width)
        return;
    layout_.width = width;
    emit layoutChanged();
}

void GearShiftModel::setHaptics(std::function<void()> softImpact, std::function<void()> selection)
{
    softImpact_ = std::move(softImpact);
    selection_ = std::move(selection);
}

void GearShiftModel::rebuild()
{
    // The drag's own state starts again with new measures; they are set once, before any touch.
    shift_ = GearShift(layout_.rowHeight, commitThreshold_);
    emit layoutChanged();
    emit dragStateChanged();
}

void GearShiftModel::press(double x, double y)
{
    // Read before the call below, because `press` may change both and `apply` needs the old pair.
    const int focused = shift_.focusedRow();
    const bool pressed = shift_.actionPressed();
    apply(shift_.press(x, y, layout_, stateCounts_, values_), focused, pressed);
}

void GearShiftModel::move(double x, double y)
{
    const int focused = shift_.focusedRow();
    const bool pressed = shift_.actionPressed();
    apply(shift_.move(x, y, stateCounts_, values_), focused, pressed);
}

void GearShiftModel::release(double x, double y)
{
    const int focused = shift_.focusedRow();
    const bool pressed = shift_.actionPressed();
    apply(shift_.release(x, y, layout_, stateCounts_, values_), focused, pressed);
}

bool GearShiftModel::key(int key)
{
    const int focused = shift_.focusedRow();
    const bool pressed = shift_.actionPressed();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        apply(shift_.stepFocused(key == Qt::Key_Left ? -1 : 1, stateCounts_, values_), focused, pressed);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        apply(shift_.moveFocus(key == Qt::Key_Up ? -1 : 1, static_cast<int>(stateCounts_.size())), focused, pressed);
        return true;
    default:
        return false;
    }
}

void GearShiftModel::pressAction()
{
    if (softImpact_)
        softImpact_();
    emit action();
}

void GearShiftModel::apply(const GearShift::Effect& effect, int focusedBefore, bool pressedBefore)
{
    if (focusedBefore != shift_.focusedRow() || pressedBefore != shift_.actionPressed())
        emit dragStateChanged();
    if (effect.impactHaptic && softImpact_)
        softImpact_();
    // The write goes to the row focused after the step. With values 0, 0, 1 and a write of 1 on
    // row 1, the list becomes 0, 1, 1 before either signal goes out, so listeners already read the
    // new value.
    if (effect.write) {
        const int row = shift_.focusedRow();
        values_[static_cast<std::size_t>(row)] = *effect.write;
        emit valuesChanged();
        emit valueCommitted(row, *effect.write);
    }
    if (effect.selectionHaptic && selection_)
        selection_();
    if (effect.action)
        emit action();
}

} // namespace sorv
