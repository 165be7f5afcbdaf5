/*
 * Drives the gem cursor from frame to frame. Springs held in the caller's CursorFeel chase targets
 * set by the sound level, the live layer and Reduce Motion; the layout then turns their current
 * values into a place on the zoomed canvas, and the drawing pass paints the line first and the gem
 * over it. The feel has to be stepped before the layout is worked out, because the gem's size, and
 * so how far it keeps from the edges, follows the breath just computed. The feel is the only state
 * kept between frames.
 */
#include "canvas/painters/cursor_feel.h"

#include "canvas/painters/row_layout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorv {

namespace {

double nearest(double v)
{
    return std::round(v);
}

// Half the gem's height as a share of its square's side, with a margin of 0.05. The layout uses it
// both to keep the gem within the canvas and to size the gap in the line.
double keepInFactor()
{
    const auto& e = QXDiamond::extents();
    return (e.up + e.down) * 0.335 * 0.5 + 0.05;
}

// The underdamped breath spring can overshoot, and the breath scales sizes and margins, so it is
// bounded here: 2.0 becomes 1.4, and NaN becomes 1.
double sanitisedBreath(double b)
{
    return std::isfinite(b) ? std::clamp(b, 0.5, 1.4) : 1.0;
}

bool isLive(const BrushWaveformState& s)
{
    return s.liveLayer.has_value();
}

} // namespace

// Solves the damped spring equation in closed form, from the offset d and speed v at the start of
// the step, instead of integrating it. One branch each serves overdamped, underdamped and critical
// damping.
void QXJuice::Spring::step(double target, double dt, double omega, double zeta)
{
    // Written as negated comparisons so that NaN is turned away too; the spring then keeps its
    // state.
    if (!(dt > 0.0) || !(omega > 0.0) || !std::isfinite(target))
        return;
    // A spring that has gone bad restarts at rest on its target, or NaN would carry through every
    // later frame.
    if (!std::isfinite(x) || !std::isfinite(v)) {
        x = target;
        v = 0.0;
        return;
    }
    const double d = x - target;
    // Both limits stand slightly off 1 because r1 - r2 here, and wd below, shrink to zero at
    // critical damping and are divided by.
    if (std::isfinite(zeta) && zeta > 1.0001) {
        const double q = std::sqrt(zeta * zeta - 1.0);
        const double r1 = -omega * (zeta - q), r2 = -omega * (zeta + q);
        const double c1 = (v - r2 * d) / (r1 - r2), c2 = d - c1;
        const double e1 = std::exp(r1 * dt), e2 = std::exp(r2 * dt);
        x = c1 * e1 + c2 * e2 + target;
        v = c1 * r1 * e1 + c2 * r2 * e2;
    } else if (std::isfinite(zeta) && zeta < 0.9999) {
        // Negative damping would make the swing grow, so it counts as none.
        const double z = std::max(zeta, 0.0);
        const double wd = omega * std::sqrt(1.0 - z * z);
        const double a = z * omega;
        const double E = std::exp(-a * dt);
        const double c = std::cos(wd * dt), sn = std::sin(wd * dt);
        const double nx = E * (d * c + ((v + a * d) / wd) * sn) + target;
        const double nv = E * (v * c - ((v * a + omega * omega * d) / wd) * sn);
        x = nx;
        v = nv;
    } else {
        // Critical damping, which also takes a zeta that isn't finite.
        const double E = std::exp(-omega * dt);
        const double nx = E * (d + (v + omega * d) * dt) + target;
        const double nv = E * (v - (v + omega * d) * omega * dt);
        x = nx;
        v = nv;
    }
}

double gemReferenceSide()
{
    return QXDiamond::gemRect(0, 0, 32, 0).width();
}

void stepCursorFeel(CursorFeel& feel, const BrushWaveformState& s, double now, double level)
{
    const double L = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    // The first frame has no earlier time, so it only records `now`. A clock that stands still or
    // runs backwards moves nothing either, but the new time is still kept for the next frame.
    const double dt = feel.last ? now - *feel.last : 0.0;
    feel.last = now;
    if (!(dt > 0.0))
        return;
    // After a pause the springs and the spin move on by at most a tenth of a second, so the gem
    // doesn't leap when frames resume.
    const double h = std::min(dt, 0.1);
    const bool rm = s.reduceMotion;
    const bool live = isLive(s);
    // The square root lifts quiet sound: a level of 0.25 already gives half the swell, a target of
    // 1.175 out of at most 1.35.
    feel.breath.step(rm ? 1.0 : 1.0 + 0.35 * std::sqrt(L), h, 16, 0.7);
    feel.halo.step(live && !rm ? std::sqrt(L) : 0.0, h, 26, 0.8);
    feel.rate.step(live ? 2.0 : 1.0, h, 5, 1.0);
    if (!rm)
        feel.spin.advance(h, feel.rate.x, 3.2);
}

