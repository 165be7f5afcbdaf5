/*
 * Holds a row of options and a selected value, and finds the selected index by comparing values on
 * each read instead of storing it. Taps and keys both end in select(), which ticks, updates the
 * selection and then reports it. setSelection() is the quiet way in: it changes the value without
 * a haptic or `selected`.
 */
#include "kit/segmented_model.h"

#include "kit/kit_services.h"

#include <QVariantMap>

#include <algorithm>

namespace sorv {

SegmentedModel::SegmentedModel(QObject* parent) : QObject(parent)
{}

double SegmentedModel::segmentWidth(double rowWidth, int count)
{
    if (count <= 0)
        return 0;
    // Three segments in 308 points lose 8 to two gaps and get 100 each. A row narrower than its
    // gaps gives 0, not a negative width.
    return std::max(0.0, (rowWidth - kSpacing * (count - 1)) / count);
}

void SegmentedModel::setServices(KitServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    emit servicesChanged();
}

void SegmentedModel::setOptions(const QVariantList& options)
{
    if (options_ == options)
        return;
    options_ = options;
    emit optionsChanged();
    // The index is looked up in the options, so a new list can move it while the selected value
    // stays the same.
    emit selectionChanged();
}

void SegmentedModel::setSelection(const QVariant& value)
{
    if (selection_ == value)
        return;
    selection_ = value;
    emit selectionChanged();
}

QString SegmentedModel::labelAt(int index) const
{
    return options_.value(index).toMap().value(QStringLiteral("label")).toString();
}

QVariant SegmentedModel::valueAt(int index) const
{
    return options_.value(index).toMap().value(QStringLiteral("value"));
}

int SegmentedModel::selectedIndex() const
{
    for (int i = 0; i < count(); ++i) {
        // Where two options hold equal values, the first one counts as selected.
        if (valueAt(i) == selection_)
            return i;
    }
    return -1;
}

void SegmentedModel::select(int index)
{
    if (index < 0 || index >= count())
        return;
    if (services_)
        services_->haptics()->selection();
    const QVariant value = valueAt(index);
    // Set before the signal, so a handler of `selected` already reads the new selection.
    setSelection(value);
    emit selected(value);
}

bool SegmentedModel::key(int key)
{
    if (count() == 0)
        return false;
    const int current = selectedIndex();
    int next = current;
    switch (key) {
    case Qt::Key_Left:
        // With nothing selected, either arrow picks the first segment.
        next = current < 0 ? 0 : std::max(current - 1, 0);
        break;
    case Qt::Key_Right:
        next = current < 0 ? 0 : std::min(current + 1, count() - 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count() - 1;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Picks the current segment again, haptic included, or the first when none is selected.
        next = std::max(current, 0);
        break;
    default:
        return false;
    }
    // At either end an arrow key stays put without a tick.
    if (next == current && key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
        return true;
    select(next);
    return true;
}

} // namespace sorv
