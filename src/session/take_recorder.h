#pragma once

// The takes of one open sketch: the record trigger, the serialised arm queue (each arm waits for
// the previous take's save, marks the take lost on disk until it is saved, and undoes itself when
// the user overtook it), the layers cut at every loop wrap and relocation while a take runs, and
// the commit that cuts the final layer and hands the tape to the take saver. Each layer cut is handed to the session's LayerSonograms for its
// spectral picture.
//
// Threads: main thread only. It belongs to a RecordingSession, whose sketch, tape, engine and
// services it works on; it reads the look (paint mode, the picked colour) when it cuts a layer,
// and hands the camera back to the auto-zoom when a take starts. The waits of a take (the previous save, the record tail) go through the
// session's scheduler and take saver, wiping an overtaken take's tape through its offload; every
// continuation checks that the recorder and the engine still exist.

#include "store/model/sorv_recording.h"

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sorv {

class LayerSonograms;
class RecordingLook;
class RecordingSession;
class SessionCamera;
class SorvAudioEngine;
class SorvTape;

class TakeRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOverdubbing READ isOverdubbing NOTIFY takeStateChanged)
    Q_PROPERTY(bool isArming READ isArming NOTIFY takeStateChanged)
    Q_PROPERTY(bool recRefused READ recRefused NOTIFY takeStateChanged)
    Q_PROPERTY(bool takeCut READ takeCut NOTIFY takeStateChanged)
    Q_PROPERTY(
        bool showMicDeniedAlert READ showMicDeniedAlert WRITE setShowMicDeniedAlert NOTIFY showMicDeniedAlertChanged)

public:
    TakeRecorder(RecordingSession& session, LayerSonograms& spectra, SessionCamera& camera, const RecordingLook& look);
    ~TakeRecorder() override;

    bool isOverdubbing() const { return isOverdubbing_; }
    bool isArming() const { return !pendingArm_.isNull(); }
    bool recRefused() const { return recRefused_; }
    void setRecRefused(bool refused);
    // The audio died during the last take.
    bool takeCut() const { return takeCut_; }
    void setTakeCut(bool cut);
    bool showMicDeniedAlert() const { return showMicDeniedAlert_; }
    void setShowMicDeniedAlert(bool shown);
    bool tookThisVisit() const { return tookThisVisit_; }
    void setTookThisVisit(bool took) { tookThisVisit_ = took; }
    std::int64_t liveStartSample() const { return liveStartSample_; }
    const std::deque<std::int64_t>& pendingRelocateStarts() const { return pendingRelocateStarts_; }
    // Seconds recorded in the running take, across its cuts.
    double takeElapsedSeconds() const;
    // Where the take (or playback) is now, in seconds, unwrapped.
    double takeEndSeconds() const;

    Q_INVOKABLE void toggleRecord();
    Q_INVOKABLE void finishTake();
    // Stops capture and commits the take; the sketch's tape when a take was committed.
    std::shared_ptr<SorvTape> commitTake();
    // A relocation to tape frame `frame` during the take: the engine's split answering it starts
    // the next layer there.
    void queueRelocation(std::int64_t frame) { pendingRelocateStarts_.push_back(frame); }
    void cutSplitLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo);
    void cutLoopLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo);

    // Hands the engine's loop wraps and take splits to this recorder (at every appearance).
    void connectTakeCuts();
    // The sketch was wiped: no picture still being made lands, and the next take starts afresh.
    void forgetTakes();

signals:
    void takeStateChanged();
    void showMicDeniedAlertChanged();

private:
    SorvAudioEngine* engine() const;
    const std::shared_ptr<SorvTape>& tape() const;
    SorvRecording& sketch() const;
    void startTake();
    void enqueueArm(const QUuid& arm);
    void runNextArm();
    void armAfterSave(const QUuid& arm);
    // The take being armed recorded nothing: its mark goes.
    void unmarkTake();
    void armNewTape(const QUuid& arm);
    void armOnTape(const QUuid& arm);
    void armStartFailed(const QUuid& arm, const QString& description);
    bool isArmCurrent(const QUuid& arm);
    void armFailed();
    void setTakeFlags(bool overdubbing, const QUuid& arm);
    WaveformLayer newTakeLayer(std::int64_t start, std::int64_t length, double rate,
                               std::pair<std::vector<WaveformStroke>, float> strokes) const;
    void appendCutLayer(WaveformLayer layer, std::int64_t captureFrom, std::int64_t captureTo);
    // The record tail of the take on `taken` has faded: the sketch's length takes in what it
    // added to the tape, so a later save of the sketch gives the length its tape has.
    void adoptTail(const std::shared_ptr<SorvTape>& taken, const QUuid& sketchId);

    RecordingSession& session_;
    LayerSonograms& spectra_;
    SessionCamera& camera_;
    const RecordingLook& look_;
    bool isOverdubbing_ = false;
    QUuid pendingArm_;
    std::deque<QUuid> armQueue_;
    bool armRunning_ = false;
    std::int64_t liveStartSample_ = 0;
    std::int64_t liveCaptureStart_ = 0;
    std::deque<std::int64_t> pendingRelocateStarts_;
    bool recRefused_ = false;
    bool takeCut_ = false;
    bool showMicDeniedAlert_ = false;
    bool tookThisVisit_ = false;
};

} // namespace sorv
