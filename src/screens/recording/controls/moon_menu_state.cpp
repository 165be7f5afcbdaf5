/*
 * Holds the one presentation that pickers write and the overlay reads, and derives the displayed
 * values from it on demand. A picker opens it, moves the highlight and closes it; these changes
 * share a single changed signal, so bindings reread everything together. While it is empty the
 * getters fall back to neutral values, and the layout calls pass through to the geometry
 * functions.
 */
#include "screens/recording/controls/moon_menu_state.h"

#include "kit/blur_rings.h"
#include "screens/recording/controls/moon_geometry.h"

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
        // A missing key reads as an invalid variant, giving an empty label or phase 0 rather than
        // dropping the entry, so indices still line up.
        const QVariantMap m = v.toMap();
        options.push_back({m.value(QStringLiteral("label")).toString(), m.value(QStringLiteral("phase")).toDouble()});
    }
    return options;
}

void MoonMenuState::open(MoonPresentation presentation)
{
    presentation_ = std::move(presentation);
    emit changed();
}

void MoonMenuState::setHoverIndex(int index)
{
    // A hover arriving while the menu is closed is ignored; the index is stored unclamped, and
    // shownIndex() clamps it when read.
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
    return presentation_ ? clampMoonIndex(presentation_->hoverIndex, int(presentation_->options.size())) : 0;
}

QString MoonMenuState::shownLabel() const
{
    // shownIndex() is 0 for an empty list, which would index past its end.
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
    // Half the band plus the blur: 10 / 2 + 9 = 14 px.
    const int reach = int(std::ceil(kTetherGlowWidth / 2 + kTetherGlowBlur));
    QVariantList rings;
    for (double opacity : stackedRingOpacities(reach, [](double d) {
             return kTetherGlowOpacity * blurredBandCoverage(d, kTetherGlowWidth, kTetherGlowBlur);
         }))
        rings.append(opacity);
    return rings;
}

} // namespace sorv
