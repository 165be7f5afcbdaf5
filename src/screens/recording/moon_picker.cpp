/*
 * Runs a press-and-drag option picker. The first drag update of a touch copies the options,
 * accent, header and anchor point into a presentation and opens the menu state with it; later
 * updates move the hovered index, and the end of the touch commits a choice. The model keeps its
 * own start and hover indices, so picking works with no menu attached, while the menu state holds
 * what is shown and answers geometry questions about it.
 */
#include "screens/recording/moon_picker.h"

#include "kit/blur_rings.h"
#include "kit/haptics.h"
#include "kit/kit_services.h"
#include "screens/recording/moon_geometry.h"

#include <QVariantMap>

#include <cmath>

namespace sorv {

QVariantList moonOptionsToVariant(const std::vector<MoonOption>& options)
{
    QVariantList list;
    for (const MoonOption& o : options)
        list.append(QVariantMap{{QStringLiteral("label"), o.label}, {QStringLiteral("phase"), o.phase}});
    return list;
}

std::vector<MoonOption> moonOptionsFromVariant(const QVariantList& list)
{
    std::vector<MoonOption> options;
    for (const QVariant& v : list) {
        const QVariantMap m = v.toMap();
        // An entry that lacks a key becomes an empty label or phase 0 instead of being dropped, so
        // the indices still match the incoming list.
        options.push_back({m.value(QStringLiteral("label")).toString(), m.value(QStringLiteral("phase")).toDouble()});
    }
    return options;
}

// ---- MoonMenuState ----

void MoonMenuState::open(MoonPresentation presentation)
{
    presentation_ = std::move(presentation);
    emit changed();
}

void MoonMenuState::setHoverIndex(int index)
{
    if (!presentation_ || presentation_->hoverIndex == index)
        return;
    presentation_->hoverIndex = index;
    emit changed();
}

void MoonMenuState::close()
{
    if (!presentation_)
        return;
    presentation_.reset();
    emit changed();
}

QVariantList MoonMenuState::options() const
{
    return presentation_ ? moonOptionsToVariant(presentation_->options) : QVariantList{};
}

int MoonMenuState::shownIndex() const
{
    // The hover index is stored as given and goes through clampMoonIndex here, so setHoverIndex
    // needs no range check of its own.
    return presentation_ ? clampMoonIndex(presentation_->hoverIndex, int(presentation_->options.size())) : 0;
}

QString MoonMenuState::shownLabel() const
{
    // The empty check must come before the subscript, since shownIndex returns a number even when
    // there is no option to index.
    if (!presentation_ || presentation_->options.empty())
        return {};
    return presentation_->options[std::size_t(shownIndex())].label;
}

QString MoonMenuState::header() const
{
    return presentation_ && presentation_->header ? *presentation_->header : QString();
}

QPointF MoonMenuState::triggerCenter() const
{
    return hasTriggerCenter() ? *presentation_->triggerCenter : QPointF();
}

double MoonMenuState::discAngle(int index) const
{
    return moonMenuDiscAngle(index, presentation_ ? int(presentation_->options.size()) : 0);
}

double MoonMenuState::discDiameter(int index) const
{
    return moonMenuDiscDiameter(index == shownIndex());
}

double MoonMenuState::discOpacity(int index) const
{
    return moonMenuDiscOpacity(index == shownIndex());
}

QPointF MoonMenuState::cardCentre(qreal width, qreal height) const
{
    return moonMenuCardCentre(QSizeF(width, height));
}

QPointF MoonMenuState::tetherControl(QPointF from, QPointF to) const
{
    return takeDropControlPoint(from, to);
}

QVariantList MoonMenuState::tetherGlow()
{
    // The glow reaches half the band's width plus the blur from its centre line, rounded up to
    // whole rings: a width of 2 and a blur of 3.5 give 4.5, so 5.
    const int reach = int(std::ceil(kTetherGlowWidth / 2 + kTetherGlowBlur));
    QVariantList rings;
    for (double opacity : stackedRingOpacities(reach, [](double d) {
             return kTetherGlowOpacity * blurredBandCoverage(d, kTetherGlowWidth, kTetherGlowBlur);
         }))
        rings.append(opacity);
    return rings;
}

// ---- MoonPickerModel ----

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
    // Stored unclamped, so the index may be set before its options arrive; clampedCurrent fits it
    // to the list on each use.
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
    // A haptics object held directly wins over the one from the services. With neither, the result
    // is null and the feedback calls do nothing.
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
        // Copied, not moved: the model still needs its options for the hover count and for the tap
        // rule at the end.
        p.options = options_;
        p.accent = accent_;
        p.hoverIndex = sel;
        if (!header_.isEmpty())
            p.header = header_;
        // A frame never laid out is the all-zero rectangle: no centre to tie the tether to.
        if (frame_ != QRectF())
            p.triggerCenter = frame_.center();
        touching_ = true;
        startIndex_ = sel;
        hover_ = sel;
        moved_ = false;
        if (menu_)
            menu_->open(std::move(p));
        emit openChanged();
    }
    // Once set, this stays set for the touch, so dragging out and back still counts as a drag.
    // Sideways movement counts too, though only the vertical part picks an option.
    if (std::abs(translation.x()) > kMoveSlop || std::abs(translation.y()) > kMoveSlop)
        moved_ = true;
    // The translation is applied to the index the touch started on, not to the last hovered one,
    // so repeated updates do not add up.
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
    // A drag takes the hovered option, while a touch within the slop asks moonTapIndex. Dragging
    // from option 2 to 4 and back to 2 commits nothing, because the choice equals the current
    // index.
    const int chosen = moved_ ? hover_ : moonTapIndex(sel, int(options_.size()));
    touching_ = false;
    if (chosen != sel) {
        softImpact();
        // The touch is already marked as over when this goes out. The current index is not changed
        // here; whoever handles the signal has to set it.
        emit committed(chosen);
    }
    if (menu_)
        menu_->close();
    emit openChanged();
}

} // namespace sorv
