/*
 * Times and draws the short-lived effects of watercolor leaves: when each live bucket appeared,
 * the ripple of a new take, the opening wave, and the flashes and sparks at leaf tips.
 * prepareFrame runs once per frame and updates the clocks that bucketTime and rippleStart then
 * read. flashAtTip fills two fixed-size pools; visitShapes turns their entries into screen shapes,
 * drops the expired ones and feeds a visitor, which for draw is a QPainter filler. Pool entries
 * expire only in that walk, so refreshLive reports the end of the effects only after a walk has
 * emptied both pools.
 */
#include "canvas/painters/leaf_juice.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

constexpr double kFrame = 1.0 / 24.0;
// Far enough in the past that an animation timed from it has long finished.
constexpr double kLongAgo = -1000000000.0;

QColor qc(const Rgba& c)
{
    return toQColor(c);
}

double sq(double v)
{
    return v * v;
}

} // namespace

// Corners on the unit circle, built once. The 0.3927 offset is about π/8, so the octagon rests on
// flat sides instead of points.
const std::array<QPointF, 8>& popOctagonCorners()
{
    static const std::array<QPointF, 8> pts = [] {
        std::array<QPointF, 8> p{};
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4.0 + 0.3927;
            p[std::size_t(k)] = QPointF(std::cos(a), std::sin(a));
        }
        return p;
    }();
    return pts;
}

// Damped spring from 0 to 1 with t in seconds. The sine factor is 12.19 / wd, which makes the
// starting slope zero. It peaks near 1.14 at t = π / wd, about 0.16 s, and by 0.6 s is within
// about 0.0001 of 1, so the cut to exactly 1 can't be seen. A time that is not a number counts as
// fully grown.
double leafPopCurve(double t)
{
    if (std::isnan(t))
        return 1.0;
    if (t <= 0.0)
        return 0.0;
    if (t >= 0.6)
        return 1.0;
    constexpr double wd = 19.503945754641546;
    return 1.0 - std::exp(-12.19 * t) * (std::cos(wd * t) + 0.6250017382815488 * std::sin(wd * t));
}

LeafJuice::LeafJuice(double now) : resetAt(now)
{}

// Clearing liveOn is what makes the next trackLive start afresh, so liveStart may keep its old
// value.
void LeafJuice::stopTracking()
{
    liveOn = false;
    nAnchors = 0;
    liveN = 0;
    liveLen = 0;
    hop = 0.0;
    liveSeen = 0;
    liveMark = -1;
}

void LeafJuice::reset(double now)
{
    stopTracking();
    for (Ripple& r : ripples)
        r.used = false;
    // No layer count equals -1, so the next noteCommits is sure to scan the layers.
    commitCount = -1;
    commitLast = 0.0;
    waveArmed = true;
    waveT0 = 0.0;
    resetAt = now;
    flashCount = 0;
    sparkCount = 0;
}

// Returns the start time of the running wave, or 0.0 for none. Tracking and commits are brought up
// to date first, even on frames without a wave.
double LeafJuice::prepareFrame(const std::vector<WaveformLayer>& layers, const WaveformLayer* liveLayer, double now)
{
    if (liveLayer)
        trackLive(liveLayer->startSample, int(liveLayer->strokes.size()), liveLayer->lengthSamples, now);
    else
        stopTracking();
    noteCommits(layers, now);
    if (!std::isfinite(now))
        return 0.0;
    // The wave gets one chance per reset, spent on the first frame with a finite time. It starts
    // only if nothing is being recorded, some layer has strokes and all layers were created before
    // the reset; a take made since then cancels it.
    if (waveArmed) {
        waveArmed = false;
        if (!liveLayer && !layers.empty()) {
            bool anyStrokes = false;
            bool walkedAll = true;
            for (const WaveformLayer& l : layers) {
                if (l.createdAt.seconds >= resetAt) {
                    walkedAll = false;
                    break;
                }
                anyStrokes = anyStrokes || !l.strokes.empty();
            }
            if (walkedAll && anyStrokes)
                waveT0 = now;
        }
    }
    if (waveT0 > 0.0) {
        if (now - waveT0 < 1.2)
            return waveT0;
        waveT0 = 0.0;
    }
    return 0.0;
}

