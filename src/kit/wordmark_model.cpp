/*
 * Derives the opacities of a glow from one shine value. The value is stored as given and clamped
 * on reading, and glowRings() recomputes its list on each call.
 */
#include "kit/wordmark_model.h"

#include "kit/blur_rings.h"

#include <algorithm>

namespace sorv {

double WordmarkModel::strength(double shine)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(shine > 0))
        return 0;
    return std::min(shine, 1.0);
}

double WordmarkModel::blurredEdge(double distance)
{
    return blurredEdgeCoverage(distance, glowRadius);
}

std::vector<double> WordmarkModel::ringOpacities(double shadowOpacity)
{
    // Each ring's target is the edge coverage at its distance, scaled by the shadow's opacity.
    return stackedRingOpacities(glowRadius, [&](double d) { return shadowOpacity * blurredEdge(d); });
}

QVariantList WordmarkModel::glowRings() const
{
    QVariantList list;
    for (double opacity : ringOpacities(shadowOpacity()))
        list.append(opacity);
    return list;
}

void WordmarkModel::setShine(qreal shine)
{
    if (shine_ == shine)
        return;
    shine_ = shine;
    emit shineChanged();
}

} // namespace sorv
