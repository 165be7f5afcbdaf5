/*
 * Turns blur and strength into a list of rings. The setters only store a value and announce the
 * change; the list is computed afresh on each read of rings().
 */
#include "kit/shadow_rings_model.h"

#include "kit/blur_rings.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace sorv {

void ShadowRingsModel::setBlur(qreal blur)
{
    if (blur_ == blur)
        return;
    blur_ = blur;
    emit ringsChanged();
}

void ShadowRingsModel::setStrength(qreal strength)
{
    if (strength_ == strength)
        return;
    strength_ = strength;
    emit ringsChanged();
}

QVariantList ShadowRingsModel::rings() const
{
    if (blur_ <= 0 || strength_ <= 0)
        return {};
    // Three deviations either side of the edge hold all but a trace of the blur.
    const double extent = 1.5 * blur_;
    // One ring per pixel until the cap: blur 10 spans 30 px in 30 rings, while blur 20 spans 60 px
    // in 48 rings, 1.25 px apart.
    const int count = std::min(kMostRings, std::max(1, int(std::ceil(2 * extent))));
    const double step = 2 * extent / count;
    // Ring 0 would lie at the inner limit and isn't listed. For blur 10, ring 1 reaches −14 and
    // ring 30 reaches 15.
    const auto reach = [&](double rings) { return -extent + rings * step; };
    const std::vector<double> opacities = stackedRingOpacities(
        count, [&](double rings) { return strength_ * blurredEdgeCoverage(reach(rings), blur_); });
    QVariantList list;
    for (int k = 1; k <= count; ++k)
        list.append(QVariantMap{{QStringLiteral("reach"), reach(k)},
                                {QStringLiteral("opacity"), opacities[std::size_t(k - 1)]}});
    return list;
}

} // namespace sorv