// Records how many buckets existed at which time, as anchors {count, time}. Below 4096 strokes
// each new stroke is a new bucket. From there on, if the stroke count stands still, buckets are
// derived from the growth in length instead.
void LeafJuice::trackLive(std::int64_t start, int count, std::int64_t length, double now)
{
    if (count < 1 || !std::isfinite(now))
        return;
    // A different start or a shrinking count means another take. The first anchor lies one 1/24 s
    // frame back, so the first buckets spread over that frame instead of sharing one instant.
    if (!liveOn || liveStart != start || count < liveN) {
        liveLen = 0;
        liveN = 0;
        liveSeen = 0;
        hop = 0.0;
        liveMark = -1;
        liveOn = true;
        liveStart = start;
        anchors[0] = Anchor{0, now - kFrame};
        nAnchors = 1;
    }
    int d = count - liveN;
    if (count < 4096 || d != 0) {
        liveLen = length;
        // The hop, in samples per stroke, is refreshed only below 4096 strokes; later growth is
        // measured with the last value.
        if (count < 4096)
            hop = double(length) / double(count);
        liveN = count;
        if (d < 1)
            return;
    } else {
        if (hop <= 0.0 || length <= liveLen) {
            liveLen = length;
            liveN = count;
            return;
        }
        // Only whole hops count, and liveLen advances by just those, so the rest carries over.
        // With hop 512 and 1300 new samples, k is 2, liveLen moves by 1024 and 276 samples wait
        // for the next call.
        const double k = std::trunc(double(length - liveLen) / hop);
        liveN = count;
        if (k <= 0.0)
            return;
        liveLen += std::int64_t(hop * k);
        // The cap keeps the conversion to int in range.
        d = int(std::min(k, 1.0e9));
    }
    const int seen = liveSeen + d;
    // When full, the oldest anchor gives way; buckets before the new first one then read as long
    // ago.
    if (d <= 64 && nAnchors == kAnchors) {
        std::copy(anchors.begin() + 1, anchors.end(), anchors.begin());
        nAnchors = kAnchors - 1;
    }
    // After a jump of more than 64 buckets only the last 64 are spread over the past frame.
    // Earlier ones fall before the first anchor and count as long grown, so a big catch-up doesn't
    // pop them all at once.
    if (d > 64) {
        anchors[0] = Anchor{seen - 64, now - kFrame};
        nAnchors = 1;
        liveMark = std::max(liveMark, seen - 65);
    }
    anchors[std::size_t(nAnchors)] = Anchor{seen, now};
    ++nAnchors;
    liveSeen = seen;
}

// Birth time of bucket j, interpolated between the two anchors around it. With anchors {10, 1.00}
// and {14, 1.04}, bucket 10 gets 1.01 and bucket 13 gets 1.04. Buckets not yet recorded get now.
double LeafJuice::bucketTime(int j, double now) const
{
    if (!liveOn || nAnchors < 1 || j < anchors[0].n)
        return kLongAgo;
    if (j >= anchors[std::size_t(nAnchors - 1)].n)
        return now;
    // The checks above ensure anchors[0].n <= j < the last n, so there are at least two anchors
    // and the search always finds one.
    int lo = 1, hi = nAnchors - 1; // first i in [1, nAnchors) with anchors[i].n > j
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (anchors[std::size_t(mid)].n > j)
            hi = mid;
        else
            lo = mid + 1;
    }
    const Anchor& a = anchors[std::size_t(lo - 1)];
    const Anchor& b = anchors[std::size_t(lo)];
    if (a.n < b.n)
        return a.t + (b.t - a.t) * double(j - a.n + 1) / double(b.n - a.n);
    return b.t;
}

