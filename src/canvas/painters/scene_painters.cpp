/*
 * Places simulated things on the canvas and turns them into small shapes. The starfield is filled
 * straight into the painter. The ship and meadow passes first build a Camera from the state, then
 * map each position, drop what cannot show and hand the rest to a ShapeSink, later shapes over
 * earlier ones. Their painter versions wrap the same functions in a CoverageSink between a save
 * and a restore. Each pass draws nothing unless the canvas is more than one unit wide and high.
 */
#include "canvas/painters/scene_painters.h"

#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/starfield.h"
#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// The canvas mapping of simulation positions, and what of the canvas the sink can show.
struct Camera {
    // W is the width between the two side pads, held to at least 1 so that a canvas narrower than
    // its pads still maps left to right.
    double w, h, W, zoomX, zoomY, cx, cy, pad;
    // Held by reference, so a Camera must not outlive the sink it was made with.
    const ShapeSink& sink;
    Camera(const BrushWaveformState& s, const ShapeSink& sink)
        : w(s.width), h(s.height), W(std::max(s.width - 2 * s.edgePad, 1.0)), zoomX(s.zoomX), zoomY(s.zoomY),
          cx(s.zoomCenter), cy(s.zoomCenterY), pad(s.edgePad), sink(sink)
    {}
    // The zoom centre lands in the middle of the canvas. With width 1000, pad 50, zoomX 2 and
    // centre 0.5, x = 0.75 gives 50 + 900 * (0.25 * 2 + 0.5) = 950. The pad applies sideways only;
    // y spans the full height.
    QPointF map(double x, double y) const
    {
        return QPointF(pad + W * ((x - cx) * zoomX + 0.5), ((y - cy) * zoomY + 0.5) * h);
    }
    // Nothing within r of p shows: off the canvas, or off the strip the sink paints.
    bool culled(const QPointF& p, double r) const
    {
        // The canvas test is cheap and comes first. With r = 20, a centre at x = -15 passes it and
        // one at -25 is dropped without asking the sink.
        return p.x() < -r || p.x() > w + r || p.y() < -r || p.y() > h + r ||
            !sink.reaches(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r));
    }
};

// Whole number nearest to v, halves away from zero.
double snap(double v)
{
    return std::round(v);
}

// A regular polygon with its corners on the circle of radius r, so culling by r covers it. The
// seed picks both the corner count and the turn, which keeps a shape the same from frame to frame.
QPainterPath blob(const QPointF& c, double r, float seed)
{
    // A seed from 0 to 1 gives 5 to 8 corners: 0.5 gives int(1.9995) + 5 = 6. The factor just
    // under 4 keeps a seed of 1 at 8 instead of 9.
    const int k = int(seed * 3.999f) + 5;
    QPainterPath path;
    for (int j = 0; j < k; ++j) {
        const double a = double(seed) * 6.2831 + 2.0 * M_PI * j / k;
        const QPointF v(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (j == 0)
            path.moveTo(v);
        else
            path.lineTo(v);
    }
    path.closeSubpath();
    return path;
}

} // namespace

void paintStarfield(QPainter& p, const BrushWaveformState& s)
{
    // Written as !(x > 1) so that a NaN size is turned away too.
    if (!s.starfield || !(s.width > 1.0) || !(s.height > 1.0))
        return;
    // How far the view centre is from the middle, with the sign turned, so stars move against the
    // camera.
    const float ox = float(0.5 - s.zoomCenter), oy = float(0.5 - s.zoomCenterY);
    p.save();
    p.setPen(Qt::NoPen);
    QPainterPath star;
    for (const Starfield::Layer& layer : s.starfield->layers) {
        for (const Starfield::Star& st : layer.stars) {
            // Each layer shifts by its own share of the offset, and subtracting the floor wraps
            // the result into the canvas. With zoomCenter 0.6 and parallax 0.5 the shift is -0.05,
            // so a star at 0.02 goes to -0.03 and shows at 0.97.
            const float fx = st.x + layer.parallax * ox;
            const float fy = st.y + layer.parallax * oy;
            const double px = double(fx - std::floor(fx)) * s.width;
            const double py = double(fy - std::floor(fy)) * s.height;
            // The size is used as it is, without the zoom: stars keep their size while the camera
            // zooms.
            const double r = st.size;
            star.clear();
            star.moveTo(px, py - r);
            star.lineTo(px + r, py);
            star.lineTo(px, py + r);
            star.lineTo(px - r, py);
            star.closeSubpath();
            p.fillPath(star, QColor::fromRgbF(1, 1, 1, std::clamp(st.bright * 0.85f, 0.0f, 1.0f)));
        }
    }
    p.restore();
}

