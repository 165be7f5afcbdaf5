#pragma once

// The app-wide objects the session settings read: the tuning values, the MIDI controller and the
// training store. The composition root makes one, fills it in (MIDI arrives after the window
// shows) and hands it to provideSettingsToQml, which gives it to QML as the singleton
// "SettingsEnvironment" of "Sorv.Settings". Main thread only.

#include "audio/midi/sorv_midi.h"
#include "look/sorv_tweaks.h"
#include "onboarding/qx_training_store.h"
#include "screens/settings/settings_catalog.h"

#include <QObject>
#include <QPointer>

namespace sorv {

class SettingsEnvironment : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::SorvTweaks* tweaks READ tweaks CONSTANT)
    Q_PROPERTY(sorv::QXTrainingStore* training READ training CONSTANT)
    Q_PROPERTY(sorv::SorvMIDI* midi READ midi NOTIFY midiChanged)

public:
    SettingsEnvironment(SorvTweaks* tweaks, QXTrainingStore* training, QObject* parent = nullptr)
        : QObject(parent), tweaks_(tweaks), training_(training)
    {}

    SorvTweaks* tweaks() const { return tweaks_; }
    QXTrainingStore* training() const { return training_; }
    SorvMIDI* midi() const { return midi_; }
    // The floating panel's size over a host of that size.
    Q_INVOKABLE QSizeF panelSize(qreal hostWidth, qreal hostHeight) const
    {
        return settingsPanelSize({hostWidth, hostHeight});
    }
    void setMidi(SorvMIDI* midi)
    {
        if (midi_ == midi)
            return;
        midi_ = midi;
        emit midiChanged();
    }

signals:
    void midiChanged();

private:
    QPointer<SorvTweaks> tweaks_;
    QPointer<QXTrainingStore> training_;
    QPointer<SorvMIDI> midi_;
};

} // namespace sorv
