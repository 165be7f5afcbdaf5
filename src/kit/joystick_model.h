#pragma once

// The XY pad's logic: a thumb dragged from where it stood, clamped to a square or a circle of
// travel, two values from −1 to +1 (up is positive), and the rule that tells a tap from a drag.
// After a drag the thumb stays where the finger left it; after a tap (no more than 4 points on
// either axis) it springs back to the centre over 0.5 s. The QML control JoystickControl draws
// from these properties and forwards the pointer. Main thread only.
//
// The owner binds `x` and `y` to its values and stores them in `edited`: a value the owner
// refuses or transforms shows as the value its binding gives back. A value the owner changes
// itself (MIDI, a settings sheet) moves the thumb unless a finger holds it or it is springing.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

namespace sorv {

class KitScheduler;
class KitServices;

class JoystickModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("kit/kit_services.h")
    Q_PROPERTY(sorv::KitServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(float x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(float y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(qreal ringSize READ ringSize WRITE setRingSize NOTIFY geometryChanged)
    Q_PROPERTY(qreal thumbSize READ thumbSize WRITE setThumbSize NOTIFY geometryChanged)
    // Zero or less: the default radius, half the ring less half the thumb.
    Q_PROPERTY(qreal dragRadius READ dragRadius WRITE setDragRadius NOTIFY geometryChanged)
    Q_PROPERTY(bool squareClamp READ squareClamp WRITE setSquareClamp NOTIFY geometryChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
    Q_PROPERTY(bool recentring READ recentring NOTIFY recentringChanged)
    Q_PROPERTY(QPointF dragOffset READ dragOffset NOTIFY offsetChanged)
    // Where the thumb is drawn: the offset scaled by the default radius over the travel radius.
    Q_PROPERTY(QPointF thumbOffset READ thumbOffset NOTIFY offsetChanged)
    Q_PROPERTY(bool offCentre READ offCentre NOTIFY offsetChanged)
    // The circle cut out of the thumb to make it a crescent, relative to the thumb's centre.
    Q_PROPERTY(bool hasCrescent READ hasCrescent NOTIFY offsetChanged)
    Q_PROPERTY(QPointF crescentCut READ crescentCut NOTIFY offsetChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
    // Invalid colours mean "none"; with both set the colour follows y between them.
    Q_PROPERTY(QColor yTopTint READ yTopTint WRITE setYTopTint NOTIFY tintChanged)
    Q_PROPERTY(QColor yBottomTint READ yBottomTint WRITE setYBottomTint NOTIFY tintChanged)
    Q_PROPERTY(QColor currentTint READ currentTint NOTIFY tintChanged)
    Q_PROPERTY(QString readout READ readout NOTIFY valuesChanged)

public:
    static constexpr double kTapSlop = 4.0;
    static constexpr double kRecentreSeconds = 0.5;
    static constexpr double kTickSeconds = 1.0 / 60.0;
    static constexpr double kKeyStep = 0.1;

    explicit JoystickModel(QObject* parent = nullptr);
    ~JoystickModel() override;

    // A value of the recentring spring (response 0.32 s, damping ratio 0.7, from `start` at rest
    // towards 0) `t` seconds after it started.
    static double springValue(double start, double t);
    // Blend of the two y tints at the value y; the tint alone unless both are valid.
    static QColor tintAt(double y, const QColor& tint, const QColor& top, const QColor& bottom);
    // "%+.2f, %+.2f".
    static QString formatReadout(float x, float y);
    static QString idleCaption(const QString& idleLabel, const QString& xLabel, const QString& yLabel);
    Q_INVOKABLE QString caption(const QString& idleLabel, const QString& xLabel, const QString& yLabel) const
    {
        return idleCaption(idleLabel, xLabel, yLabel);
    }

    KitServices* services() const { return services_; }
    void setServices(KitServices* services);
    // For controllers and tests that hold a scheduler without services.
    void setScheduler(KitScheduler* scheduler) { scheduler_ = scheduler; }

    float x() const { return x_; }
    float y() const { return y_; }
    void setX(float x);
    void setY(float y);
    qreal ringSize() const { return ringSize_; }
    qreal thumbSize() const { return thumbSize_; }
    qreal dragRadius() const { return dragRadius_; }
    bool squareClamp() const { return squareClamp_; }
    void setRingSize(qreal v);
    void setThumbSize(qreal v);
    void setDragRadius(qreal v);
    void setSquareClamp(bool v);
    double travelRadius() const;
    double defaultRadius() const { return ringSize_ / 2 - thumbSize_ / 2; }

    bool pressed() const { return pressed_; }
    bool recentring() const { return timer_.has_value(); }
    QPointF dragOffset() const { return offset_; }
    QPointF thumbOffset() const;
    bool offCentre() const;
    bool hasCrescent() const;
    QPointF crescentCut() const;

    QColor tint() const { return tint_; }
    QColor yTopTint() const { return top_; }
    QColor yBottomTint() const { return bottom_; }
    void setTint(const QColor& c);
    void setYTopTint(const QColor& c);
    void setYBottomTint(const QColor& c);
    QColor currentTint() const { return tintAt(y_, tint_, top_, bottom_); }
    QString readout() const { return formatReadout(x_, y_); }

    // Whether a press at `point` (in the control's own coordinates, ring at the origin) lands
    // on the pad: a circle of the ring's diameter in both clamp modes.
    Q_INVOKABLE bool accepts(QPointF point) const;
    // The pointer, with the translation from where the touch began.
    Q_INVOKABLE void dragChanged(QPointF translation);
    Q_INVOKABLE void dragEnded();
    // The keyboard, as a short drag and let go (Qt::Key values; true when the key was used): an
    // arrow moves the thumb a tenth of its travel that way, Return, Enter or Space puts it back in
    // the centre. Ignored while a pointer holds the thumb.
    Q_INVOKABLE bool key(int key);

signals:
    void servicesChanged();
    void xChanged();
    void yChanged();
    void valuesChanged();
    void geometryChanged();
    void pressedChanged();
    void recentringChanged();
    void offsetChanged();
    void tintChanged();
    // The values to store; the owner writes them to what `x` and `y` are bound to.
    void edited(float x, float y);
    void pressChange(bool pressed);
    // The values the owner holds after a drag step (read back through the bindings).
    void valueChange(float x, float y);
    // The end of a touch; after a tap, once the thumb has sprung back to the centre.
    void released();

private:
    struct Recentre {
        QPointF start;
        double t0 = 0;
        double radius = 1;
        quint64 tick = 0;
    };

    KitScheduler* scheduler() const;
    void setOffset(QPointF offset);
    void write(QPointF offset, double radius);
    void writeValues(float x, float y);
    void placeFromValues();
    void startRecentring();
    void stopRecentring();
    // `offset` kept within the travel: a square or a circle of radius `r`.
    QPointF clamped(QPointF offset, double r) const;
    void recentreTick();

    KitServices* services_ = nullptr;
    KitScheduler* scheduler_ = nullptr;
    float x_ = 0, y_ = 0;
    qreal ringSize_ = 140, thumbSize_ = 30, dragRadius_ = 0;
    bool squareClamp_ = true;
    bool pressed_ = false;
    bool moved_ = false;
    bool writing_ = false;
    QPointF offset_;
    QPointF startOffset_;
    std::optional<Recentre> timer_;
    QColor tint_ = Qt::white, top_, bottom_;
};

} // namespace sorv
