/*
 * Draws layers as simple filled shapes. render() works out one amplitude and row spacing from the
 * layers without an explicit Y, then hands each layer in list order to drawLayer() with its
 * colour, opacity and centre line, so later layers cover earlier ones. drawLayer() thins the
 * strokes by a stride and fills one outline for strata and calm, or one triangle per kept stroke
 * for the other styles. image() sends the same drawing into a transparent image.
 */
#include "canvas/painters/waveform_preview.h"

#include "look/palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace sorv {

Rgba WaveformPreview::layerColor(std::size_t i) const
{
    const WaveformLayer& l = layers[i];
    // A layer's own colour wins, even over `baseColor` for the first layer.
    if (l.explicitColor)
        return Rgba::rgb(l.explicitColor->r, l.explicitColor->g, l.explicitColor->b);
    if (i == 0)
        return baseColor;
    const auto& cycle = overdubPalette();
    // Layer 1 takes the first palette colour, and the index wraps when the palette runs out.
    return cycle[(i - 1) % cycle.size()];
}

double WaveformPreview::layerAlpha(std::size_t i) const
{
    if (i == 0)
        return baseAlpha;
    // With the defaults layer 1 gets 0.42 and layer 4 gets 0.60; layer 5 would get 0.66 and is
    // held at 0.62.
    return std::min(snapshotAlphaStart + snapshotAlphaStep * double(i - 1), snapshotAlphaMax);
}

void WaveformPreview::render(QPainter& p, const QSizeF& size) const
{
    if (layers.empty())
        return;
    const double W = size.width(), H = size.height();
    const int c = int(std::count_if(layers.begin(), layers.end(), [](const WaveformLayer& l) { return !l.explicitY; }));
    const int n = std::max(c, 1);
    // Solved so that n - 1 steps plus one amplitude above and below fill `verticalMargin` of the
    // height. With the defaults, H = 100 and n = 5 this is 85 / 3 = 28.3, with a step of 7.1; a
    // single row would get 42.5 and is capped at 36.
    const double amplitude = std::min(verticalMargin * H / (stepRatio * (n - 1) + 2.0), maxLayerAmplitude * H);
    const double step = stepRatio * amplitude;
    const double firstRowY = H / 2.0 + step * (n - 1) / 2.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    int row = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const WaveformLayer& l = layers[i];
        // Only layers without an explicit Y use up a row. The first sits lowest and the others
        // step upwards.
        const double centreY = l.explicitY ? *l.explicitY * H : firstRowY - step * row++;
        drawLayer(l, p, layerColor(i), W, H, layerAlpha(i), centreY, amplitude);
    }
    p.restore();
}

void WaveformPreview::drawLayer(const WaveformLayer& layer, QPainter& p, const Rgba& color, double W, double,
                                double alpha, double centreY, double amplitude) const
{
    const std::size_t m = layer.strokes.size();
    if (m == 0)
        return;
    const double total = double(std::max<std::int64_t>(totalSamples, 1));
    const double s0 = double(layer.startSample) / total;
    const double x0 = s0 * W;
    const double w = std::max(std::min(double(layer.startSample + layer.lengthSamples) / total, 1.0) - s0, 0.0001) * W;
    // The division rounds down, so more than `targetStrokes` marks can remain: with a target of
    // 80, 200 strokes give stride 2 and 100 marks, while 159 strokes are all kept.
    const std::size_t stride = std::max<std::size_t>(m / std::size_t(std::max(targetStrokes, 1)), 1);
    // A single stroke sits at the start; the general formula would divide zero by zero.
    auto tk = [m](std::size_t k) { return m == 1 ? 0.0 : double(k) / double(m - 1); };
    auto amp = [&layer](std::size_t k) { return double(layer.strokes[k].amplitude); };
    auto clamped = [&](std::size_t k) { return std::clamp(amp(k), 0.0, 1.0); };

    if (style == WaveformStyle::strata) {
        QPainterPath path;
        for (std::size_t k = 0; k < m; k += stride) {
            const QPointF pt(x0 + w * tk(k), centreY - 1.1 * amplitude * clamped(k));
            k == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        // The lower edge runs back over the same strokes, from the last one the upper edge
        // visited: 9 strokes at stride 3 start at 6. k is unsigned, so the loop stops before a
        // subtraction that would wrap.
        for (std::size_t k = (m - 1) / stride * stride;; k -= stride) {
            path.lineTo(x0 + w * tk(k), centreY + 1.1 * amplitude * clamped(k));
            if (k < stride)
                break;
        }
        path.closeSubpath();
        p.fillPath(path, toQColor(color.withOpacity(alpha * 0.75)));
        return;
    }
    if (style == WaveformStyle::calm) {
        const double b = centreY + amplitude;
        QPainterPath path(QPointF(x0, b));
        for (std::size_t k = 0; k < m; k += stride)
            path.lineTo(x0 + w * tk(k), b - 2.0 * amplitude * clamped(k));
        // The stride can step over the last stroke, so it is added here to carry the outline to
        // the right end.
        path.lineTo(x0 + w * tk(m - 1), b - 2.0 * amplitude * clamped(m - 1));
        path.lineTo(x0 + w, b);
        path.closeSubpath();
        p.fillPath(path, toQColor(color.withOpacity(alpha * 0.9)));
        return;
    }

    // Rounded up to match the loop below: 10 strokes at stride 3 draw 0, 3, 6 and 9, which is 4
    // slots.
    const std::size_t count = (m + stride - 1) / stride;
    const double slotW = w / double(count);
    const bool grass = style == WaveformStyle::grass;
    const double halfBase =
        grass ? std::max(slotW * 0.32, 0.6) : std::max(slotW * triangleBaseScale, triangleMinBaseHalf);
    const double base = grass ? centreY + amplitude : centreY;
    for (std::size_t j = 0, k = 0; k < m; ++j, k += stride) {
        const double x = x0 + slotW * (double(j) + 0.5);
        const double h = amp(k) * amplitude;
        // The side alternates by mark number j, not stroke index k, which would be even for every
        // mark at an even stride.
        const double tipY = grass ? base - h : (j % 2 == 0 ? centreY - h : centreY + h);
        const QPointF tri[3] = {QPointF(x - halfBase, base), QPointF(x + halfBase, base), QPointF(x, tipY)};
        const double o = (amp(k) * 0.68 + 0.32) * alpha;
        p.setBrush(toQColor(color.withOpacity(o)));
        p.drawPolygon(tri, 3);
        if (cursorFrac) {
            // Falls off in a straight line from the cursor: with the defaults, a mark 40 points
            // away gets 0.5 * 0.9 = 0.45, and one 80 points away gets none. The light is the same
            // triangle in white over the mark.
            const double sp = 1.0 - std::fabs(x - *cursorFrac * W) / cursorSpotlightFalloffPoints;
            const double light = sp >= 0.0 ? std::min(sp * cursorSpotlightPeak, 0.9) : 0.0;
            if (light > 0.01) {
                p.setBrush(QColor::fromRgbF(1, 1, 1, float(std::min(o * light, 1.0))));
                p.drawPolygon(tri, 3);
            }
        }
    }
}

QImage WaveformPreview::image(const QSize& size, double scale) const
{
    QImage img(
        QSize(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale)))),
        QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Set before the painter is made, so render() can work in points whatever the scale.
    img.setDevicePixelRatio(scale);
    QPainter p(&img);
    render(p, QSizeF(size));
    return img;
}

} // namespace sorv
