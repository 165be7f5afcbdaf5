#pragma once

// What a finger or pointer does on the recording canvas and on the timeline strip: taps and
// relocations, scrubs with a rate set by the finger's height, the loop markers and the strip's
// loop ends, the zoom-pan gesture's pinch, pan and scroll on the canvas's camera, and the screen's
// keys. The canvas host owns it with the camera it moves, and hands it to the views as its
// `input`; whatever it changes that shows asks for frames (framesWanted), and a change of whether
// the fingers hold the view (pinching, panning, two fingers down) is reported (interactionChanged).
//
// Threads: main thread only.

#include <QObject>
#include <QString>

namespace sorv {

class RecordingSession;
class SessionCamera;
class SorvAudioEngine;
class SorvTweaks;
struct ZoomPanCamera;

// The scrub's rate scale for a finger at content height y (0 top … 1 bottom): 2 at the top, 1 in
// the middle, 0.5 at the bottom; above the content 2, below it (or not a number) 0.5.
double scrubRateScale(double y);

// The camera's fields the session also writes (the pin, the pinch flag) come in from the session
// before a handler or a frame works on the camera, and go back after it.
void pullCamera(ZoomPanCamera& camera, const SessionCamera& session);
void pushCamera(const ZoomPanCamera& camera, SessionCamera& session);

class CanvasInput : public QObject {
    Q_OBJECT

public:
    // The session, the engine, the tweaks and the camera outlive the input.
    CanvasInput(RecordingSession& session, SorvAudioEngine& engine, const SorvTweaks& tweaks, ZoomPanCamera& camera,
                QObject* parent = nullptr);

    // ---- The canvas's callbacks (x, y: fractions of the canvas) ----
    Q_INVOKABLE void tap(double x, double y);
    Q_INVOKABLE void scrubStart(double x, double y);
    Q_INVOKABLE void scrubChange(double x, double y);
    Q_INVOKABLE void scrubEnd();
    Q_INVOKABLE void loopStartDragged(double x);
    Q_INVOKABLE void loopEndDragged(double x);

    // ---- The zoom-pan gesture's callbacks ----
    Q_INVOKABLE void pinchZoom(double scale, double scaleX, double scaleY, double anchorY);
    Q_INVOKABLE void pinchEnd();
    Q_INVOKABLE void pan(double dy);
    Q_INVOKABLE void panEnd();
    Q_INVOKABLE void scroll(double dxFraction, double dy);
    Q_INVOKABLE void scrollEnd();
    Q_INVOKABLE void setTwoFingers(bool down);

    // ---- The timeline strip's callbacks (x: a fraction of the strip's width) ----
    Q_INVOKABLE void stripSeek(double x);
    Q_INVOKABLE void stripLoopStart(double x);
    Q_INVOKABLE void stripLoopEnd(double x);

    // The screen's keys: space, "r", "w". True when taken.
    Q_INVOKABLE bool shortcut(const QString& text);

signals:
    void framesWanted();
    void interactionChanged();

private:
    bool calm() const;
    void scrubStep(bool begin, double x, double y);

    RecordingSession& session_;
    SorvAudioEngine& engine_;
    const SorvTweaks& tweaks_;
    ZoomPanCamera& camera_;
};

} // namespace sorv
