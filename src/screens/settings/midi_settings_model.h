#pragma once

// The MIDI card of the session settings: MIDI in on or off, the sources line, one learn slot per
// action (its label, what it is bound to, whether it is waiting for a note) and the reset of the
// map. Everything is read from the app's MIDI controller and written through its own operations,
// so the card follows notes, sources and learned bindings as they arrive. Learn mode lives in the
// controller: a slot left learning stays armed after the sheet closes. Main thread only.

#include "audio/midi/sorv_midi.h"
#include "kit/haptics/haptics.h"

#include <QAbstractListModel>
#include <QPointer>

namespace sorv {

class MIDISettingsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(sorv::SorvMIDI* midi READ midi WRITE setMidi NOTIFY midiChanged)
    Q_PROPERTY(sorv::Haptics* haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString sourcesText READ sourcesText NOTIFY sourcesChanged)
    Q_PROPERTY(bool activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(QString lastEvent READ lastEvent NOTIFY lastEventChanged)
    Q_PROPERTY(QString hint READ hint CONSTANT)

public:
    enum Role { ActionRole = Qt::UserRole + 1, LabelRole, BindingRole, LearningRole };

    explicit MIDISettingsModel(QObject* parent = nullptr);

    SorvMIDI* midi() const { return midi_; }
    void setMidi(SorvMIDI* midi);
    Haptics* haptics() const { return haptics_; }
    void setHaptics(Haptics* haptics);

    bool enabled() const;
    // "no sources", or the names joined by " · ".
    QString sourcesText() const;
    bool activity() const;
    QString lastEvent() const;
    QString hint() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The "MIDI IN" toggle: flips the controller's flag, then the soft haptic.
    Q_INVOKABLE void flipEnabled();
    // A tap on a slot: the selection haptic, then learn mode for its action, or off when it was
    // already waiting.
    Q_INVOKABLE void toggleLearn(int row);
    // "RESET MAP": the soft haptic, then the default map back and learn mode off.
    Q_INVOKABLE void resetMap();

signals:
    void midiChanged();
    void hapticsChanged();
    void enabledChanged();
    void sourcesChanged();
    void activityChanged();
    void lastEventChanged();

private:
    void slotsChanged();

    QPointer<SorvMIDI> midi_;
    QPointer<Haptics> haptics_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace sorv
