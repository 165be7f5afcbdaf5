/*
 * Cuts a rectangle along each axis at device-pixel borders, then pairs the pieces of both axes so
 * that partly covered pixels become rectangles of lower opacity. The resulting list is later
 * matched against a parent node's children, which are kept and changed in place from one call to
 * the next.
 */
#include "canvas/view/covered_rects.h"

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGTransformNode>

#include <cmath>

namespace sorv {

namespace {

// The pieces of [lo, hi] cut at whole pixels, each with the share of its pixel it covers.
struct Span {
    double lo, hi, cover;
};
// Returns the number of pieces written. For 2.25 to 5.5 these are 2–3 with cover 0.75, 3–5 with 1,
// and 5–6 with 0.5. Empty, reversed or non-finite ranges give 0, which leaves the whole rectangle
// without pieces.
int pixelSpans(double lo, double hi, Span out[3])
{
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return 0;
    const double a = std::floor(lo), b = std::ceil(hi);
    if (b - a <= 1.0) {
        out[0] = {a, b, hi - lo};
        return 1;
    }
    // A border pixel partly covered on each side, whole pixels between them as one piece.
    int n = 0;
    const double first = lo > a ? a + 1.0 : a, last = hi < b ? b - 1.0 : b;
    if (lo > a)
        out[n++] = {a, a + 1.0, a + 1.0 - lo};
    if (last > first)
        out[n++] = {first, last, 1.0};
    if (hi < b)
        out[n++] = {b - 1.0, b, hi - (b - 1.0)};
    return n;
}

} // namespace

void appendCoveredRect(const QRectF& r, const Rgba& colour, double scale, double originX, std::vector<CoveredRect>& out)
{
    const double k = scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
    Span xs[3], ys[3];
    const int nx = pixelSpans((r.left() + originX) * k, (r.right() + originX) * k, xs);
    const int ny = pixelSpans(r.top() * k, r.bottom() * k, ys);
    // The shares multiply, so a corner pixel half covered both ways gets a quarter of the opacity.
    // Dividing by k returns to units, with originX still included in x.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            out.push_back({QRectF(QPointF(xs[i].lo / k, ys[j].lo / k), QPointF(xs[i].hi / k, ys[j].hi / k)),
                           colour.withOpacity(colour.opacity * xs[i].cover * ys[j].cover)});
}

void setRectangleNodes(QQuickWindow& window, QSGTransformNode& parent, const std::vector<CoveredRect>& rects)
{
    while (parent.childCount() > int(rects.size())) {
        QSGNode* last = parent.lastChild();
        parent.removeChildNode(last);
        delete last;
    }
    while (parent.childCount() < int(rects.size()))
        parent.appendChildNode(window.createRectangleNode());
    QSGNode* child = parent.firstChild();
    for (const CoveredRect& r : rects) {
        // The cast holds only while this function alone fills the parent.
        auto* node = static_cast<QSGRectangleNode*>(child);
        if (node->rect() != r.rect)
            node->setRect(r.rect);
        const QColor c = toQColor(r.colour);
        if (node->color() != c)
            node->setColor(c);
        child = child->nextSibling();
    }
}

} // namespace sorv
