#pragma once

// Clearing one open sketch: the confirmation the screen shows first and its words, and the clear
// itself, which wipes the audio (a fresh tape), every take and its artwork, the loop and the
// canvas's pictures of them, and saves the emptied sketch.
//
// Threads: main thread only. It belongs to a RecordingSession, whose sketch, tape and engine it
// resets, with the take, the layers' spectra, the loop and the overdub mark it is given; the store
// wipes the tape file.

#include <QObject>
#include <QString>

namespace sorv {

class LayerSonograms;
class RecordingSession;
class SessionCamera;
class SessionLoop;
class TakeRecorder;

class SketchClearing : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool confirmClear READ confirmClear WRITE setConfirmClear NOTIFY confirmClearChanged)

public:
    // The parts a clear resets.
    struct Parts {
        TakeRecorder& take;
        LayerSonograms& spectra;
        SessionLoop& loop;
        SessionCamera& camera;
    };

    SketchClearing(RecordingSession& session, Parts parts);

    bool confirmClear() const { return confirmClear_; }
    void setConfirmClear(bool shown);
    static QString clearConfirmMessage();
    static QString clearConfirmAction();
    static QString clearKeepAction();
    Q_INVOKABLE void clearSketch();

signals:
    void confirmClearChanged();

private:
    RecordingSession& session_;
    Parts parts_;
    bool confirmClear_ = false;
};

} // namespace sorv