// Starts ripples for layers created within the last 0.75 s, allowing 0.05 s of clock disagreement.
// Count and last creation time together tell whether the list changed, which spares the scan on
// ordinary frames.
void LeafJuice::noteCommits(const std::vector<WaveformLayer>& layers, double now)
{
    const int count = int(layers.size());
    const double lastT = layers.empty() ? 0.0 : layers.back().createdAt.seconds;
    if (count == commitCount && lastT == commitLast)
        return;
    commitCount = count;
    commitLast = lastT;
    for (const WaveformLayer& l : layers) {
        const double age = now - l.createdAt.seconds;
        if (age >= -0.05 && age < 0.75)
            addRipple(l.createdAt.seconds, double(l.startSample) / std::max(l.sampleRate, 1.0), now);
    }
}

void LeafJuice::addRipple(double born, double startSec, double t0)
{
    if (!std::isfinite(startSec) || !std::isfinite(t0))
        return;
    // A rescan meets the same young layer again; without this check its ripple would restart.
    for (const Ripple& r : ripples)
        if (r.used && r.born == born && std::abs(r.startSec - startSec) <= 0.001)
            return;
    int slot = -1;
    // A slot is reusable after 1.05 s. As time moves forward its layer is then at least 1 s old,
    // outside the 0.75 s window of noteCommits, so forgetting it can't bring the ripple back. If
    // no slot is free, the oldest ripple is replaced.
    for (int i = 0; i < 4 && slot < 0; ++i)
        if (!ripples[std::size_t(i)].used || t0 - ripples[std::size_t(i)].t0 >= 1.05)
            slot = i;
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < 4; ++i)
            if (ripples[std::size_t(i)].t0 < ripples[std::size_t(slot)].t0)
                slot = i;
    }
    ripples[std::size_t(slot)] = Ripple{born, startSec, t0, true};
}

// Finds the ripple by the same creation time and start second that addRipple stored, and returns
// its start only during its first 0.48 s, otherwise 0.0.
double LeafJuice::rippleStart(const WaveformLayer& layer, double now) const
{
    const double born = layer.createdAt.seconds;
    const double startSec = double(layer.startSample) / std::max(layer.sampleRate, 1.0);
    for (const Ripple& r : ripples) {
        if (r.used && r.born == born && std::abs(r.startSec - startSec) <= 0.001) {
            const double age = now - r.t0;
            return age >= 0.0 && age < 0.48 ? r.t0 : 0.0;
        }
    }
    return 0.0;
}

// Mixes the colour toward white and keeps the results until another colour comes. Both ends of
// each gradient share one tint and differ only in opacity, so they fade without a colour shift.
void LeafJuice::light(const Rgba& colour)
{
    if (litKey && *litKey == colour)
        return;
    const auto mix = [&](double f, double o) {
        return Rgba{colour.red + (1 - colour.red) * f, colour.green + (1 - colour.green) * f,
                    colour.blue + (1 - colour.blue) * f, o};
    };
    litGlint = mix(0.8, 1.0);
    litSpark = mix(0.6, 1.0);
    litCoreGrad = Gradient{mix(0.55, 1.0), mix(0.55, 0.0)};
    litSparkGrad = Gradient{mix(0.6, 0.0), mix(0.6, 1.0)};
    litKey = colour;
}

void LeafJuice::flashAtTip(double x, double y, float amplitude, double scaleX, double scaleY, double now, bool up,
                           bool main, const Rgba& colour)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(now) || !(scaleX > 0.0) || !(scaleY > 0.0))
        return;
    if (!std::isfinite(amplitude) || amplitude < 0.06f)
        return;
    const float s = std::min(amplitude, 1.0f);
    light(colour);
    // With the pool full the flash is dropped, but sparks may still follow.
    if (flashCount < kFlashes) {
        Flash& f = flashes[std::size_t(flashCount++)];
        f.x = x;
        f.y = y;
        f.size = 8.0 * s + 4.0;
        f.strength = 0.55 * s + 0.45;
        f.t0 = now;
        f.core = litCoreGrad;
        f.glint = litGlint;
    }
    if (!main || s < 0.5f)
        return;
    // Two sparks at strength 0.5, three at 0.75 and four at 1.0; the factor 2.999, just under 3,
    // stops full strength from giving five.
    const int n = int(2.0f * (s - 0.5f) * 2.999f) + 2;
    for (int k = 0; k < n; ++k) {
        if (sparkCount >= kSparks)
            return;
        const float u1 = rng.next(), u2 = rng.next(), u3 = rng.next(), u4 = rng.next();
        const double a = (double(u1) - 0.5) * 2.0 + 0.45;
        const double dx = std::sin(a);
        // Screen y grows downward, so an upward spark needs a negative dy. The 0.45 added to the
        // angle leans the spray to the right.
        const double dy = up ? -std::cos(a) : std::cos(a);
        const double speed = (0.4 * s + 0.6) * (double(u2) * 130.0 + 90.0);
        Spark& sp = sparks[std::size_t(sparkCount++)];
        sp.x = float(x);
        sp.y = float(y);
        // Speed is in screen units per second; dividing by the scale stores it in timeline units,
        // and visitShapes multiplies it back, so sparks fly equally fast at any zoom.
        sp.vx = float(dx * speed / scaleX);
        sp.vy = float(dy * speed / scaleY);
        sp.life = u3 * 0.3f + 0.32f;
        sp.size = u4 * 1.2f + 1.5f;
        sp.t0 = now;
        sp.color = litSpark;
        sp.streak = litSparkGrad;
    }
}