bool gemStill(const BrushWaveformState& s, const CursorFeel& feel)
{
    // A thousandth of the gem's size, well under a pixel.
    constexpr double kRest = 1e-3;
    const auto rests = [](const QXJuice::Spring& spring, double target) {
        return std::abs(spring.x - target) < kRest && std::abs(spring.v) < kRest * 10.0;
    };
    // The rate spring isn't asked: it only drives the spin, which Reduce Motion holds.
    return s.reduceMotion && rests(feel.breath, 1.0) && rests(feel.halo, 0.0);
}

// Works in canvas points: the row's height and the play fraction go through the zoom, x is snapped
// to device pixels and perhaps pinned at an edge, and the gem's rect is placed last, with the line
// measured from that rect.
CursorGemLayout cursorGemLayout(const BrushWaveformState& s, const CursorFeel& feel, double fraction,
                                double leftEdgeInWindow)
{
    const double W = s.width, H = s.height, scale = s.displayScale;
    double y;
    if (isLive(s)) {
        // An explicit height wins over the live layer's row; a live layer that gets no row sits at
        // mid-height.
        if (s.liveExplicitY) {
            y = *s.liveExplicitY * H;
        } else {
            const RowLayout rl = rowLayout(s.layers, &*s.liveLayer, false);
            if (rl.liveRow) {
                const RowMetrics rm = rowHeight(rl.rowCount, H, s.verticalMargin, s.stepRatio, s.maxLayerAmplitude);
                y = rm.firstRowY - rm.step * *rl.liveRow;
            } else {
                y = H / 2.0;
            }
        }
    } else {
        y = s.paintCursorY ? *s.paintCursorY * H : s.nextRowMidY(W, H);
    }
    const double yS = ((y / std::max(H, 1.0) - s.zoomCenterY) * s.zoomY + 0.5) * H;

    // With a pad of 10, a width of 220, a zoom of 2 centred on 0.5 and a fraction of 0.75, this
    // gives 10 + 200 * (0.25 * 2 + 0.5) = 210, the right end of the padded span.
    double x = s.edgePad + std::max(W - 2 * s.edgePad, 1.0) * ((fraction - s.zoomCenter) * s.zoomX + 0.5);
    if (std::isfinite(x) && scale > 0.0)
        x = nearest(x * scale) / scale;

    const double m0 = gemReferenceSide();
    const double b = sanitisedBreath(feel.breath.x);
    const double halfW = m0 * b * 0.335 * 0.8;

    CursorGemLayout out;
    double xp = x;
    if (s.cameraFollows && std::isfinite(x)) {
        // The inset the gem needs to stay whole in the window, less the room already left of the
        // canvas: a half width of 9 and a left edge at 4 give 6. The right side uses the same
        // inset. On a canvas too narrow for both, the gem isn't pinned.
        const double lo = std::max(0.0, halfW + 1.0 - leftEdgeInWindow);
        const double hi = W - lo;
        if (lo < hi) {
            if (x < lo) {
                xp = lo;
                out.pinned = true;
            } else if (x > hi) {
                xp = hi;
                out.pinned = true;
            }
        }
    }
    const double K = keepInFactor();
    const double r = b * m0 * K + 5.0;
    // Where the canvas is shorter than 2r the upper limit becomes r as well, so the gem settles at
    // r: a height of 40 with r = 25 gives 25.
    const double yp = std::isfinite(yS) ? std::min(std::max(H - r, r), std::max(r, yS)) : H / 2.0;

    out.rect = QXDiamond::gemRect(xp, yp, 32, scale);
    const double m = std::min(out.rect.width(), out.rect.height());
    out.lineX = scale > 0.0 ? out.rect.left() + nearest(scale * out.rect.width() * 0.5) / scale : out.rect.center().x();
    out.centreY = out.rect.center().y() - 0.06 * m + QXDiamond::centreOffset() * m;
    out.halfExtent = K * b * m + 5.0;
    // The line is judged by the true x but the gem by the pinned one, so a pinned gem still shows
    // when its position has scrolled out of view.
    out.lineVisible = std::isfinite(x) && x >= -2.0 && x <= W + 2.0;
    out.gemVisible = std::isfinite(xp) && xp >= -2.0 - halfW && xp <= W + 2.0 + halfW;
    return out;
}