void shipShapes(ShapeSink& sink, const BrushWaveformState& s)
{
    if (!(s.width > 1.0) || !(s.height > 1.0))
        return;
    const Camera cam(s, sink);
    const sim::ShipPuffTrail* trail = s.shipPuffTrail;
    if (trail) {
        const int N = int(trail->puffs.size());
        // At least 1, since the opacity below divides by it.
        const int fadeSlots = trail->fadeOutSlots >= 1 ? trail->fadeOutSlots : 1;
        const Rgba foam = s.foam;
        for (int i = 0; i < N; ++i) {
            const auto& puff = trail->puffs[std::size_t(i)];
            if (!puff.alive)
                continue;
            const double r = 6.5 * s.zoomX * puff.sizeScale;
            const QPointF c = cam.map(puff.x, puff.y);
            if (cam.culled(c, r))
                continue;
            // Slots behind the head in the ring, with the head itself at 0. For N = 10 and head =
            // 3, slot 3 has age 0, slot 4 age 1 and slot 2 age 9. The second + N brings a negative
            // remainder back into range.
            const int age = ((i - trail->head + N) % N + N) % N;
            // Opacity rises with age until fadeSlots, then stays level. With fadeSlots 20 and
            // spawnAge 1, age 5 gives 0.025 and age 20 or more gives 0.1.
            const double o = std::min(double(age) / fadeSlots, 1.0) * puff.spawnAge * 0.1;
            sink.fill(blob(c, r, puff.seed), toQColor(foam.withOpacity(std::clamp(o, 0.0, 1.0))));
        }
        // The floor of 2 takes over below a zoom of about 0.83, so shots stay visible when zoomed
        // out.
        const double rho = std::max(2.4 * s.zoomX, 2.0);
        for (const auto& shot : trail->projectiles) {
            if (!shot.alive)
                continue;
            const QPointF c = cam.map(shot.x, shot.y);
            if (!cam.culled(c, rho))
                sink.fillEllipse(c, rho, rho, Qt::white);
        }
    }
    if (s.sorvShipSwarm && !s.sorvShipSwarm->bees.empty()) {
        QPen pen(Qt::white);
        pen.setWidthF(std::max(2.0 * s.zoomX, 1.6));
        const double L = 6.5 * s.zoomX;
        const auto& bees = s.sorvShipSwarm->bees;
        for (std::size_t i = 0; i < bees.size(); ++i) {
            // Ships and bees are paired by index. A bee without a ship entry is still drawn, with
            // heading 0.
            const sim::ShipPuffTrail::ShipState* ship = trail && i < trail->ships.size() ? &trail->ships[i] : nullptr;
            if (ship && ship->lifecycle == sim::ShipPuffTrail::Lifecycle::exploding)
                continue;
            const QPointF c = cam.map(bees[i].x, bees[i].y);
            if (cam.culled(c, L))
                continue;
            const double th = ship ? ship->heading : 0.0;
            const double cs = std::cos(th), sn = std::sin(th);
            // Turns an offset in the ship's own frame, nose along +x, by the heading and moves it
            // to c.
            const auto at = [&](double lx, double ly) {
                return QPointF(c.x() + lx * cs - ly * sn, c.y() + lx * sn + ly * cs);
            };
            // The three corners average to c, so the hull turns about its centre. At zoom 1 the
            // nose is 4.33 units ahead and the tail corners are 2.17 behind and 3 to each side;
            // all lie within the culling radius L.
            const QPointF hull[3] = {at(2 * L / 3, 0), at(-L / 3, -3 * s.zoomX), at(-L / 3, 3 * s.zoomX)};
            sink.strokePolygon(hull, pen);
        }
    }
    if (trail) {
        const double lw = std::max(1.8 * s.zoomX, 1.2);
        for (const auto& piece : trail->debris) {
            if (!piece.alive || !(piece.life > 0.02f))
                continue;
            // Half the piece's length, which is a fraction of the canvas width: length 0.02 on
            // 1000 units at zoom 1 gives 10 to each side of the centre.
            const double l = s.zoomX * piece.length * 0.5 * s.width;
            const QPointF c = cam.map(piece.x, piece.y);
            const QPointF a(c.x() - l * std::cos(piece.angle), c.y() - l * std::sin(piece.angle));
            const QPointF b(c.x() + l * std::cos(piece.angle), c.y() + l * std::sin(piece.angle));
            // Dropped only when both ends are past the same edge, so a long piece that crosses the
            // canvas with both ends outside is kept.
            if ((a.x() < 0 && b.x() < 0) || (a.x() > s.width && b.x() > s.width) || (a.y() < 0 && b.y() < 0) ||
                (a.y() > s.height && b.y() > s.height))
                continue;
            QPen pen(QColor::fromRgbF(1, 1, 1, std::clamp(piece.life, 0.0f, 1.0f)));
            pen.setWidthF(lw);
            sink.strokeSegment(a, b, pen);
        }
    }
}