// Compacts each pool in place while walking it: kept never passes i, so no unread entry is
// overwritten. Entries whose start still lies ahead are kept but not shown.
void LeafJuice::visitShapes(ShapeVisitor& visitor, double originX, double originY, double scaleX, double scaleY,
                            double now)
{
    if ((flashCount == 0 && sparkCount == 0) || !(scaleX > 0.0) || !(scaleY > 0.0))
        return;
    int kept = 0;
    for (int i = 0; i < flashCount; ++i) {
        const Flash f = flashes[std::size_t(i)];
        const double age = now - f.t0;
        if (!(age < 0.15))
            continue; // retired (also when not a number)
        flashes[std::size_t(kept++)] = f;
        if (age < 0.0)
            continue;
        // k falls from 1 to 0 over 0.15 s. Halfway, the radius is 1.05 times the size while
        // opacity is down to a quarter of its start, so the flash swells as it fades.
        const double k = 1.0 - age / 0.15;
        const double A = f.strength * k * k;
        PopFlashShape shape;
        shape.radius = f.size * (0.8 + 0.5 * (1.0 - k));
        shape.centre = QPointF(originX + f.x * scaleX, originY + f.y * scaleY);
        shape.coreOpacity = std::min(0.85 * A, 1.0);
        shape.glintLength = 1.0 + 1.5 * k * shape.radius;
        shape.glintOpacity = std::min(0.9 * A, 1.0);
        visitor.flash(shape, f);
    }
    flashCount = kept;

    kept = 0;
    // Distance covered under exponential slowing, per unit of starting speed; it levels off at 1 /
    // 4.5.
    const auto drag = [](double tau) { return (1.0 - std::exp(-4.5 * tau)) / 4.5; };
    for (int i = 0; i < sparkCount; ++i) {
        const Spark s = sparks[std::size_t(i)];
        const double age = now - s.t0;
        if (!(age < double(s.life)))
            continue;
        sparks[std::size_t(kept++)] = s;
        if (age < 0.0)
            continue;
        // The fall of 80 τ² is added after scaling, so it is the same on screen at any zoom.
        const auto at = [&](double tau) {
            return QPointF(originX + (s.x + s.vx * drag(tau)) * scaleX,
                           originY + (s.y + s.vy * drag(tau)) * scaleY + 80.0 * tau * tau);
        };
        PopSparkShape shape;
        shape.head = at(age);
        shape.tail = at(std::max(age - 0.05, 0.0));
        // Stays at full opacity for roughly the first 5% of life; at half life it is 0.275.
        const double fade = std::min(1.1 * sq(1.0 - age / double(s.life)), 1.0);
        const QPointF D = shape.head - shape.tail;
        const double len = std::hypot(D.x(), D.y());
        // A newborn spark has head and tail at one point; skipping the streak there also avoids
        // dividing by a zero length.
        if (len > 0.5) {
            shape.hasStreak = true;
            shape.normal = QPointF(-D.y() / len, D.x() / len);
            shape.halfWidth = 0.45 * double(s.size);
            shape.streakOpacity = 0.8 * fade;
        }
        shape.size = double(s.size);
        shape.opacity = fade;
        visitor.spark(shape, s);
    }
    sparkCount = kept;
}