// The feel is stepped even while the gem is out of view, so its springs are up to date when it
// returns.
GemCursorFrame stepGemCursor(const BrushWaveformState& s, double now, CursorFeel& feel, double level, double fraction,
                             double leftEdgeInWindow)
{
    stepCursorFeel(feel, s, now, level);
    GemCursorFrame frame;
    frame.layout = cursorGemLayout(s, feel, fraction, leftEdgeInWindow);
    if (!frame.layout.gemVisible)
        return frame;
    // Disarmed under Reduce Motion too, so turning that off later doesn't replay the arrival.
    if (feel.arrival.armed) {
        feel.arrival.start = now;
        feel.arrival.armed = false;
    }
    QXDiamond::Pose& pose = frame.pose;
    if (s.reduceMotion) {
        pose.spin = 0.55;
        pose.bob = 0.0;
        // Infinite time since arrival stands for an arrival long over.
        frame.elapsed = std::numeric_limits<double>::infinity();
    } else {
        pose.spin = feel.spin.phase;
        pose.bob = std::sin(2.0 * M_PI * std::fmod(now, 2.2) / 2.2);
        frame.elapsed = now - feel.arrival.start;
    }
    pose.halo = 1.0 + 1.6 * feel.halo.x;
    pose.haloSize = 1.0 + 0.3 * feel.halo.x;
    pose.breath = feel.breath.x;
    return frame;
}

CursorGemLayout paintOverlay(QPainter& p, const BrushWaveformState& s, double now, CursorFeel& feel, const Rgba& tint,
                             double level, double fraction, double leftEdgeInWindow, double overhang)
{
    const GemCursorFrame frame = stepGemCursor(s, now, feel, level, fraction, leftEdgeInWindow);
    if (!frame.layout.gemVisible)
        return frame.layout;
    p.save();
    p.translate(overhang, 0);
    drawGemCursor(p, frame.layout, tint, frame.pose, s.height, frame.elapsed, s.displayScale);
    p.restore();
    return frame.layout;
}

GemCursorLine gemCursorLine(const CursorGemLayout& layout, double height)
{
    GemCursorLine line;
    if (!layout.lineVisible || layout.pinned)
        return line;
    // With a height of 100, a centre at 50 and a half extent of 20, the pieces run 0 to 30 and 70
    // to 100. Clamping leaves a piece empty when the gem reaches that edge; `height` mustn't be
    // negative.
    const double a = std::clamp(layout.centreY - layout.halfExtent, 0.0, height);
    const double b = std::clamp(layout.centreY + layout.halfExtent, 0.0, height);
    line.visible = true;
    line.above = QRectF(layout.lineX - 0.75, 0, 1.5, a);
    line.below = QRectF(layout.lineX - 0.75, b, 1.5, height - b);
    return line;
}

void drawGemCursor(QPainter& p, const CursorGemLayout& layout, const Rgba& tint, const QXDiamond::Pose& pose,
                   double height, double elapsed, double scale)
{
    p.save();
    if (const GemCursorLine line = gemCursorLine(layout, height); line.visible) {
        const QColor c = toQColor(tint.withOpacity(0.55));
        p.fillRect(line.above, c);
        p.fillRect(line.below, c);
    }
    const QRectF& r = layout.rect;
    const std::optional<QPainterPath> mask =
        QXDitherIn::revealMask(elapsed, QXDiamond::haloBounds(r), 2.0, r.topLeft());
    const bool drawable = r.width() > 0 && r.height() > 0 && std::isfinite(r.left()) && std::isfinite(r.top());
    // No mask means the gem is drawn unclipped, while an empty mask means none of it shows yet.
    if (drawable && (!mask || !mask->isEmpty())) {
        if (mask)
            p.setClipPath(*mask, Qt::IntersectClip);
        // Must follow the clip, whose mask is in canvas coordinates; the gem itself is drawn from
        // its rect's corner.
        p.translate(r.topLeft());
        QXDiamond::drawGem(p, r.width(), r.height(), pose.sanitized(), tint, QXDiamond::HaloStyle::radial, false,
                           scale);
    }
    p.restore();
}

} // namespace sorv