void paintShips(QPainter& p, const BrushWaveformState& s)
{
    // Undoes whatever the sink changes in the painter's state.
    p.save();
    CoverageSink sink(p, &CoverageSink::Scratch::ofThisThread());
    shipShapes(sink, s);
    p.restore();
}

void meadowShapes(ShapeSink& sink, const BrushWaveformState& s, bool behind)
{
    if (!(s.width > 1.0) || !(s.height > 1.0))
        return;
    const Camera cam(s, sink);
    if (const sim::ParticleField* pf = s.particleField) {
        const Rgba foam = s.foam;
        // z, sizeSeed, px and py are read with the same index, so each needs at least count
        // entries.
        for (int i = 0; i < pf->count; ++i) {
            const double z = pf->z[std::size_t(i)];
            // Splits the seeds between the two passes without overlap: z below 0.45 is drawn with
            // behind set, 0.45 and above without.
            if ((z >= 0.45) == behind)
                continue;
            const double seed = pf->sizeSeed[std::size_t(i)];
            // Size grows with z, and a seed from 0 to 1 varies it by a quarter either way. At zoom
            // 1 and seed 0.5, z = 0 gives 1.5 and z = 1 gives 21.5.
            const double r = s.zoomX * (20.0 * std::pow(z, 1.3) + 1.5) * (0.5 * seed + 0.75);
            const QPointF m = cam.map(pf->px[std::size_t(i)], pf->py[std::size_t(i)]);
            // Snapped before culling, so the test sees the centre that is drawn.
            const QPointF c(snap(m.x()), snap(m.y()));
            if (cam.culled(c, r))
                continue;
            // Larger, nearer seeds are fainter: 0.08 at z = 0 down to 0.04 at z = 1.
            sink.fill(blob(c, r, float(seed)), toQColor(foam.withOpacity(std::clamp(0.08 - 0.04 * z, 0.0, 1.0))));
        }
    }
    if (!behind && s.beeSwarm) {
        const QColor beeColour = QColor::fromRgbF(0.96f, 0.8f, 0.3f, 0.95f);
        const double side = 5.0 * s.zoomX;
        for (const auto& bee : s.beeSwarm->bees) {
            const QPointF c = cam.map(bee.x, bee.y);
            if (cam.culled(c, side))
                continue;
            sink.fillRect(QRectF(snap(c.x() - side / 2), snap(c.y() - side / 2), side, side), beeColour);
        }
    }
    if (!behind && s.gnatSwarm && s.zoomX > 2.0) {
        // Gnats fade in between zoom 2 and 3: opacity 0.275 at 2.5, and 0.55 from 3 on.
        const QColor gnat = QColor::fromRgbF(0, 0, 0, float(std::min(s.zoomX - 2.0, 1.0) * 0.55));
        const sim::GnatSwarm& g = *s.gnatSwarm;
        for (std::size_t k = 0; k < g.swarms.size(); ++k) {
            const int start = k < g.gnatStart.size() ? g.gnatStart[k] : 0;
            const int count = g.swarms[k].count;
            // A swarm is a run of count gnats from its start. The second bound stops a run that
            // reaches past the end of the list.
            for (int j = start; j < start + count && j < int(g.gnats.size()); ++j) {
                const QPointF c = cam.map(g.gnats[std::size_t(j)].x, g.gnats[std::size_t(j)].y);
                if (cam.culled(c, 2.0))
                    continue;
                // The centre is snapped, not the corner, and the size is fixed whatever the zoom.
                sink.fillRect(QRectF(snap(c.x()) - 1.6, snap(c.y()) - 1.6, 3.2, 3.2), gnat);
            }
        }
    }
}

void paintMeadow(QPainter& p, const BrushWaveformState& s, bool behind)
{
    p.save();
    CoverageSink sink(p, &CoverageSink::Scratch::ofThisThread());
    meadowShapes(sink, s, behind);
    p.restore();
}

} // namespace sorv