namespace {

// Fills the shapes with the painter (which is set to add).
class PopPainter final : public LeafJuice::ShapeVisitor {
public:
    explicit PopPainter(QPainter& p) : p_(p) {}

    void flash(const PopFlashShape& f, const LeafJuice::Flash& source) override
    {
        const QPointF P = f.centre;
        const double R = f.radius;
        QPainterPath oct;
        const auto& pts = popOctagonCorners();
        oct.moveTo(P + R * pts[0]);
        for (int j = 1; j < 8; ++j)
            oct.lineTo(P + R * pts[std::size_t(j)]);
        oct.closeSubpath();
        QRadialGradient g(P, R);
        const double inner = 0.3;
        g.setColorAt(0.0, qc(source.core.a));
        g.setColorAt(inner, qc(source.core.a));
        g.setColorAt(1.0, qc(source.core.b));
        p_.setOpacity(f.coreOpacity);
        p_.fillPath(oct, g);
        // The length is above 1, so the arms stay longer than their fixed 0.9 half-width even as
        // the flash dies.
        const double L = f.glintLength;
        QPainterPath star;
        star.moveTo(P.x() - L, P.y());
        star.lineTo(P.x(), P.y() - 0.9);
        star.lineTo(P.x() + L, P.y());
        star.lineTo(P.x(), P.y() + 0.9);
        star.closeSubpath();
        star.moveTo(P.x() - 0.9, P.y());
        star.lineTo(P.x(), P.y() - L);
        star.lineTo(P.x() + 0.9, P.y());
        star.lineTo(P.x(), P.y() + L);
        star.closeSubpath();
        p_.setOpacity(f.glintOpacity);
        p_.fillPath(star, qc(source.glint));
    }

    void spark(const PopSparkShape& s, const LeafJuice::Spark& source) override
    {
        const QPointF head = s.head, tail = s.tail, N = s.normal;
        if (s.hasStreak) {
            const double w = s.halfWidth;
            QPainterPath quad;
            // The streak tapers to 0.3 of its head width at the tail, where its gradient is also
            // transparent.
            quad.moveTo(tail + 0.3 * w * N);
            quad.lineTo(head + w * N);
            quad.lineTo(head - w * N);
            quad.lineTo(tail - 0.3 * w * N);
            quad.closeSubpath();
            QLinearGradient g(tail, head);
            g.setColorAt(0.0, qc(source.streak.a));
            g.setColorAt(1.0, qc(source.streak.b));
            p_.setOpacity(s.streakOpacity);
            p_.fillPath(quad, g);
        }
        const double z = s.size;
        QPainterPath dia;
        dia.moveTo(head.x() - z, head.y());
        dia.lineTo(head.x(), head.y() - z);
        dia.lineTo(head.x() + z, head.y());
        dia.lineTo(head.x(), head.y() + z);
        dia.closeSubpath();
        p_.setOpacity(s.opacity);
        p_.fillPath(dia, qc(source.color));
    }

private:
    QPainter& p_;
};

} // namespace

// Adds light to what is already painted, so overlapping pops brighten. Origin and scale are
// applied in visitShapes, so the painter must not carry that mapping as well. The restore also
// undoes the opacity the shapes set.
void LeafJuice::draw(QPainter& p, double originX, double originY, double scaleX, double scaleY, double now)
{
    if ((flashCount == 0 && sparkCount == 0) || !(scaleX > 0.0) || !(scaleY > 0.0))
        return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, true);
    PopPainter painter(p);
    visitShapes(painter, originX, originY, scaleX, scaleY, now);
    p.restore();
}

// Calls back only when the state flips between some effects and none. The new state is stored
// first, so a nested call from the callback doesn't report it again.
void LeafJuice::refreshLive()
{
    const bool live = flashCount >= 1 || sparkCount >= 1;
    if (live != fxLive_) {
        fxLive_ = live;
        if (onFxLiveChanged)
            onFxLiveChanged(live);
    }
}

} // namespace sorv
