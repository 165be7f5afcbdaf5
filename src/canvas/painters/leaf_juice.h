#pragma once

// The leaf-pop engine of the sorv vibe: arrival times of the live take's buckets, ripples over
// fresh commits, the reveal wave on open, and fixed pools of tip flashes and sparks that draw
// additively on a canvas layer of their own. Nothing here allocates after construction.
//
// Threads: one thread at a time: the GUI thread, or the render thread during the scene graph's
// sync (the GUI thread waiting) for the canvas's paint. While a frame's layers are worked out on
// the pool (layerShapesOnPool), the pool's threads only call rippleStart, and the calling thread
// writes only the live take's bookkeeping (liveMark, the flash and spark pools, rng, the lit
// colours); nothing else may touch the engine until that call returns.

#include "look/qx_motion.h"
#include "look/rgba.h"
#include "store/model/waveform_layer.h"

#include <QPointF>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace sorv {

// One frame's shapes of the leaf pops in canvas coordinates, each drawn additively (colours add
// up, as QPainter::CompositionMode_Plus). Colours are straight (not premultiplied); opacities
// multiply them.
struct PopFlashShape {
    QPointF centre;
    // An octagon of this circumradius, filled with a radial gradient: core.a out to 0.3 of the
    // radius, then towards core.b at the radius.
    double radius = 0.0;
    double coreOpacity = 0.0;
    // Two crossed diamonds (half length glintLength, half width 0.9) over the centre.
    double glintLength = 0.0;
    double glintOpacity = 0.0;
};
// The corners of a flash's octagon on the unit circle, in order.
const std::array<QPointF, 8>& popOctagonCorners();

struct PopSparkShape {
    // The streak from tail to head, 0.6 × halfWidth wide at the tail and 2 × halfWidth at the
    // head, with a linear gradient from streak.a (tail) to streak.b (head); only when hasStreak.
    bool hasStreak = false;
    QPointF tail, head, normal;
    double halfWidth = 0.0;
    double streakOpacity = 0.0;
    // A diamond of half diagonal `size` at the head.
    double size = 0.0;
    double opacity = 0.0;
};

// 0 for t ≤ 0, 1 from 0.6 s, a damped spring (23 rad/s, ζ 0.53) in between; 1 for NaN.
double leafPopCurve(double t);

class LeafJuice {
public:
    struct Anchor {
        int n = 0;
        double t = 0.0;
    };
    struct Ripple {
        double born = 0.0;
        double startSec = 0.0;
        double t0 = 0.0;
        bool used = false;
    };
    // Gradients are two stops, from `a` to `b`.
    struct Gradient {
        Rgba a;
        Rgba b;
    };
    struct Flash {
        double x = 0, y = 0, size = 0;
        double strength = 0, t0 = 0;
        Gradient core{Rgba::white(1.0), Rgba::white(1.0, 0.0)};
        Rgba glint = Rgba::white(1.0);
    };
    struct Spark {
        float x = 0, y = 0, vx = 0, vy = 0, life = 0, size = 0;
        double t0 = 0;
        Rgba color = Rgba::white(1.0);
        Gradient streak{Rgba::white(1.0, 0.0), Rgba::white(1.0)};
    };

    static constexpr int kAnchors = 48;
    static constexpr int kFlashes = 64;
    static constexpr int kSparks = 256;

    explicit LeafJuice(double now);
    void reset(double now);

    double prepareFrame(const std::vector<WaveformLayer>& layers, const WaveformLayer* liveLayer, double now);
    double bucketTime(int bucket, double now) const;
    double rippleStart(const WaveformLayer& layer, double now) const;
    void flashAtTip(double x, double y, float amplitude, double scaleX, double scaleY, double now, bool up, bool main,
                    const Rgba& colour);
    void draw(QPainter& painter, double originX, double originY, double scaleX, double scaleY, double now);

    // Receives a frame's shapes, flashes first, in drawing order.
    class ShapeVisitor {
    public:
        virtual ~ShapeVisitor() = default;
        virtual void flash(const PopFlashShape& shape, const Flash& flash) = 0;
        virtual void spark(const PopSparkShape& shape, const Spark& spark) = 0;
    };
    // What draw() draws at `now`, handed to `visitor`; retires the flashes and sparks that have
    // ended, as draw() does.
    void visitShapes(ShapeVisitor& visitor, double originX, double originY, double scaleX, double scaleY, double now);
    void refreshLive();

    bool fxLive() const { return fxLive_; }
    // Called when fxLive changes (the canvas starts or pauses the leaf-pop timeline).
    std::function<void(bool)> onFxLiveChanged;

    std::array<Anchor, kAnchors> anchors{};
    int nAnchors = 0;
    bool liveOn = false;
    std::int64_t liveStart = 0;
    int liveN = 0;
    std::int64_t liveLen = 0;
    double hop = 0.0;
    int liveSeen = 0;
    int liveMark = -1;
    std::array<Ripple, 4> ripples{};
    int commitCount = -1;
    double commitLast = 0.0;
    bool waveArmed = true;
    double waveT0 = 0.0;
    double resetAt = 0.0;
    std::array<Flash, kFlashes> flashes{};
    int flashCount = 0;
    std::array<Spark, kSparks> sparks{};
    int sparkCount = 0;
    QXRng rng{0x7E1D};
    std::optional<Rgba> litKey;
    Rgba litGlint = Rgba::white(1.0);
    Rgba litSpark = Rgba::white(1.0);
    Gradient litCoreGrad{Rgba::white(1.0), Rgba::white(1.0, 0.0)};
    Gradient litSparkGrad{Rgba::white(1.0, 0.0), Rgba::white(1.0)};

private:
    void stopTracking();
    void trackLive(std::int64_t start, int count, std::int64_t length, double now);
    void noteCommits(const std::vector<WaveformLayer>& layers, double now);
    void addRipple(double born, double startSec, double t0);
    void light(const Rgba& colour);

    bool fxLive_ = false;
};

} // namespace sorv
