#pragma once

#include <QObject>
#include <QVariantList>

#include <vector>

namespace sorv {

// The library wordmark's glow: `shine` is clamped to [0, 1] (NaN counts as 0); the white layer
// shows at 0.9 × s and the soft-accent shadow at 0.6 × s.
// The shadow is a blur of radius 8 (a Gaussian of deviation 4) drawn without shaders, so it
// shows with every scene graph backend: the lettering is stroked glowRadius times, ring k
// reaching k px out, and glowRings holds the rings' opacities, chosen so that the stacked rings
// cover a point d px outside the letters as the blurred edge does there (at d + 0.5, the ring's
// middle) times the shadow's opacity.
class WordmarkModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal shine READ shine WRITE setShine NOTIFY shineChanged)
    Q_PROPERTY(qreal whiteOpacity READ whiteOpacity NOTIFY shineChanged)
    Q_PROPERTY(qreal shadowOpacity READ shadowOpacity NOTIFY shineChanged)
    Q_PROPERTY(QVariantList glowRings READ glowRings NOTIFY shineChanged)
public:
    static constexpr int glowRadius = 8;

    using QObject::QObject;
    static double strength(double shine);
    // How much of a blurred edge's shadow covers a point `distance` px outside the letters (0.5
    // on the edge, falling towards 0 at the radius).
    static double blurredEdge(double distance);
    // The opacities of rings 1…glowRadius for a shadow of the given opacity.
    static std::vector<double> ringOpacities(double shadowOpacity);
    qreal shine() const { return shine_; }
    void setShine(qreal shine);
    qreal whiteOpacity() const { return 0.9 * strength(shine_); }
    qreal shadowOpacity() const { return 0.6 * strength(shine_); }
    QVariantList glowRings() const;

signals:
    void shineChanged();

private:
    qreal shine_ = 0;
};

} // namespace sorv
