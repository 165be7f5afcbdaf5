#include "canvas/painters/layer_painter.h"

#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/grass_blades.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/shape_sink.h"
#include "canvas/sim/flow_noise.h"
#include "canvas/sim/wake_field.h"
#include "store/model/stroke_peaks.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace sorv {

namespace {

constexpr double kMinRealRate = 1000.0;
constexpr double kMaxRealRate = 1000000.0;
constexpr int kMaxSlots = 1 << 20;
// Main leaves (every third slot) under one leaf that a long take's leaves are thinned down to
// (crowdThinning), three times as many once the zoom shows every leaf: scene M's takes at
// 1920 × 1080 have about 8 (every leaf: 25), a 30-minute take over a hundred (every leaf: 380).
constexpr double kLeavesUnderLeaf = 9.0;
// Points of a calm outline to a screen pixel that a long take's are thinned down to: scene M's
// takes at 1920 px have 1.25.
constexpr double kCalmPointsPerPixel = 1.0;

QColor colourAt(const Rgba& c, double opacity)
{
    return toQColor(c.withOpacity(std::clamp(opacity, 0.0, 1.0)));
}

struct LayerSpan {
    double x0 = 0.0;
    double wl = 0.0;
};

LayerSpan layerSpan(const WaveformLayer& l, double total, double width)
{
    const double s = double(l.startSample) / total;
    const double e = std::min(double(l.startSample + l.lengthSamples) / total, 1.0);
    return LayerSpan{s * width, std::max(e - s, 0.0001) * width};
}

// Screen x of a timeline x.
double screenX(const LayerFrame& f, double x)
{
    return x * f.sx + f.tx;
}

// True when the timeline interval [lo, hi] lies wholly outside the view, with a margin wide
// enough for antialiasing.
bool offscreen(const BrushWaveformState& s, const LayerFrame& f, double lo, double hi)
{
    return s.cullOffscreen && (screenX(f, hi) < -2.0 || screenX(f, lo) > s.width + 2.0);
}

// The largest |displacement| of the wake field, or 0 without a readable field.
double maxWakeDisplacement(const BrushWaveformState& s)
{
    if (!sim::wakeReadable(s.wakeField))
        return 0.0;
    double m = 0.0;
    for (int c = 0; c < s.wakeField->bucketCount; ++c)
        m = std::max(m, std::abs(double(s.wakeField->state[std::size_t(2 * c)])));
    return m;
}

// How far (timeline units) any part of a leaf of `layer` can lie from its slot's centre: the
// half base, plus the tip's sideways shift (flow sway, wake pull, fixed lean) and the bend
// controls that follow it. `pull` is the wake pull per unit of the leaf's pull factor, `flow`
// the flow sway per unit of amplitude. NaN when an amplitude is not a number.
double leafReach(const BrushWaveformState& s, const WaveformLayer& layer, double hb, double pull, double flow)
{
    const StrokeArray::Range& range = layer.strokes.range();
    if (!range.finite)
        return std::nan("");
    const double minA = std::min(1.0, double(range.lowest));
    const double maxA = double(range.largestMagnitude);
    constexpr double kWavePeak = 0.1; // |flowWave| ≤ 0.0962
    const double sway = std::abs(flow) * maxA * kWavePeak;
    const double pullFactor = std::max(0.7 * std::pow(std::max(1.0 - minA, 0.0), 1.3), 0.05);
    const double dx = sway + std::abs(pull) * pullFactor + hb * std::abs(s.angleDeviation);
    return hb + dx * (1.0 + std::abs(s.seaweedLowerBend) + std::abs(s.seaweedUpperBend)) + sway + 2.0;
}

} // namespace

int crowdThinning(double under, double enough)
{
    if (!std::isfinite(under) || !(enough > 0.0) || under < enough)
        return 0;
    return int(std::min(under / enough, double(kMaxSlots)));
}

