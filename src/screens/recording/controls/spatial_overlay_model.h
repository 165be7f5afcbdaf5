#pragma once

// The spatial panel shown over the canvas while the pad is held: a moon disc that travels,
// shrinks and turns with the pad's position. It follows the pad's value and, while shown, any
// change of pan and distance made from outside (MIDI on the XY pad). The disc eases to each new
// position on a spring (response 0.18 s, damping 0.82) evaluated in closed form on the kit's
// scheduler, so tests step it in virtual time.
//
// Threads: main thread only. A tick still scheduled when the panel goes away is cancelled.

#include "kit/scheduler/kit_scheduler.h"
#include "screens/recording/controls/closed_form_spring.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>
#include <vector>

namespace sorv {

class KitServices;
class RecordingSession;
class SorvAudioEngine;

class SpatialOverlayModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("kit/kit_services.h")
    Q_MOC_INCLUDE("session/recording_session.h")
    Q_MOC_INCLUDE("audio/sorv_audio_engine.h")
    Q_PROPERTY(sorv::KitServices* services READ services WRITE setServices NOTIFY wiringChanged)
    Q_PROPERTY(sorv::RecordingSession* session READ session WRITE setSession NOTIFY wiringChanged)
    Q_PROPERTY(sorv::SorvAudioEngine* engine READ engine WRITE setEngine NOTIFY wiringChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The pad's position the panel is heading for, x right and y up.
    Q_PROPERTY(QPointF value READ value NOTIFY valueChanged)
    // The disc as drawn now (eased): its offset from the panel's centre, diameter, phase, and
    // rotation in degrees.
    Q_PROPERTY(QPointF discOffset READ discOffset NOTIFY discChanged)
    Q_PROPERTY(double discDiameter READ discDiameter NOTIFY discChanged)
    Q_PROPERTY(double discPhase READ discPhase NOTIFY discChanged)
    Q_PROPERTY(double discAngle READ discAngle NOTIFY discChanged)

public:
    static constexpr SpringParameters kSpring{0.18, 0.82};
    static constexpr double kTickSeconds = 1.0 / 60.0;

    using QObject::QObject;
    ~SpatialOverlayModel() override;

    KitServices* services() const { return services_; }
    void setServices(KitServices* services);
    void setScheduler(KitScheduler* scheduler) { scheduler_ = scheduler; }
    RecordingSession* session() const;
    void setSession(RecordingSession* session);
    SorvAudioEngine* engine() const;
    void setEngine(SorvAudioEngine* engine);

    bool shown() const { return shown_; }
    QPointF value() const { return target_; }
    QPointF discOffset() const;
    double discDiameter() const;
    double discPhase() const;
    double discAngle() const;
    QPointF easedValue() const { return eased_; }
    bool animating() const { return tick_.has_value(); }

signals:
    void wiringChanged();
    void shownChanged();
    void valueChanged();
    void discChanged();

private:
    KitScheduler* scheduler() const;
    bool reduceMotion() const;
    void rewire();
    void followSession();
    void followProcessor();
    void setTarget(QPointF target, bool jump);
    void onTick();
    void cancelTick();

    KitServices* services_ = nullptr;
    KitScheduler* scheduler_ = nullptr;
    QPointer<RecordingSession> session_;
    QPointer<SorvAudioEngine> engine_;
    std::vector<QMetaObject::Connection> connections_;

    bool shown_ = false;
    QPointF target_;
    QPointF eased_;
    SpringState fromX_, fromY_;
    double t0_ = 0;
    std::optional<KitScheduler::Id> tick_;
};

} // namespace sorv
