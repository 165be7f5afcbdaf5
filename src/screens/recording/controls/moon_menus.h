#pragma once

// What the recording screen's three moons offer and what choosing an option does: the vibe moon
// (the visible vibes, the current one always among them), the input moon (the four routings,
// headed by the input port's name) and the monitor moon (mute or listen). The views build one
// MoonPicker per moon from these properties and hand its commits back here.
//
// Threads: main thread only. The session and the engine belong to the screen; once either is
// gone a late commit does nothing.

#include "audio/input_routing.h"
#include "look/sorv_vibe.h"
#include "screens/recording/controls/moon_picker_model.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace sorv {

class RecordingSession;
class SorvAudioEngine;

struct VibeMoon {
    std::vector<SorvVibe> vibes;
    std::vector<MoonOption> options;
    int currentIndex = 0;
};
// The visible vibes (all seven with experimental mode), with the current vibe appended when it
// is hidden.
VibeMoon vibeMoon(bool experimental, SorvVibe current);
MoonOption vibeMoonOption(SorvVibe vibe);

std::vector<MoonOption> routingMoonOptions();
int routingMoonIndex(InputRouting routing);
// The input's name in upper case; nothing for an empty name.
QString routingMoonHeader(const QString& inputName);

std::vector<MoonOption> monitorMoonOptions();

// An effect slot counts as active while a unit is loaded in it and it is not bypassed; only
// slots 0 to 3 exist.
bool isFXSlotActive(SorvAudioEngine& engine, int slot);
bool anyFXSlotActive(SorvAudioEngine& engine);

class MoonMenus : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("session/recording_session.h")
    Q_MOC_INCLUDE("audio/sorv_audio_engine.h")
    Q_PROPERTY(sorv::RecordingSession* session READ session WRITE setSession NOTIFY wiringChanged)
    Q_PROPERTY(sorv::SorvAudioEngine* engine READ engine WRITE setEngine NOTIFY wiringChanged)
    Q_PROPERTY(QVariantList vibeOptions READ vibeOptions NOTIFY vibeChanged)
    Q_PROPERTY(int vibeIndex READ vibeIndex NOTIFY vibeChanged)
    Q_PROPERTY(QVariantList routingOptions READ routingOptions CONSTANT)
    Q_PROPERTY(int routingIndex READ routingIndex NOTIFY routingChanged)
    Q_PROPERTY(QString routingHeader READ routingHeader NOTIFY routingChanged)
    Q_PROPERTY(QVariantList monitorOptions READ monitorOptions CONSTANT)
    Q_PROPERTY(int monitorIndex READ monitorIndex NOTIFY monitorChanged)
    Q_PROPERTY(bool monitoring READ monitoring NOTIFY monitorChanged)

public:
    using QObject::QObject;

    RecordingSession* session() const;
    void setSession(RecordingSession* session);
    SorvAudioEngine* engine() const;
    void setEngine(SorvAudioEngine* engine);

    QVariantList vibeOptions() const;
    int vibeIndex() const;
    QVariantList routingOptions() const { return moonOptionsToVariant(routingMoonOptions()); }
    int routingIndex() const;
    QString routingHeader() const;
    QVariantList monitorOptions() const { return moonOptionsToVariant(monitorMoonOptions()); }
    int monitorIndex() const { return monitoring() ? 1 : 0; }
    bool monitoring() const;

    Q_INVOKABLE void commitVibe(int index);
    Q_INVOKABLE void commitRouting(int index);
    Q_INVOKABLE void commitMonitor(int index);
    // The input port's name can change without a signal (a device switch): the views ask again
    // when a menu opens.
    Q_INVOKABLE void refresh();
    // Whether the effect chain does anything now, read when the settings are built.
    Q_INVOKABLE bool fxActive() const;

signals:
    void wiringChanged();
    void vibeChanged();
    void routingChanged();
    void monitorChanged();

private:
    VibeMoon currentVibeMoon() const;
    void rewire();

    QPointer<RecordingSession> session_;
    QPointer<SorvAudioEngine> engine_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorv
