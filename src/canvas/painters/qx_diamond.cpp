/*
 * Draws a spinning gem as flat painter paths. drawGem sanitises the pose, lays down the optional
 * floor shadow and the halo, then takes the turned and tilted triangles from visibleFaces,
 * projects them, shades each through faceShade and paints it with fillFace. gemRect, haloBounds
 * and gemCentre repeat the same proportions (0.335 of the square per model unit, 0.06 upwards), so
 * these must change together. Soft halo pictures sit in a cache behind a mutex; the other shared
 * values are constants built on first use.
 */
#include "canvas/painters/qx_diamond.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace sorv::QXDiamond {

namespace {

constexpr double kCos03 = 0.955336489125606;
constexpr double kSin03 = 0.29552020666133955;

double nearest(double v)
{
    return std::round(v); // halves away from zero
}

V sub(const V& a, const V& b)
{
    return V{a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Turns v about the vertical axis by the spin, given as its cosine c and sine n, then tilts it by
// a fixed 0.3 rad about the horizontal axis. Positive z points to the viewer, so the top apex
// leans forward, to z = 0.95 × 0.2955 ≈ 0.28.
V transform(const V& v, double c, double n)
{
    const double x = v.x * c + v.z * n;
    const double z = v.z * c - v.x * n;
    return V{x, v.y * kCos03 - z * kSin03, v.y * kSin03 + z * kCos03};
}

struct Tone {
    double black, white;
};
// Indexed by tone, dark to light; tone 2 is the plain tint. A channel of 0.5 becomes 0.13, 0.28,
// 0.5 and 0.71 across the four.
constexpr Tone kTones[4] = {{0.74, 0}, {0.44, 0}, {0, 0}, {0, 0.42}};

QColor toneColour(const Rgba& tint, int level)
{
    const Tone t = kTones[std::clamp(level, 0, 3)];
    const auto ch = [&](double c) { return (c * (1.0 - t.black)) * (1.0 - t.white) + t.white; };
    return toQColor(Rgba{ch(tint.red), ch(tint.green), ch(tint.blue), tint.opacity});
}

const std::array<double, 16>& bayer4()
{
    static const std::array<double, 16> table = [] {
        constexpr int m[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
        std::array<double, 16> t{};
        // The 0.5 centres each threshold in its sixteenth: they run from 0.03125 to 0.96875, and a
        // fraction of 0.5 lights 8 of 16 cells.
        for (int i = 0; i < 16; ++i)
            t[std::size_t(i)] = (m[i] + 0.5) / 16.0;
        return t;
    }();
    return table;
}

// Box-blurs the alpha of a premultiplied image three times (close to a gaussian).
void blur(QImage& img, int radius)
{
    if (radius < 1)
        return;
    const int w = img.width(), h = img.height();
    // Results wait here until the line is done, because the running window still has to read the
    // old values of pixels already passed.
    std::vector<QRgb> tmp(std::size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            const int lines = dir == 0 ? h : w, len = dir == 0 ? w : h;
            for (int l = 0; l < lines; ++l) {
                const auto px = [&](int i) -> QRgb& {
                    return dir == 0 ? reinterpret_cast<QRgb*>(img.scanLine(l))[i]
                                    : reinterpret_cast<QRgb*>(img.scanLine(i))[l];
                };
                int sum[4] = {0, 0, 0, 0};
                for (int i = -radius; i <= radius; ++i) {
                    const QRgb c = px(std::clamp(i, 0, len - 1));
                    sum[0] += qAlpha(c), sum[1] += qRed(c), sum[2] += qGreen(c), sum[3] += qBlue(c);
                }
                const int d = 2 * radius + 1;
                for (int i = 0; i < len; ++i) {
                    // Sum 0 is the alpha. All four channels share one window and one truncating
                    // division, so no colour exceeds its alpha and the pixels stay valid
                    // premultiplied ones.
                    tmp[std::size_t(i)] = qRgba(sum[1] / d, sum[2] / d, sum[3] / d, sum[0] / d);
                    const QRgb out = px(std::clamp(i - radius, 0, len - 1));
                    const QRgb in = px(std::clamp(i + radius + 1, 0, len - 1));
                    sum[0] += qAlpha(in) - qAlpha(out), sum[1] += qRed(in) - qRed(out);
                    sum[2] += qGreen(in) - qGreen(out), sum[3] += qBlue(in) - qBlue(out);
                }
                for (int i = 0; i < len; ++i)
                    px(i) = tmp[std::size_t(i)];
            }
        }
    }
}

// The soft halo is a blurred ellipse; blurring every frame would be wasteful, so each
// (tint, size) is rendered once and kept.
QImage softHaloImage(const Rgba& tint, double m)
{
    static std::mutex lock;
    static QHash<QString, QImage> cache;
    const QColor c = toQColor(tint);
    const QString key = QStringLiteral("%1/%2").arg(c.rgba()).arg(qRound(m * 4));
    // Held through the rendering too, so a second thread wanting the same picture waits and then
    // finds it in the cache.
    std::lock_guard guard(lock);
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    const double r = 0.1 * m;
    // Room for the blur to spread: at m = 100, r is 10, the pad 22 and the box radius 6, so three
    // passes reach 18 pixels.
    const int pad = int(std::ceil(r * 2)) + 2;
    QImage img(int(std::ceil(0.44 * m)) + 2 * pad, int(std::ceil(0.56 * m)) + 2 * pad,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setPen(Qt::NoPen);
        ip.setBrush(toQColor(tint.withOpacity(0.22)));
        ip.drawEllipse(QRectF(pad, pad, 0.44 * m, 0.56 * m));
    }
    blur(img, std::max(1, int(std::round(r / 1.7))));
    if (cache.size() > 64)
        cache.clear();
    cache.insert(key, img);
    return img;
}

} // namespace

// Non-finite values take the defaults and the rest are clamped, except spin, which is used only
// through its sine and cosine. haloBounds relies on the upper limits of bob, haloSize and breath
// set here.
Pose Pose::sanitized() const
{
    const auto fin = [](double v, double lo, double hi, double fallback) {
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    return Pose{std::isfinite(spin) ? spin : 0.55, fin(bob, -1, 1, 0), fin(halo, 0, 3, 1), fin(haloSize, 0.5, 1.35, 1),
                fin(breath, 0.5, 1.4, 1)};
}

void Spin::advance(double dt, double speed, double period)
{
    if (!(dt > 0.0) || !std::isfinite(dt) || !std::isfinite(speed) || !(period > 0.0))
        return;
    // A step counts as 0.1 s at most, so the stone does not leap after a pause: at speed 1 and a
    // period of 8 s, a gap of 2 s turns it by 0.079 rad. fmod keeps the sign, so the phase can be
    // negative.
    phase = std::fmod(phase + std::min(dt, 0.1) * (2.0 * M_PI / period) * speed, 2.0 * M_PI);
}

const Extents& extents()
{
    // Projected heights above and below the model's origin, about 0.976 and 1.133 model units.
    // Both apexes lie on the spin axis, so these hold for every spin; they must follow the apexes
    // in visibleFaces, the tilt and the eye distance.
    static const Extents e{0.95 * kCos03 * 4.0 / (4.0 - 0.95 * kSin03), 1.3 * kCos03 * 4.0 / (4.0 + 1.3 * kSin03)};
    return e;
}

double centreOffset()
{
    return (extents().down - extents().up) / 2.0 * 0.335;
}

const V& lightDirection()
{
    static const V l = [] {
        const double n = std::sqrt(0.45 * 0.45 + 0.8 * 0.8 + 0.55 * 0.55);
        return V{-0.45 / n, 0.8 / n, 0.55 / n};
    }();
    return l;
}

std::vector<Face> visibleFaces(const Pose& pose)
{
    const double c = std::cos(pose.spin), n = std::sin(pose.spin);
    const V top = transform(V{0, 0.95, 0}, c, n);
    const V bottom = transform(V{0, -1.3, 0}, c, n);
    std::array<V, 6> girdle;
    for (int k = 0; k < 6; ++k)
        girdle[std::size_t(k)] =
            transform(V{0.66 * std::cos(2 * M_PI * k / 6), 0.12, 0.66 * std::sin(2 * M_PI * k / 6)}, c, n);
    std::vector<Face> faces;
    faces.reserve(12);
    for (int k = 0; k < 6; ++k) {
        const int j = (k + 1) % 6;
        const std::array<std::array<V, 3>, 2> tris = {{{top, girdle[std::size_t(k)], girdle[std::size_t(j)]},
                                                       {bottom, girdle[std::size_t(j)], girdle[std::size_t(k)]}}};
        for (int t = 0; t < 2; ++t) {
            const auto& [A, B, C] = tris[std::size_t(t)];
            const V e1 = sub(B, A), e2 = sub(C, A);
            V nrm{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            const double len = std::max(std::sqrt(dot(nrm, nrm)), 1e-9);
            nrm = V{nrm.x / len, nrm.y / len, nrm.z / len};
            const V g{(A.x + B.x + C.x) / 3, (A.y + B.y + C.y) / 3, (A.z + B.z + C.z) / 3};
            // The origin lies inside the stone, so an outward normal agrees with the direction to
            // the face's centroid. Flipping the others makes the result independent of vertex
            // order.
            if (dot(nrm, g) < 0)
                nrm = V{-nrm.x, -nrm.y, -nrm.z};
            if (nrm.z > 0)
                faces.push_back(Face{{A, B, C}, nrm, g.z, 2 * k + t});
        }
    }
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth < b.depth; });
    return faces;
}

void faceShade(const Face& face, int& level, double& fraction)
{
    const double lambert = std::max(0.0, dot(face.normal, lightDirection()));
    // The cap of 0.999 keeps v below 3, so level is at most 2 and level + 1 is still a tone. A
    // lambert of 0.5 gives 0.55 × 3 = 1.65: level 1, with 0.65 of tone 2 dithered in.
    const double v = std::min(lambert * 0.9 + 0.1, 0.999) * 3.0;
    level = int(v);
    fraction = v - level;
}

QRectF gemRect(double x, double y, double size, double scale)
{
    if (!(size > 0.0) || !std::isfinite(x) || !std::isfinite(y))
        return QRectF();
    // size is the stone's projected height, about 0.7066 of the side, so size 20 needs a side of
    // 28.3. The top edge goes 0.466 of the side above y: drawGem puts the model's origin at 0.44,
    // and the visual middle lies 0.026 below it.
    const double side = size / ((extents().up + extents().down) * 0.335);
    const double y0 = y - side * (centreOffset() + 0.44);
    // The two roundings stay separate because gemCentre rounds half the width the same way, which
    // lands the stone's centre on a whole device pixel.
    if (scale > 0.0)
        return QRectF(nearest(x * scale) / scale - nearest(side * scale * 0.5) / scale, nearest(y0 * scale) / scale,
                      side, side);
    return QRectF(x - side * 0.5, y0, side, side);
}

QRectF haloBounds(const QRectF& rect)
{
    const double m = std::min(rect.width(), rect.height());
    // Sized for the largest radial halo of any sanitised pose: breath 1.4, haloSize 1.35, and
    // 1.0149 = 0.34 / 0.335 for the radius. The terms of hh are the shift from breath, the radius
    // with its 0.02 lift, and the bob; 2 units are spare.
    const double S = m * 0.335 * 1.4;
    const QPointF c(rect.center().x(), rect.center().y() - 0.06 * m + centreOffset() * m);
    const double hw = S * 1.0149253731343284 * 1.35 + 2.0;
    const double hh = S * ((extents().down - extents().up) * 0.5 + 1.4298507462686567 + 0.14925373134328357) + 2.0;
    return QRectF(c.x() - hw, c.y() - hh, 2 * hw, 2 * hh);
}

void fillFace(QPainter& p, const QPainterPath& face, const Rgba& tint, int level, double fraction, double cell)
{
    // Each tone is the tint under a black and a white overlay, composed here into one colour so
    // the face needs one fill per tone (the same result as painting the overlays in a layer).
    p.fillPath(face, toneColour(tint, level));
    if (!(fraction > 0.02) || !(cell > 0.0))
        return;
    const QRectF b = face.boundingRect();
    const auto& bayer = bayer4();
    QPainterPath dither;
    // Cells are counted from the painter's origin, not from the face, so the pattern runs on
    // across neighbouring faces. Masking with 3 gives 0 … 3 for negative indices too.
    const int r0 = int(std::floor(b.top() / cell)), r1 = int(std::ceil(b.bottom() / cell));
    const int c0 = int(std::floor(b.left() / cell)), c1 = int(std::ceil(b.right() / cell));
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            if (bayer[std::size_t((c & 3) + 4 * (r & 3))] < fraction)
                dither.addRect(c * cell, r * cell, cell, cell);
    if (dither.isEmpty())
        return;
    p.save();
    p.setClipPath(face, Qt::IntersectClip);
    p.fillPath(dither, toneColour(tint, level + 1));
    p.restore();
}

namespace {

// The centre of the stone in its drawing square.
QPointF gemCentre(double w, double h, const Pose& pose, std::optional<double> snapScale)
{
    const double m = std::min(w, h);
    const double s = m * pose.breath;
    const bool snapping = snapScale && *snapScale > 0.0;
    const double cx = snapping ? nearest(w * *snapScale * 0.5) / *snapScale : w / 2.0;
    // The last term holds the visual middle still while breath scales the stone about its origin;
    // bob moves it by up to 5 % of s.
    const double cy = h / 2.0 - 0.06 * m + pose.bob * s * 0.05 + (m - s) * centreOffset();
    return QPointF(cx, cy);
}

} // namespace

std::optional<HaloDisc> radialHalo(double w, double h, const Pose& rawPose, std::optional<double> snapScale)
{
    const Pose pose = rawPose.sanitized();
    if (!(pose.halo > 0.0))
        return std::nullopt;
    const double s = std::min(w, h) * pose.breath;
    const QPointF c = gemCentre(w, h, pose, snapScale);
    return HaloDisc{QPointF(c.x(), c.y() - 0.02 * s), 0.34 * pose.haloSize * s, std::min(0.22 * pose.halo, 1.0)};
}

void drawGem(QPainter& p, double w, double h, const Pose& rawPose, const Rgba& tint, HaloStyle haloStyle,
             bool floorShadow, std::optional<double> snapScale)
{
    const Pose pose = rawPose.sanitized();
    const double m = std::min(w, h);
    const double s = m * pose.breath;
    const double u = 0.335 * s;
    const bool snapping = snapScale && *snapScale > 0.0;
    const QPointF centre = gemCentre(w, h, pose, snapScale);
    const double cx = centre.x(), cy = centre.y();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (floorShadow) {
        const double k = (pose.bob + 1.0) / 2.0;
        const double ew = (0.34 + 0.08 * k) * s, eh = 0.07 * s;
        p.setBrush(toQColor(tint.withOpacity(0.3 - 0.12 * k)));
        p.drawEllipse(QRectF(cx - ew / 2, 0.86 * h - eh / 2, ew, eh));
    }
    if (haloStyle == HaloStyle::radial) {
        if (const std::optional<HaloDisc> halo = radialHalo(w, h, pose, snapScale)) {
            QRadialGradient g(halo->centre, halo->radius);
            g.setColorAt(0.0, toQColor(tint.withOpacity(halo->opacity)));
            g.setColorAt(1.0, toQColor(tint.withOpacity(0.0)));
            p.setBrush(g);
            p.drawEllipse(halo->centre, halo->radius, halo->radius);
        }
    } else {
        const QImage img = softHaloImage(tint, m);
        const double pad = (img.width() - std::ceil(0.44 * m)) / 2.0;
        p.drawImage(QPointF(cx - 0.22 * m - pad, cy - 0.3 * m - pad), img);
    }

    double cell = std::max(m / 24.0, 1.0);
    // A snapped cell is a whole number of device pixels, at least one: m = 60 at scale 1.5 gives
    // 2.5 × 1.5 = 3.75, so 4 pixels.
    if (snapping)
        cell = std::max(nearest(cell * *snapScale), 1.0) / *snapScale;
    // Perspective with the eye 4 model units in front of the origin, the same formula as in
    // extents. y is negated because the painter's y runs downwards.
    const auto P = [&](const V& v) {
        const double k = 4.0 / (4.0 - v.z);
        return QPointF(cx + u * v.x * k, cy - u * v.y * k);
    };
    for (const Face& f : visibleFaces(pose)) {
        QPainterPath path;
        path.moveTo(P(f.pts[0]));
        path.lineTo(P(f.pts[1]));
        path.lineTo(P(f.pts[2]));
        path.closeSubpath();
        int level = 0;
        double fraction = 0.0;
        faceShade(f, level, fraction);
        fillFace(p, path, tint, level, fraction, cell);
    }
    p.restore();
}

} // namespace sorv::QXDiamond
