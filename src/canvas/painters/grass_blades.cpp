#include "canvas/painters/grass_blades.h"

#include "canvas/painters/shape_sink.h"
#include "canvas/sim/flow_noise.h"
#include "canvas/sim/wake_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace sorv {

namespace {

// Blades across one blade's width a long take's blades are thinned down to (crowdThinning): the
// front ones of 8 hide the rest; scene M's takes at 1920 px have about 8, a 30-minute take over
// a hundred.
constexpr double kBladesUnderBlade = 8.0;

double fract(double v)
{
    return v - std::floor(v);
}

double wave(double x)
{
    return double(sim::flowWave(float(x)));
}

// Where a grass layer's blades stand: the first one's slot and the slots' width.
struct GrassSpan {
    double x0 = 0.0, spacing = 0.0;
};

// A blade's base width (timeline units) on a canvas of W × H.
double bladeWidth(double W, double H, double spacing)
{
    return std::max(0.3 * spacing, W < H ? 2.4 : 3.4);
}

GrassSpan grassSpan(const BrushWaveformState& s, const WaveformLayer& layer)
{
    const double W = s.width;
    const double total = double(std::max<std::int64_t>(s.totalSamples, 1));
    const double st = double(layer.startSample) / total;
    const double wl = std::max(std::min(double(layer.startSample + layer.lengthSamples) / total, 1.0) - st, 0.0001) * W;
    return {st * W, wl / double(std::max<std::size_t>(layer.strokes.size(), 1))};
}

} // namespace

void prepareGrassTables(GrassTables& t, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f)
{
    const int n = int(item.layer->strokes.size());
    const GrassSpan span = grassSpan(s, *item.layer);
    const double W = s.width, y = item.midY, A = f.amplitude;
    const double H = s.height;
    const std::uint64_t strokes = item.layer->strokes.stamp();
    if (t.n == n && t.x0 == span.x0 && t.spacing == span.spacing && t.width == W && t.height == H && t.y == y &&
        t.amplitude == A && t.strokes == strokes)
        return;
    t.strokes = strokes;
    t.n = n;
    t.x0 = span.x0;
    t.spacing = span.spacing;
    t.width = W;
    t.height = H;
    t.y = y;
    t.amplitude = A;
    t.r1.resize(std::size_t(n));
    t.r2.resize(std::size_t(n));
    t.baseY.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double xi = span.x0 + span.spacing * (i + 0.5);
        t.r1[std::size_t(i)] = fract(std::sin(i * 51.31 + 11.7) * 4193.17);
        t.r2[std::size_t(i)] = fract(std::sin(i * 27.07 + 4.3) * 7219.43);
        t.baseY[std::size_t(i)] =
            y + A + A * 0.22 * ((t.r2[std::size_t(i)] - 0.5) * 0.9 + wave((xi / std::max(W, 1.0)) * 4.0 + 19.3) * 0.6);
    }
    t.order = indicesByKey(0, n, t.baseY);
    // A take so long that its blades crowd across one blade's width draws the loudest blade of
    // each run of `thin` (the tallest, as the crowd would show).
    t.thin = std::max(crowdThinning(2.0 * bladeWidth(W, H, span.spacing) / span.spacing, kBladesUnderBlade), 1);
    if (t.thin > 1) {
        const StrokeArray& strokes = item.layer->strokes;
        std::vector<bool> drawn(std::size_t(n), false);
        for (int from = 0; from < n; from += t.thin) {
            int loudest = from;
            for (int i = from + 1; i < std::min(from + t.thin, n); ++i)
                if (strokes[std::size_t(i)].amplitude > strokes[std::size_t(loudest)].amplitude)
                    loudest = i;
            drawn[std::size_t(loudest)] = true;
        }
        std::erase_if(t.order, [&drawn](int i) { return !drawn[std::size_t(i)]; });
    }
    for (int seg = 4; seg <= 8; ++seg)
        for (int j = 0; j < seg; ++j)
            t.bendOf[std::size_t(seg)][std::size_t(j)] = std::pow(double(j) / seg, 2.3);
}

void grassShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& fr,
                 ShapePart part, const GrassTables* tables)
{
    const WaveformLayer& layer = *item.layer;
    const int n = int(layer.strokes.size());
    if (n == 0)
        return;
    const double W = s.width, H = s.height;
    const double A = fr.amplitude;
    const auto [x0, spacing] = grassSpan(s, layer);
    const double bladeW = bladeWidth(W, H, spacing);
    const double now = fr.now;
    // Reduce Motion holds the blades' drift and sway still.
    const float tNoise = s.reduceMotion ? 0.0f : float(std::fmod(now, 100000.0));
    const double boost = W < H ? s.portraitMotionBoost : 1.0;
    const double duration = double(layer.lengthSamples) / std::max(layer.sampleRate, 1.0);
    const int m = std::max(n, 2);
    const bool wake = sim::wakeReadable(s.wakeField);
    const int nw = wake ? s.wakeField->bucketCount : 0;

    const auto hsb = hsbaComponents(item.color);
    const double h0 = hsb[0], s0 = hsb[1], b0 = hsb[2];
    const double k = double(item.idx);
    const double hueShift = std::sin(k * 2.399) * 9.0 / 360.0;
    const double satShift = std::cos(k * 1.7) * 0.07;
    const double briShift = std::sin(k * 1.3 + 0.6) * 0.08;

    GrassTables own;
    if (!tables) {
        prepareGrassTables(own, s, item, fr);
        tables = &own;
    }
    const std::vector<double>& baseY = tables->baseY;
    const auto& bendOf = tables->bendOf;

    // A step straight up, as a bent one's direction is worked out.
    const double upward = -M_PI / 2.0;
    const QPointF up(std::cos(upward), std::sin(upward));
    std::array<QPointF, 9> P;
    std::array<QPointF, 9> right, left;
    const auto side = [](const std::array<QPointF, 9>& pts, int last) {
        return std::span<const QPointF>(pts.data(), std::size_t(last + 1));
    };
    // The blades drawn, back to front; this part's run of them.
    const auto [from, to] = part.of(0, int(tables->order.size()));
    for (int i : std::span<const int>(tables->order.data() + from, std::size_t(to - from))) {
        const double xi = x0 + spacing * (i + 0.5);
        if (xi > W)
            continue;
        const double a = layer.strokes[std::size_t(i)].amplitude;
        double wakeLean0 = 0.0, wakeEnergy = 0.0;
        if (wake) {
            const int c = std::clamp(int(std::floor(xi / W * double(nw))), 0, nw - 1);
            wakeLean0 = double(s.wakeField->state[std::size_t(2 * c)]) * 0.13;
            wakeEnergy = s.wakeField->state[std::size_t(2 * c + 1)];
        }
        const double r1 = tables->r1[std::size_t(i)];
        const double r2 = tables->r2[std::size_t(i)];
        // Its length for an amplitude (as drawn: wet, between the stroke's and the floor's).
        const auto length = [&](double amplitude) {
            return (r2 * 0.55 + 0.66) * ((1.0 - 0.8 * a) * s.cursorWakeHeight * wakeEnergy + 1.0) * 2.0 * A *
                amplitude * 0.6;
        };
        const double bw = bladeW * (r2 * 0.6 + 0.8);
        // A blade never reaches further than its length plus twice its widest half-width.
        const auto offscreen = [&](double reach) {
            return s.cullOffscreen && ((xi + reach) * fr.sx + fr.tx < -2.0 || (xi - reach) * fr.sx + fr.tx > W + 2.0);
        };
        // Off the screen however wet (a pixel more than its longest could reach): its wetness
        // isn't worked out.
        if (offscreen(length(std::max({a, s.wetAmplitudeFloor, 0.0})) + 2.1 * bw + 2.0))
            continue;
        double wet = 0.0;
        if (s.dryingDuration > 0.0) {
            const double t = layer.createdAt.seconds - duration * (1.0 - double(i) / double(m - 1));
            const double age = now - t;
            wet = age <= 0.0 ? 1.0 : (age >= s.dryingDuration ? 0.0 : std::pow(1.0 - age / s.dryingDuration, 3.0));
        }
        const double ad = std::max(a + (s.wetAmplitudeFloor - a) * wet, 0.0);
        const double flower = std::clamp((r1 - 0.58) / 0.42, 0.0, 1.0);
        const double L = length(ad);
        if (L <= 1.0)
            continue;
        if (offscreen(L + 2.1 * bw + 1.0))
            continue;

        const double fx = xi / std::max(W, 1.0), fy = baseY[std::size_t(i)] / std::max(H, 1.0);
        const double f = sim::flowNoise(float(fx), float(fy), tNoise).fx;
        const int seg = int(std::floor(r2 * 4.999)) + 4;
        const double rel = std::min(L / std::max(2.0 * A, 1.0), 1.0);
        const double stiff = rel * rel * 0.88 + 0.12;
        const double lean =
            s.windBias * 1.1 * stiff + (f * 0.95 + 0.12) * stiff + boost * wakeLean0 * (rel * rel * 0.55 + 0.45);
        const double phase = (double(tNoise) * 0.6 + fx * 5.0) * 1.7 + i * 0.6;

        P[0] = QPointF(xi, baseY[std::size_t(i)]);
        // The first step bends by nothing (u^2.3 is 0 at the root): straight up.
        double theta = -M_PI / 2.0;
        P[1] = P[0] + (L / seg) * up;
        for (int j = 1; j < seg; ++j) {
            const double u = double(j) / seg;
            const double pu = bendOf[std::size_t(seg)][std::size_t(j)];
            theta += lean * pu / seg * 3.6 + pu * std::sin(phase + u * 1.15 * M_PI) * 0.16;
            P[std::size_t(j + 1)] = P[std::size_t(j)] + (L / seg) * QPointF(std::cos(theta), std::sin(theta));
        }
        const int last = seg;
        for (int q = 0; q <= last; ++q) {
            const double u = double(q) / std::max(seg, 1);
            const double om = 1.0 - u;
            const double w = bw * (om * om + flower * ((0.9 * u + 0.35) * (1.0 - u * u * u) * 1.5 - om * om));
            QPointF d = P[std::size_t(std::min(q + 1, last))] - P[std::size_t(std::max(q, 1) - 1)];
            const double len = std::max(std::hypot(d.x(), d.y()), 0.0001);
            d /= len;
            right[std::size_t(q)] = P[std::size_t(q)] + w * QPointF(-d.y(), d.x());
            left[std::size_t(q)] = P[std::size_t(q)] + w * QPointF(d.y(), -d.x());
        }
        const double nA = wave(i * 0.41 + fx * 5.0);
        const double nB = wave(i * 0.27 + fx * 7.3 + 13.7);
        const double fyc = fy - 0.5;
        const double hue = fract(h0 + hueShift + (fyc * 22.0 + nA * 11.0 + (rel - 0.5) * 18.0) / 360.0);
        const double sat = std::clamp(s0 + nB * 0.18 + fyc * 0.18 + satShift, 0.0, 1.0);
        const double bri = b0 * (rel * 0.36 + 0.78) + fyc * 0.16 + briShift;
        const double b = std::clamp(bri, 0.0, 1.0);
        const double bLit = bri < 0.0 ? 0.0 : std::min(bri * 1.35, 1.0);
        // Each half from the blade's spine out to its edge, then the whole blade's light.
        sink.fillBlade(side(P, last), side(left, last), side(right, last),
                       QColor::fromHsvF(float(hue), float(std::min(sat * 1.12, 1.0)), float(b * 0.6)),
                       QColor::fromHsvF(float(hue), float(sat * 0.85), float(bLit)));
        const double light = std::min((wet * s.wetLightness + wakeEnergy * s.cursorWakeStrength) * 0.3, 0.22);
        if (light > 0.001)
            sink.fillRibbon(side(right, last), side(left, last), QColor::fromRgbF(1, 1, 1, float(light)));
    }
}

} // namespace sorv
