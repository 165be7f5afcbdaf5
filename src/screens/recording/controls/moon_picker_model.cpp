/*
 * Tracks one touch on a moon button from press to lift and turns it into a menu, a highlight and
 * at most one commit. The first dragChanged() of a touch snapshots the options into the shared
 * menu; later calls move the highlight, and dragEnded() commits and closes. The setters notify on
 * real change, so rebinding an equal value stays silent.
 */
#include "screens/recording/controls/moon_picker_model.h"

#include "kit/haptics/haptics.h"
#include "kit/kit_services.h"
#include "screens/recording/controls/moon_geometry.h"


#include <cmath>

namespace sorv {

void MoonPickerModel::setServices(KitServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    emit servicesChanged();
}

void MoonPickerModel::setMenu(MoonMenuState* menu)
{
    if (menu_ == menu)
        return;
    menu_ = menu;
    emit menuChanged();
}

void MoonPickerModel::setOptions(const QVariantList& options)
{
    setOptionList(moonOptionsFromVariant(options));
}

void MoonPickerModel::setOptionList(std::vector<MoonOption> options)
{
    if (options_ == options)
        return;
    options_ = std::move(options);
    emit optionsChanged();
}

void MoonPickerModel::setCurrentIndex(int index)
{
    if (currentIndex_ == index)
        return;
    // Stored unclamped, so an index set before its options takes effect once they arrive;
    // clampedCurrent() limits it when read.
    currentIndex_ = index;
    emit optionsChanged();
}

void MoonPickerModel::setAccent(const QColor& accent)
{
    if (accent_ == accent)
        return;
    accent_ = accent;
    emit accentChanged();
}

void MoonPickerModel::setHeader(const QString& header)
{
    if (header_ == header)
        return;
    header_ = header;
    emit headerChanged();
}

void MoonPickerModel::setStepHeight(qreal step)
{
    // A step of zero or less would divide by nothing; the last good step stays.
    if (step <= 0 || stepHeight_ == step)
        return;
    stepHeight_ = step;
    emit stepHeightChanged();
}

void MoonPickerModel::setFrame(const QRectF& frame)
{
    if (frame_ == frame)
        return;
    frame_ = frame;
    emit frameChanged();
}

double MoonPickerModel::phase() const
{
    return options_.empty() ? 0.0 : options_[std::size_t(clampedCurrent())].phase;
}

int MoonPickerModel::clampedCurrent() const
{
    return clampMoonIndex(currentIndex_, int(options_.size()));
}

Haptics* MoonPickerModel::haptics() const
{
    if (haptics_)
        return haptics_;
    return services_ ? services_->haptics() : nullptr;
}

void MoonPickerModel::softImpact() const
{
    if (Haptics* h = haptics())
        h->softImpact();
}

void MoonPickerModel::selection() const
{
    if (Haptics* h = haptics())
        h->selection();
}

void MoonPickerModel::dragChanged(QPointF translation)
{
    if (options_.empty())
        return;
    const int sel = clampedCurrent();
    const int count = int(options_.size());
    if (!touching_) {
        softImpact();
        MoonPresentation p;
        p.options = options_;
        p.accent = accent_;
        p.hoverIndex = sel;
        if (!header_.isEmpty())
            p.header = header_;
        // A frame never laid out is the all-zero rectangle: no centre to tie the tether to.
        if (frame_ != QRectF())
            p.triggerCenter = frame_.center();
        // Set before the menu opens and openChanged fires, so a handler reading open sees true.
        touching_ = true;
        startIndex_ = sel;
        hover_ = sel;
        moved_ = false;
        if (menu_)
            menu_->open(std::move(p));
        emit openChanged();
    }
    // Latches for the whole touch: dragging away and back still counts as a drag, not a tap.
    // Exactly 6 px is not yet a move.
    if (std::abs(translation.x()) > kMoveSlop || std::abs(translation.y()) > kMoveSlop)
        moved_ = true;
    // Translation is measured from the touch's start, so steps are added to startIndex_, not
    // hover_. From index 1 of 4 options with 44 px steps, 70 px is 1.59 steps, rounded to 2,
    // giving index 3.
    const int next = moonHoverIndex(startIndex_, translation.y(), stepHeight_, count);
    if (next == hover_)
        return;
    hover_ = next;
    if (menu_)
        menu_->setHoverIndex(next);
    selection();
}

void MoonPickerModel::dragEnded()
{
    if (!touching_)
        return;
    const int sel = clampedCurrent();
    // A tap on the last of 4 options chooses 0; with a single option it chooses the current one
    // and nothing is committed.
    const int chosen = moved_ ? hover_ : moonTapIndex(sel, int(options_.size()));
    // Cleared before committed is emitted, so a repeated dragEnded() from a handler returns at
    // once.
    touching_ = false;
    if (chosen != sel) {
        softImpact();
        emit committed(chosen);
    }
    if (menu_)
        menu_->close();
    emit openChanged();
}

} // namespace sorv
