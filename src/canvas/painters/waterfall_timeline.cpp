/*
 * Paints the takes as rows stacked from the bottom up, then lays the visible window, the loop
 * region, its handles and the cursor over them in that order, so later marks cover earlier ones.
 * Positions come in as fractions and are clamped to 0 to 1 before being scaled by the width. The
 * drag class goes the other way, from a pointer x to a fraction, and holds its mode between calls.
 * Its end() has to be called between drags, or the next one keeps the old mode.
 */
#include "canvas/painters/waterfall_timeline.h"

#include "canvas/painters/scene_styles.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

constexpr int kCols = 96;

// std::clamp hands NaN back, since its comparisons with it are false, so NaN is turned into 0
// first.
double clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

void paintRow(QPainter& p, const WaveformLayer& l, Rgba mutedToken, double total, double W, double rowTop, double rowH)
{
    const double s = clamp01(double(l.startSample) / total);
    const double e = clamp01(double(l.startSample + l.lengthSamples) / total);
    const double x0 = s * W;
    // A very short take still gets one unit of width.
    const double span = std::max(e * W - x0, 1.0);
    const double bottom = rowTop + rowH;
    // Only a whole stored row is read as cells; a shorter one (a hand-edited sketch) falls
    // back to the strokes, like a take without one.
    if (hasFullSpectral(l)) {
        const double colW = span / kCols, cellH = rowH / 6.0;
        for (int c = 0; c < kCols; ++c)
            for (int b = 1; b <= 6; ++b) {
                // Cells are stored band after band, with band 1 at the bottom of the row: column 2
                // of band 3 is index 2 * 96 + 2 = 194.
                const double v = (*l.spectral)[std::size_t((b - 1) * kCols + c)];
                // Written as a negated test so that NaN is skipped along with the faint cells.
                if (!(v > 0.04))
                    continue;
                const Rgba col = waterfallRamp(v, 1.0).withOpacity(std::min(0.2 + 0.8 * v, 1.0));
                p.fillRect(QRectF(x0 + colW * c, bottom - cellH * b, colW + 0.4, std::max(cellH, 0.5)), toQColor(col));
            }
        return;
    }
    const std::size_t m = l.strokes.size();
    if (m == 0)
        return;
    const double colW = span / double(m);
    const double middle = rowTop + rowH / 2.0;
    const QColor muted = toQColor(mutedToken.withOpacity(0.55));
    for (std::size_t k = 0; k < m; ++k) {
        // Half the bar's height: a full amplitude reaches 0.45 of the row each way from the
        // middle, so the bar fills 0.9 of it.
        const double a = std::min(double(l.strokes[k].amplitude), 1.0) * rowH * 0.45;
        if (a > 0.3)
            p.fillRect(QRectF(x0 + colW * double(k), middle - a, std::max(colW, 0.6), 2 * a), muted);
    }
}

} // namespace

std::pair<double, double> timelineWindowSpan(double windowCentre, double windowWidth, double W)
{
    double ww = windowWidth >= 1.0 ? W : std::max(std::isnan(windowWidth) ? 1.0 : windowWidth, 0.005) * W;
    ww = std::max(ww, 2.0);
    // With W = 400, centre 0.9 and width 0.25 the window is 100 wide and would start at 310; the
    // next line pulls it back to 300 so it ends at the strip's edge. The limit to 0 comes last
    // because W - ww is negative on a strip narrower than 2.
    double wx = clamp01(windowCentre) * W - ww / 2.0;
    wx = std::max(std::min(wx, W - ww), 0.0);
    return {wx, ww};
}

void paintWaterfallTimeline(QPainter& p, const WaterfallTimelineInput& in, double W, double H)
{
    p.save();
    p.fillRect(QRectF(0, 0, W, H), toQColor(in.surface.withOpacity(0.35)));
    // At least 1, so an empty sketch does not divide by zero.
    const double total = double(std::max<std::int64_t>(in.totalSamples, 1));
    const double rowH = H / double(std::max<std::size_t>(in.layers.size(), 1));
    for (std::size_t i = 0; i < in.layers.size(); ++i)
        paintRow(p, in.layers[i], in.muted, total, W, H - rowH * double(i + 1), rowH);

    p.setRenderHint(QPainter::Antialiasing, true);
    const Rgba accent = in.accent, foam = in.foam;
    const auto [wx, ww] = timelineWindowSpan(in.windowCentre, in.windowWidth, W);
    p.fillRect(QRectF(wx, 0, ww, H), toQColor(foam.withOpacity(0.1)));
    QPen outline(toQColor(accent.withOpacity(0.75)));
    outline.setWidthF(1.0);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(wx, 0, ww, H));

    const double rs = clamp01(in.regionStart) * W, re = clamp01(in.regionEnd) * W;
    if (in.regionActive && rs < re)
        p.fillRect(QRectF(rs, 0, re - rs, H), toQColor(accent.withOpacity(0.1)));
    QPen handle(toQColor(accent.withOpacity(in.regionActive ? 0.95 : 0.45)));
    handle.setWidthF(1.5);
    const QColor grip = toQColor(accent.withOpacity(in.regionActive ? 0.95 : 0.5));
    for (const double x : {rs, re}) {
        p.setPen(handle);
        p.drawLine(QPointF(x, 0), QPointF(x, H));
        // The start grip lies to the right of its line and the end grip to the left. The equality
        // is exact because x is a copy of rs or re; when the two coincide, both passes draw the
        // start grip.
        p.fillRect(QRectF(x == rs ? rs : re - 7.0, 0, 7, 7), grip);
    }
    if (in.cursorFrac) {
        QPen cursor(toQColor(foam));
        cursor.setWidthF(1.5);
        p.setPen(cursor);
        const double x = clamp01(*in.cursorFrac) * W;
        p.drawLine(QPointF(x, 0), QPointF(x, H));
    }
    p.restore();
}

WaterfallTimelineDrag::DragMode WaterfallTimelineDrag::chooseMode(double startX, double W, double regionStart,
                                                                  double regionEnd)
{
    // With W = 200 and a region from 0.5 to 0.55 the handles sit at 100 and 110. A drag from 98 is
    // within reach of both and takes the end one, though the start is nearer.
    if (std::fabs(startX - regionEnd * W) < kHandleReach)
        return DragMode::end;
    if (std::fabs(startX - regionStart * W) < kHandleReach)
        return DragMode::start;
    return DragMode::scrub;
}

WaterfallTimelineDrag::Report WaterfallTimelineDrag::change(double startX, double x, double W, double regionStart,
                                                            double regionEnd)
{
    // Later changes ignore `startX` and the region: the handle moves during the drag, and choosing
    // again could switch to another mode.
    if (!mode_)
        mode_ = chooseMode(startX, W, regionStart, regionEnd);
    const double f = clamp01(W < 1.0 ? x : x / W);
    return Report{*mode_, f};
}

} // namespace sorv
