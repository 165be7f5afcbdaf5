#pragma once

// A soft drop shadow under a rounded shape, drawn without shader effects so it shows with every
// scene graph backend: filled copies of the shape (rings), from 1.5 × `blur` inside its edge to as
// far outside, each at the opacity that makes their stack cover a point as the shape blurred by
// `blur` (a Gaussian of deviation blur / 2) does, times `strength`. SorvShadow draws them.
//
// Threads: main thread.

#include <QObject>
#include <QVariantList>

namespace sorv {

class ShadowRingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY ringsChanged)
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY ringsChanged)
    // Outermost last: {reach: px outside the shape's edge (negative inside it), opacity}.
    Q_PROPERTY(QVariantList rings READ rings NOTIFY ringsChanged)

public:
    // At most this many rings: a wide blur takes steps of more than a pixel.
    static constexpr int kMostRings = 48;

    using QObject::QObject;

    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    qreal strength() const { return strength_; }
    void setStrength(qreal strength);
    QVariantList rings() const;

signals:
    void ringsChanged();

private:
    qreal blur_ = 10;
    qreal strength_ = 0.65;
};

} // namespace sorv