int watercolorSlotCount(const WaveformLayer& layer, int stride)
{
    const int n = int(layer.strokes.size());
    const double rate = layer.sampleRate;
    long long count = (n + stride - 1) / stride;
    if (rate >= kMinRealRate && rate <= kMaxRealRate) {
        const double duration = double(layer.lengthSamples) / rate;
        if (duration > 0.05)
            count = std::llround(std::min(duration * 187.5 / double(stride), double(kMaxSlots)));
    }
    return int(std::clamp<long long>(count, 1, kMaxSlots));
}

std::pair<int, int> ShapePart::of(int lo, int hi) const
{
    if (count <= 1 || hi <= lo)
        return {lo, hi};
    const long long n = hi - lo;
    const int k = std::clamp(index, 0, count);
    return {lo + int(n * k / count), lo + int(n * std::min(k + 1, count) / count)};
}

void layerShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                 ShapePart part, const GrassTables* grass)
{
    switch (s.style) {
    case WaveformStyle::calm:
        calmShapes(sink, s, item, f, part);
        break;
    case WaveformStyle::grass:
        grassShapes(sink, s, item, f, part, grass);
        break;
    case WaveformStyle::watercolor:
        watercolorShapes(sink, s, item, f, part);
        break;
    default:
        break;
    }
}

void paintLayer(QPainter& p, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                const GrassTables* grass)
{
    p.setPen(Qt::NoPen);
    CoverageSink sink(p, &CoverageSink::Scratch::ofThisThread());
    layerShapes(sink, s, item, f, {}, grass);
}

void calmShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f, ShapePart part)
{
    const WaveformLayer& layer = *item.layer;
    const int n = int(layer.strokes.size());
    if (n == 0 || part.index != 0)
        return;
    const double total = double(std::max<std::int64_t>(s.totalSamples, 1));
    const LayerSpan span = layerSpan(layer, total, s.width);
    const double base = item.midY + f.amplitude;
    const auto xAt = [&](int i) { return span.x0 + span.wl * (n == 1 ? 0.0 : double(i) / double(n - 1)); };

    // A committed take with more points than the screen has pixels for keeps every n-th point,
    // each as high as the highest of the points it stands for, so no peak is lost.
    const double perPixel = span.wl > 0.0 && n > 1 ? double(n - 1) / (span.wl * std::abs(f.sx)) : 0.0;
    const int thin = item.live ? 1 : std::max(crowdThinning(perPixel, kCalmPointsPerPixel), 1);

    // Only the points that reach the screen, with one neighbour on each side so the edges of
    // the visible part are the same as those of the whole outline.
    int lo = 0, hi = n - 1;
    if (s.cullOffscreen && n > 2 && span.wl > 0.0) {
        const double step = span.wl / double(n - 1);
        const double left = (-2.0 - f.tx) / f.sx, right = (s.width + 2.0 - f.tx) / f.sx;
        // A take wholly beside the view draws nothing (its nearest point alone would be kept).
        if (span.x0 > right || span.x0 + span.wl < left)
            return;
        lo = std::clamp(int(std::floor((left - span.x0) / step)) - 1, 0, n - 1);
        hi = std::clamp(int(std::ceil((right - span.x0) / step)) + 1, 0, n - 1);
        if (lo > hi)
            return;
        lo = lo / thin * thin;
        hi = int(std::min<long long>((long long)(hi + thin - 1) / thin * thin, n - 1));
    }
    // The outline rises from nothing over the take's first 4 % and (committed) falls back over its
    // last 4 %.
    const auto placeOf = [n](std::size_t i) { return n == 1 ? 0.0 : double(i) / double(n - 1); };
    const auto taperAt = [&](std::size_t i) {
        const double t = placeOf(i);
        double taper = 1.0;
        if (t < 0.04)
            taper = 0.5 - 0.5 * std::cos(t * M_PI / 0.04);
        if (!item.live && t > 0.96)
            taper = std::min(taper, 0.5 - 0.5 * std::cos((1.0 - t) * M_PI / 0.04));
        return taper;
    };
    const auto height = [&](double taper, float amplitude) {
        return 2.0 * f.amplitude * taper * std::clamp(double(amplitude), 0.0, 1.0);
    };
    const auto heightAt = [&](std::size_t i) { return height(taperAt(i), layer.strokes[i].amplitude); };
    // No point of lo … hi as loud as `a` or less stands higher than this: the taper rises to the
    // middle and falls from it, so it is highest at the end nearer the middle. A hair over, in
    // case the cosine is not monotonic in its last bit.
    const auto heightBound = [&](float a, std::size_t lo, std::size_t hi) {
        const double taper = placeOf(hi) < 0.04 ? taperAt(hi) : placeOf(lo) > 0.96 ? taperAt(lo) : 1.0;
        return height(taper, a) * (1.0 + 1e-9);
    };
    // A kept point of a thinned outline stands as high as the highest of the points it stands
    // for, read from the levels of maxima: a point costs the same however many it stands for.
    const StrokePeaks* peaks = thin > 1 ? &layer.strokes.peaks() : nullptr;
    std::vector<QPointF> top;
    top.reserve(std::size_t((hi - lo) / thin + 2));
    for (int i = lo;; i = std::min(i + thin, n - 1)) {
        double h = heightAt(std::size_t(i));
        if (peaks && !std::isnan(h)) {
            const auto from = std::size_t(std::max(i - thin / 2, 0)),
                       to = std::size_t(std::min(i + (thin - 1) / 2, n - 1));
            if (placeOf(from) >= 0.04 && placeOf(to) <= 0.96) {
                // Away from the ends the taper is 1: the loudest point stands highest.
                const double loudest = height(1.0, peaks->highest(from, to));
                if (loudest > h)
                    h = loudest;
            } else {
                h = peaks->highestOf(from, to, h, heightAt, heightBound);
            }
        }
        top.emplace_back(xAt(i), base - h);
        if (i >= hi)
            break;
    }
    const double alpha = s.layerAlpha(item.idx, 0.0);
    // The silhouette: down to the base at both ends (the layer's own ends where they are drawn).
    // Dense (thinned, or with a point to a pixel or more and more points in the view than the view
    // has pixel columns, as a long take zoomed in part way), the outline zigzags from each point
    // to the next, and the sinks fill it their own way.
    const double viewLeft = (-2.0 - f.tx) / f.sx, viewRight = (s.width + 2.0 - f.tx) / f.sx;
    const double shownPixels =
        std::max(std::min(viewRight, span.x0 + span.wl) - std::max(viewLeft, span.x0), 0.0) * std::abs(f.sx);
    const bool dense = !item.live && (thin > 1 || (perPixel >= 1.0 && shownPixels * perPixel > s.width));
    const double startX = lo == 0 ? span.x0 : xAt(lo), endX = hi == n - 1 ? span.x0 + span.wl : xAt(hi);
    const QColor fillColour = colourAt(item.color, alpha * 0.85);
    QPen pen(colourAt(item.color, std::min(alpha + 0.15, 1.0)));
    pen.setWidthF(1.2 / std::max({s.zoomX, s.zoomY, 1.0}));
    if (dense) {
        sink.fillDenseSilhouette(top, startX, endX, base, fillColour);
        sink.strokeDenseLine(top, pen);
    } else {
        sink.fillSilhouette(top, startX, endX, base, fillColour);
        sink.strokeLine(top, pen);
    }
}

void watercolorShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                      ShapePart part)
{
    const WaveformLayer& layer = *item.layer;
    const int n = int(layer.strokes.size());
    if (n == 0)
        return;
    const double W = s.width;
    const double total = double(std::max<std::int64_t>(s.totalSamples, 1));
    const bool portrait = s.width < s.height;
    const int stride = std::max(s.triangleStride + (portrait ? 1 : 0), 1);
    const int count = watercolorSlotCount(layer, stride);

    const LayerSpan span = layerSpan(layer, total, W);
    const double slotW = span.wl / double(count);
    const double hb =
        std::max({slotW * s.triangleBaseScale, portrait ? s.triangleMinBaseHalfPortrait : s.triangleMinBaseHalf,
                  s.triangleHeightRatio * f.amplitude});

    // A committed take so long that its slots crowd under each leaf draws only every n-th slot,
    // n a multiple of 3: main leaves alone, turning up and down in turn. As many are kept under
    // each leaf as a short take draws (main leaves alone at first, every leaf once the zoom shows
    // them all). A kept leaf is as opaque as the leaves it stands for that lie within the same
    // pixel (those look just like it), so a take seen whole keeps its colour and a zoomed-in one
    // its soft edges.
    const double zoomDetail = std::clamp((s.zoomX - 1.3) / 1.3, 0.0, 1.0);
    const double enough = kLeavesUnderLeaf * (zoomDetail > 0.01 ? 3.0 : 1.0);
    const int crowd = item.live ? 0 : crowdThinning(2.0 * hb / slotW, 3.0 * enough);
    const int thin = crowd == 0 ? 1 : 3 * crowd;
    // A thinned take's kept leaves read the loudest of their slots' strokes from the levels of
    // maxima, so a leaf costs the same however many strokes it stands for.
    const StrokePeaks* peaks = thin > 1 ? &layer.strokes.peaks() : nullptr;
    const double slotsPerPixel = 1.0 / std::max(slotW * std::abs(f.sx), 1e-9);
    const double standsFor =
        std::clamp(std::min(double(thin), slotsPerPixel) / (zoomDetail > 0.01 ? 1.0 : 3.0), 1.0, double(thin));
    const auto thick = [standsFor](double alpha) {
        return standsFor <= 1.0 ? alpha : 1.0 - std::pow(1.0 - std::clamp(alpha, 0.0, 1.0), standsFor);
    };

    const double boost = portrait ? s.portraitMotionBoost : 1.0;
    const double now = f.now;
    const double duration = double(layer.lengthSamples) / std::max(layer.sampleRate, 1.0);
    const bool wake = sim::wakeReadable(s.wakeField);
    const int nw = wake ? s.wakeField->bucketCount : 0;
    const double colW = wake ? W / double(nw) : 1.0;
    const double down = portrait ? 1.0 / 3.0 : 1.0;
    const double centreY = item.midY;
    // The flow wave repeats every unit of q, so only the fraction of the time term counts.
    // Reduce it in double: at a real date now × rate is near 5e8, where a 32-bit float keeps
    // no fraction at all and the sway would stand still. Reduce Motion holds the drift still.
    const double flowTime = s.reduceMotion ? 0.0 : now * s.ambientFlowTimeRate;
    const double flowPhase = flowTime - std::floor(flowTime);

    LeafJuice* lj = f.leafJuice;
    const bool livePops = item.live && lj;
    const int offset = livePops ? lj->liveSeen - lj->liveN : 0;
    const int oldMark = livePops ? lj->liveMark : -1;
    int newMark = oldMark;
    const bool wave = !item.live && lj && f.waveStart > 0.0;
    bool glintRuns = false;
    double visL = 0.0, visR = 0.0, sweep = 0.0;
    if (!item.live && lj) {
        const double rs = lj->rippleStart(layer, now);
        if (rs > 0.0) {
            visL = std::max(screenX(f, span.x0), 0.0);
            visR = std::min(screenX(f, span.x0 + span.wl), W);
            if (visR - visL >= 1.0) {
                glintRuns = true;
                sweep = (now - rs) * 1.72 / 0.3 - 0.36;
            }
        }
    }

    const double d = count < 2 ? 1.0 : double(count - 1);
    // A committed layer only works out the slots whose leaves can reach the view. The live take
    // walks them all: its leaves note their arrival and light tip flashes.
    int first = 0, end = count;
    if (!item.live && s.cullOffscreen && slotW > 0.0) {
        const double reach = leafReach(s, layer, hb, boost * s.pullPixelMultiplier * colW * maxWakeDisplacement(s),
                                       boost * s.ambientFlowPoints);
        const double left = (-2.0 - f.tx) / f.sx - reach, right = (W + 2.0 - f.tx) / f.sx + reach;
        const double lo = std::floor((left - span.x0) / slotW - 0.5) - 1.0;
        const double hi = std::ceil((right - span.x0) / slotW - 0.5) + 2.0;
        if (std::isfinite(lo) && std::isfinite(hi)) {
            first = int(std::clamp(lo, 0.0, double(count)));
            end = int(std::clamp(hi, 0.0, double(count)));
        }
    }
    // The live take's pops are noted in slot order by one thread: it is never cut.
    if (!livePops)
        std::tie(first, end) = part.of(first, end);
    else if (part.index != 0)
        return;
    if (thin > 1)
        first = (first + thin - 1) / thin * thin;
    LeafOutline leaf;
    for (int i = first; i < end; i += thin) {
        const double x = span.x0 + slotW * (double(i) + 0.5);
        const double pos = double(n - 1) * double(i) / d;
        const int k = std::min(int(std::floor(pos)), n - 1);
        const int k1 = std::min(k + 1, n - 1);
        const bool main = i % 3 == 0;
        if (!main && zoomDetail <= 0.01)
            continue;
        if (x > W)
            break;

        double pop = 1.0;
        bool fresh = false;
        if (livePops) {
            const int j = k + offset;
            const double age = now - lj->bucketTime(j, now);
            pop = leafPopCurve(age);
            bool drawn;
            if (j > oldMark) {
                newMark = std::max(newMark, j);
                drawn = pop >= 0.02 || age < 0.25;
                fresh = age < 0.25;
            } else {
                drawn = pop >= 0.02;
            }
            if (!drawn)
                continue;
        } else if (wave) {
            const double sxp = screenX(f, x) / W;
            const double delay = sxp < 0.0 ? 0.0 : std::min(sxp, 1.0) * 0.6;
            pop = leafPopCurve(now - (f.waveStart + delay));
            if (pop < 0.02)
                continue;
        }

        double glint = 0.0;
        if (glintRuns) {
            const double u = ((screenX(f, x) - visL) / (visR - visL) - sweep) / 0.12;
            glint = std::abs(u) < 4.0 ? std::exp(-u * u / 2.0) : 0.0;
        }

        const float ak = layer.strokes[std::size_t(k)].amplitude;
        const float ak1 = layer.strokes[std::size_t(k1)].amplitude;
        float a = ak + (ak1 - ak) * float(pos - double(k));
        // A kept leaf of a thinned take stands as high as the loudest of the slots it stands for,
        // as the tallest of them would show.
        if (thin > 1) {
            const int from = std::max(int(std::floor(double(n - 1) * double(i - thin / 2) / d)), 0);
            const int to = std::min(int(std::ceil(double(n - 1) * double(i + (thin - 1) / 2) / d)), n - 1);
            if (from <= to)
                a = std::max(a, peaks->highest(std::size_t(from), std::size_t(to)));
        }
        const double wet = s.strokeWetness(k, n, layer.createdAt.seconds, now, duration);
        double ad = item.live ? double(a) : double(a) + (s.wetAmplitudeFloor - double(a)) * wet;
        ad = std::max(ad, 0.0);

        double wakeDisp = 0.0, wakeEnergy = 0.0;
        if (wake) {
            const int c = std::clamp(int(std::floor(x / W * double(nw))), 0, nw - 1);
            wakeDisp = s.wakeField->state[std::size_t(2 * c)];
            wakeEnergy = s.wakeField->state[std::size_t(2 * c + 1)];
        }

        const double h = (1.0 + 0.1 * glint) * (main ? 1.0 : 0.42) * ad * f.amplitude *
            ((1.0 - 0.8 * double(a)) * s.cursorWakeHeight * wakeEnergy + 1.0);
        const double hp = pop * h;
        const bool up = (i / thin) % 2 == 0;
        const double tipY = up ? centreY - hp : centreY + hp * down;

        const double flow = boost * s.ambientFlowPoints * double(a);
        const float q = float(s.ambientFlowColScale * double(k) + flowPhase);
        const double dx = flow * double(sim::flowWave(q)) +
            boost * s.pullPixelMultiplier * colW * wakeDisp * std::max(0.7 * std::pow(1.0 - double(a), 1.3), 0.05) +
            hb * std::sin(double(k) * 13.37 + 7.0) * s.angleDeviation;
        const double dy = flow * double(sim::flowWave(q + 50.0f)) * 0.05;
        const QPointF T(x + dx, up ? tipY - dy : tipY + dy);

        if (fresh)
            lj->flashAtTip(x + dx, up ? centreY - h - dy : centreY + h * down + dy, a, f.sx, f.sy, now, up, main,
                           item.color);
        if (pop < 0.02)
            continue;

        if (s.seaweedBend) {
            const double bend = up ? -hp : hp * down;
            const double c1y = centreY + bend * s.seaweedLowerControlFraction;
            const double c2y = centreY + bend * s.seaweedUpperControlFraction;
            const double lowerDx = dx * s.seaweedLowerBend;
            double upper = flow * double(sim::flowWave(q + 100.0f)) * 0.5 + dx * s.seaweedUpperBend;
            upper = dx >= 0.0 ? std::min(dx, upper) : std::max(dx, upper);
            const double xlo = std::min({x - hb, T.x(), x - 0.7 * hb + lowerDx, x - 0.25 * hb + upper});
            const double xhi = std::max({x + hb, T.x(), x + 0.7 * hb + lowerDx, x + 0.25 * hb + upper});
            if (offscreen(s, f, xlo, xhi))
                continue;
            leaf.curved = true;
            leaf.left1 = QPointF(x - 0.7 * hb + lowerDx, c1y);
            leaf.left2 = QPointF(x - 0.25 * hb + upper, c2y);
            leaf.right1 = QPointF(x + 0.7 * hb + lowerDx, c1y);
            leaf.right2 = QPointF(x + 0.25 * hb + upper, c2y);
        } else {
            if (offscreen(s, f, std::min(x - hb, T.x()), std::max(x + hb, T.x())))
                continue;
            leaf.curved = false;
        }
        leaf.baseLeft = QPointF(x - hb, centreY);
        leaf.baseRight = QPointF(x + hb, centreY);
        leaf.tip = T;

        double alpha = (main ? 1.0 : zoomDetail) * s.layerAlpha(item.idx, wet) *
            (s.alphaCurveOffset + s.alphaCurveScale * double(a));
        if (glint > 0.0)
            alpha = alpha + glint * (1.0 - alpha) * 0.35;
        sink.fillLeaf(leaf, colourAt(item.color, thick(alpha)));
        const double light = std::min(glint * 0.7 + wet * s.wetLightness + s.cursorWakeStrength * wakeEnergy, 0.9);
        if (light > 0.001)
            sink.fillLeaf(leaf, colourAt(Rgba::white(1.0), thick(alpha * light)));
    }
    if (livePops && newMark > oldMark && lj->liveMark < newMark)
        lj->liveMark = newMark;
}

void paintGrain(QPainter& p, const BrushWaveformState& s)
{
    const auto fract = [](double v) { return v - std::floor(v); };
    const QColor light = colourAt(Rgba::white(1.0), s.grainStrength * 0.18);
    const QColor dark = colourAt(Rgba::black(1.0), s.grainStrength * 0.32);
    p.save();
    p.setPen(Qt::NoPen);
    const int n = std::max(s.grainDotCount, 1);
    for (int i = 0; i < n; ++i) {
        const double x = fract(std::sin(i * 12.9898 + 78.233) * 43758.5453) * s.width;
        const double y = fract(std::sin(i * 39.346 + 11.135) * 24634.6345) * s.height;
        const bool isLight = fract(std::sin(i * 7.123 + 91.187) * 9876.5432) > 0.5;
        const double r = isLight ? 0.6 : 0.45;
        p.setBrush(isLight ? light : dark);
        p.drawEllipse(QRectF(x - r, y - r, 2 * r, 2 * r));
    }
    p.restore();
}

} // namespace sorv
