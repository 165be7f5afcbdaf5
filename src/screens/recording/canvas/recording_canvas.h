#pragma once

// The recording screen's canvas host without its views. It owns the canvas's camera, steps the
// screen's simulations on the canvas's frame tick, and turns the screen's state into the canvas's
// state (as its BrushWaveformSource) and into the timeline strip's inputs. What the canvas, the
// zoom-pan gesture and the strip report goes to its `input` (CanvasInput), which moves the same
// camera. The screen makes it with its session,
// engine, tweaks, simulations and motion reader, all of which outlive it, and hands it to the
// views; it starts from the view the sketch saved and gives back what the sketch keeps of it.
// The canvas rests while nothing it shows moves (moving()), and is woken (framesWanted) by
// whatever the session, the engine, the tweaks or a gesture changes.
//
// Threads: main thread only.

#include "canvas/painters/brush_waveform_source.h"
#include "canvas/frame_tick/frame_tick.h"
#include "canvas/frame_tick/zoom_pan_camera.h"
#include "screens/recording/canvas/canvas_input.h"
#include "dsp/sorv_spectrum.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

namespace sorv {

class MotionManager;
class RecordingSession;
class SorvAudioEngine;
class SorvTweaks;
struct CanvasSimulationSet;
struct SorvRecording;

class RecordingCanvas : public QObject, public BrushWaveformSource {
    Q_OBJECT
    Q_INTERFACES(sorv::BrushWaveformSource)
    Q_PROPERTY(QString displayCurrentTimeStr READ displayCurrentTimeStr NOTIFY displayCurrentTimeStrChanged)
    // The vibe's own background (a picked take colour never replaces it).
    Q_PROPERTY(QColor background READ background NOTIFY frameAdvanced)
    // What the timeline strip shows, refreshed on every frame.
    Q_PROPERTY(qint64 timelineFrames READ timelineFrames NOTIFY frameAdvanced)
    Q_PROPERTY(QVariant cursorFrac READ cursorFrac NOTIFY frameAdvanced)
    Q_PROPERTY(double windowCentre READ windowCentre NOTIFY frameAdvanced)
    Q_PROPERTY(double windowWidth READ windowWidth NOTIFY frameAdvanced)
    Q_PROPERTY(double regionStart READ regionStart NOTIFY frameAdvanced)
    Q_PROPERTY(double regionEnd READ regionEnd NOTIFY frameAdvanced)
    Q_PROPERTY(bool regionActive READ regionActive NOTIFY frameAdvanced)
    // Moves whenever the sketch's takes change (the strip copies them then).
    Q_PROPERTY(int layerRevision READ layerRevision NOTIFY layerRevisionChanged)
    // A pinch, a two-finger pan or resting fingers: the canvas stands aside.
    Q_PROPERTY(bool zoomInteracting READ zoomInteracting NOTIFY frameAdvanced)
    // While the sketch's tape arrives from its file: how far it has come, as a fraction of the
    // timeline strip's width and of the canvas's timeline width (0 its left end, 1 its right,
    // beyond either when off screen). What lies past it is still on its way.
    Q_PROPERTY(bool tapeArriving READ tapeArriving NOTIFY frameAdvanced)
    Q_PROPERTY(double tapeArrivedFrac READ tapeArrivedFrac NOTIFY frameAdvanced)
    Q_PROPERTY(double tapeArrivedInView READ tapeArrivedInView NOTIFY frameAdvanced)
    // The desktop's Reduce Motion: the vibes' ambient motion and the gem's turn stand still.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // What the canvas, the zoom-pan gesture and the timeline strip report goes here.
    Q_PROPERTY(sorv::CanvasInput* input READ input CONSTANT)

public:
    // `motion`: the tilt that blows the meadow's wind; none blows none.
    RecordingCanvas(RecordingSession& session, SorvAudioEngine& engine, SorvTweaks& tweaks,
                    CanvasSimulationSet& simulations, const MotionManager* motion = nullptr, QObject* parent = nullptr);
    ~RecordingCanvas() override;

    // The canvas's state for its next frame.
    const BrushWaveformState& brushWaveformState() const override;
    // Something on the canvas moves by itself: the cursor plays, scrubs or records, the camera
    // eases, the fingers rest on it, a take dries, or the vibe's simulations move
    // (CanvasSimulationSet::settled).
    bool moving() const override;

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // The canvas's frame callback.
    Q_INVOKABLE void frameTick(double date);
    CanvasInput* input() { return &input_; }

    // The view the sketch saved: zooms of at least 1 (held at the gestures' limits), the pan
    // clamped for the restored zoom, a pinned camera centre within the timeline. Values that are
    // missing or no finite numbers leave the starting view.
    void restoreView(const SorvRecording& sketch);
    // What the sketch keeps of the view: the targets (not the eased values) and the pinned
    // centre, each only when it is a finite number in range.
    void saveView(SorvRecording& sketch) const;

    const ZoomPanCamera& camera() const { return camera_; }
    const FrameTick& tick() const { return tick_; }

    QString displayCurrentTimeStr() const { return timeText_; }
    QColor background() const;
    qint64 timelineFrames() const;
    QVariant cursorFrac() const;
    double windowCentre() const { return camera_.windowCentre(); }
    double windowWidth() const { return camera_.windowWidth(); }
    double regionStart() const;
    double regionEnd() const;
    bool regionActive() const;
    bool zoomInteracting() const;
    int layerRevision() const { return layerRevision_; }
    bool tapeArriving() const;
    double tapeArrivedFrac() const;
    double tapeArrivedInView() const;

signals:
    void layerRevisionChanged();
    void displayCurrentTimeStrChanged();
    void frameAdvanced();
    void reduceMotionChanged();
    // What the canvas shows changed or started to move: the view's timeline wakes.
    void framesWanted();

private:
    bool calm() const;
    void refreshState() const;
    FrameInputs frameInputs() const;
    // Emits framesWanted on every signal of the session, the engine and the tweaks that changes
    // what the canvas shows.
    void followChanges();
    // A take painted less than the drying time ago still dries on screen.
    bool drying() const;

    RecordingSession& session_;
    SorvAudioEngine& engine_;
    SorvTweaks& tweaks_;
    CanvasSimulationSet& sims_;
    const MotionManager* motion_;

    ZoomPanCamera camera_;
    CanvasInput input_;
    FrameTick tick_;
    SorvSpectrum spectrum_;
    QString timeText_ = QStringLiteral("0:00");
    int layerRevision_ = 0;
    bool reduceMotion_ = false;
    // The date of the last frame tick.
    double lastTick_ = 0.0;
    mutable BrushWaveformState state_;
};

} // namespace sorv
