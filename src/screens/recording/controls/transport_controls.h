#pragma once

// The transport controls of the recording screen: what each button shows, when it is enabled and
// what it runs, over the take's and the engine's state. Two layouts share it: the minimal
// cluster (play, the spatial pad, record) and the full bar's seven buttons (return to zero,
// stop, loop in, let it loop, loop out, play/pause, record). The actions are the session's.
//
// Threads: main thread only. The session and the engine belong to the screen. A press, a pad
// edit or a pad release that arrives once either is gone (the pad springs back for half a second
// after a tap, the view may outlive the screen by a transition) is dropped.

#include "look/rgba.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <vector>

namespace sorv {

class Haptics;
class RecordingSession;
class SorvAudioEngine;

struct TransportInputs {
    bool engineReady = false;
    bool hasTape = false; // the screen holds the sketch's tape
    double engineDuration = 0;
    double sketchDuration = 0;
    bool isPlaying = false;
    bool isOverdubbing = false;
    bool loopActive = false;
    // Nothing of the tape is still arriving from its file, and its file could be read: until then
    // nothing plays or records.
    bool tapeIn = true;
    // The library can keep a take: when it can't, a press of record only says so again.
    bool libraryWritable = true;
};

// The colours a transport glyph takes: the current accent, the palette's muted, muted at 0.3, the
// sketch's colour.
enum class TransportTint { accent, muted, dim, sketch };

struct TransportButtonLook {
    QString glyph; // a system symbol name; empty for the record disc
    TransportTint tint = TransportTint::dim;
    bool enabled = false;
    bool operator==(const TransportButtonLook&) const = default;
};

enum class BarButton { returnToZero, stop, loopIn, letItLoop, loopOut, playPause, record, count };

struct TransportLooks {
    std::array<TransportButtonLook, std::size_t(BarButton::count)> bar;
    TransportButtonLook clusterPlay;
    TransportButtonLook clusterRecord;
    bool recordShowsStop = false; // the record disc carries a stop glyph during a take
    bool operator==(const TransportLooks&) const = default;
};

bool transportHasAudio(const TransportInputs& in);
bool transportLoopControlsEnabled(const TransportInputs& in);
TransportLooks transportLooks(const TransportInputs& in);
const char* tintName(TransportTint tint);

class TransportControls : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("session/recording_session.h")
    Q_MOC_INCLUDE("audio/sorv_audio_engine.h")
    Q_MOC_INCLUDE("kit/haptics/haptics.h")
    Q_PROPERTY(sorv::Haptics* haptics READ haptics WRITE setHaptics NOTIFY wiringChanged)
    Q_PROPERTY(sorv::RecordingSession* session READ session WRITE setSession NOTIFY wiringChanged)
    Q_PROPERTY(sorv::SorvAudioEngine* engine READ engine WRITE setEngine NOTIFY wiringChanged)
    // The screen's warm-ups and the tape load are done; until then every button but the pad waits.
    Q_PROPERTY(bool engineReady READ engineReady WRITE setEngineReady NOTIFY looksChanged)
    // Seven maps {glyph, tint, enabled}, left to right; tint is "accent", "muted", "dim" or "sketch".
    Q_PROPERTY(QVariantList bar READ bar NOTIFY looksChanged)
    Q_PROPERTY(QVariantMap clusterPlay READ clusterPlay NOTIFY looksChanged)
    Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY looksChanged)
    Q_PROPERTY(bool isOverdubbing READ isOverdubbing NOTIFY looksChanged)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY looksChanged)
    Q_PROPERTY(bool loopControlsEnabled READ loopControlsEnabled NOTIFY looksChanged)
    // Nothing can be recorded (the tape is still arriving or couldn't be read, or the library can't
    // keep a take): the record disc dims.
    Q_PROPERTY(bool recordDimmed READ recordDimmed NOTIFY looksChanged)
    // The picked take colour, else the sketch's display colour in the current vibe.
    Q_PROPERTY(QColor sketchColor READ sketchColor NOTIFY looksChanged)
    // The sketch's length as "m:ss", the time readout's right side.
    Q_PROPERTY(QString durationText READ durationText NOTIFY looksChanged)
    Q_PROPERTY(float padX READ padX NOTIFY padChanged)
    Q_PROPERTY(float padY READ padY NOTIFY padChanged)
    Q_PROPERTY(float inputLevel READ inputLevel NOTIFY inputLevelChanged)

public:
    using QObject::QObject;

    Haptics* haptics() const;
    void setHaptics(Haptics* haptics);
    RecordingSession* session() const;
    void setSession(RecordingSession* session);
    SorvAudioEngine* engine() const;
    void setEngine(SorvAudioEngine* engine);
    bool engineReady() const { return engineReady_; }
    void setEngineReady(bool ready);

    TransportInputs inputs() const;
    const TransportLooks& looks() const { return looks_; }
    QVariantList bar() const;
    QVariantMap clusterPlay() const;
    bool recordEnabled() const { return looks_.bar[std::size_t(BarButton::record)].enabled; }
    bool isOverdubbing() const { return looks_.recordShowsStop; }
    bool hasAudio() const { return transportHasAudio(inputs()); }
    bool loopControlsEnabled() const { return transportLoopControlsEnabled(inputs()); }
    bool recordDimmed() const { return recordDimmed_; }
    QColor sketchColor() const { return sketchColor_; }
    QString durationText() const { return durationText_; }
    float padX() const;
    float padY() const;
    float inputLevel() const;

    // A press of the bar's button at `index` (0 to 6); a disabled button does nothing.
    Q_INVOKABLE void pressBar(int index);
    // The cluster's play: a soft impact, then a pause during playback or the session's play.
    Q_INVOKABLE void clusterPlayTap();
    Q_INVOKABLE void clusterRecord();

    // The spatial pad's hand-overs.
    Q_INVOKABLE void padEdited(float x, float y);
    Q_INVOKABLE void padPressChange(bool pressed);
    Q_INVOKABLE void padValueChange(float x, float y);
    // Called by the screen when it goes away, before its session and engine do.
    Q_INVOKABLE void detach();
    bool attached() const;

    // Re-reads the state (the views call it when the palette or the picked colour change).
    Q_INVOKABLE void refresh();

signals:
    void wiringChanged();
    void looksChanged();
    void padChanged();
    void inputLevelChanged();

private:
    void rewire();

    QPointer<Haptics> haptics_;
    QPointer<RecordingSession> session_;
    QPointer<SorvAudioEngine> engine_;
    bool engineReady_ = false;
    bool detached_ = false;
    TransportLooks looks_ = transportLooks({});
    QColor sketchColor_;
    QString durationText_ = QStringLiteral("0:00");
    bool recordDimmed_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorv
