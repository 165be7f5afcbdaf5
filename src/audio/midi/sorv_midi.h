#pragma once

// The app-wide MIDI controller: a client whose input port listens to every source plus a
// destination other programs can play into. Note-on, controller and program-change messages are
// matched against a learnable map and delivered as actions, continuous XY values and program
// numbers. Everything here lives on the main thread; the MIDI threads only hand words over, and
// opening the ports (which may wait on the sequencer or the JACK server) runs on a thread of its
// own whose result comes back queued.

#include "audio/midi/sorv_midi_action.h"
#include "platform/midi/midi_ports.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace sorv {

class SorvMIDI : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QStringList sources READ sources NOTIFY sourcesChanged)
    Q_PROPERTY(QString lastEvent READ lastEvent NOTIFY lastEventChanged)
    Q_PROPERTY(bool activity READ activity NOTIFY activityChanged)
    // The raw value of the action waiting for a note or controller, "" when none.
    Q_PROPERTY(QString learningAction READ learningAction WRITE setLearningAction NOTIFY learningChanged)

public:
    using Map = std::map<SorvMIDIAction, SorvMIDIBinding>;
    using ActionCallback = std::function<void(SorvMIDIAction)>;
    using ContinuousCallback = std::function<void(SorvMIDIAction, float)>;
    using ProgramCallback = std::function<void(int)>;

    static constexpr const char* kEnabledKey = "sorv.midi.enabled";
    static constexpr const char* kMapKey = "sorv.midi.map";

    // Applies the stored settings; starts opening MIDI at once when "sorv.midi.enabled" is stored
    // as true. Without ports the system's MIDI is used.
    explicit SorvMIDI(std::unique_ptr<MIDIPorts> ports = nullptr, QObject* parent = nullptr);
    ~SorvMIDI() override;

    static const Map& defaultMap();

    bool enabled() const { return enabled_; }
    // Every write stores the flag and starts or stops MIDI, also when the value is unchanged.
    void setEnabled(bool enabled);
    const QStringList& sources() const { return sources_; }
    const QString& lastEvent() const { return lastEvent_; }
    bool activity() const { return activity_; }
    const std::optional<SorvMIDIAction>& learning() const { return learning_; }
    void setLearning(std::optional<SorvMIDIAction> action);
    QString learningAction() const { return learning_ ? rawValue(*learning_) : QString(); }
    void setLearningAction(const QString& raw) { setLearning(midiActionFromRaw(raw)); }
    const Map& map() const { return map_; }
    // The ports are open (a start has come back from its thread).
    bool started() const { return started_; }

    void setOnAction(ActionCallback callback) { onAction_ = std::move(callback); }
    void setOnContinuous(ContinuousCallback callback) { onContinuous_ = std::move(callback); }
    void setOnProgram(ProgramCallback callback) { onProgram_ = std::move(callback); }

    // Opens the ports on a thread of their own when enabled and not open or opening; `started`
    // follows once they are open (a refused open leaves MIDI closed; a later start tries again,
    // as does the backend's word that it may open now).
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void resetMap();
    void connectSources();
    // One UMP word, as it came from a source.
    void handleWord(std::uint32_t word);

    // The map as stored under "sorv.midi.map".
    static std::string encodeMap(const Map& map);
    // The stored text read back over the default map: unknown actions are passed over; none when
    // the text is not a map of valid bindings.
    static std::optional<Map> decodeMap(std::string_view text);

signals:
    void enabledChanged();
    void sourcesChanged();
    void lastEventChanged();
    void activityChanged();
    void learningChanged();
    void mapChanged();

private:
    void applyEnabled();
    void finishStart(bool opened, int sourceCount);
    void setSources(const QStringList& sources);
    void setActivity(bool on);
    void flashEvent(const QString& text);
    void handleNote(std::uint8_t note, std::uint8_t channel);
    void handleCC(std::uint8_t controller, std::uint8_t value, std::uint8_t channel);
    void learnAssign(SorvMIDIAction action, const SorvMIDIBinding& binding);
    void saveMap();
    void loadMap();

    bool enabled_ = true;
    QStringList sources_;
    QString lastEvent_ = QStringLiteral("\u2014");
    bool activity_ = false;
    std::optional<SorvMIDIAction> learning_;
    Map map_;
    ActionCallback onAction_;
    ContinuousCallback onContinuous_;
    ProgramCallback onProgram_;
    std::unique_ptr<MIDIPorts> ports_;
    bool started_ = false;
    bool opening_ = false;
    std::thread opener_; // touches ports_ alone while opening_
    std::unordered_map<std::uint16_t, std::uint8_t> lastCC_;
    QTimer blinkTask_;
};

} // namespace sorv
