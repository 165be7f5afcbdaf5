#pragma once

// The audio settings sheet: which input feeds the engine, the I/O buffer size it asks for, what
// the device granted and which route runs, and live monitoring. A choice is written into the
// engine, saved, and the engine rebuilds its stream in the background without telling us when it
// is done: the readouts are taken again 0.35 s and 0.8 s after the choice (the second read also
// renews the input list). Under JACK (and PipeWire's JACK) the server sets the buffer size; the
// tiles then show the size that runs. Main thread.

#include "audio/engine_routes.h"
#include "screens/effects/effects_sheet_base.h"

#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace sorv {

// The base named in full: QML's type description finds it by that name.
class AudioSettingsSheet : public sorv::EffectsSheetBase {
    Q_OBJECT
    // "System Default" first, then the device's inputs: id ("" for the default), name, selected.
    Q_PROPERTY(QVariantList inputRows READ inputRows NOTIFY changed)
    // The five buffer tiles: frames, selected.
    Q_PROPERTY(QVariantList bufferTiles READ bufferTiles NOTIFY changed)
    Q_PROPERTY(int bufferFrames READ bufferFrames NOTIFY changed)
    Q_PROPERTY(bool restarting READ restarting NOTIFY changed)
    Q_PROPERTY(bool monitorOn READ monitorOn WRITE setMonitorOn NOTIFY changed)
    Q_PROPERTY(bool serverSetsBuffer READ serverSetsBuffer NOTIFY changed)
    Q_PROPERTY(QString activeRouteText READ activeRouteText NOTIFY changed)
    Q_PROPERTY(QString channelsText READ channelsText NOTIFY changed)
    Q_PROPERTY(QString outputText READ outputText NOTIFY changed)
    Q_PROPERTY(QString grantedText READ grantedText NOTIFY changed)
    Q_PROPERTY(QString bufferDurationText READ bufferDurationText NOTIFY changed)
    Q_PROPERTY(QString latencyText READ latencyText NOTIFY changed)
    Q_PROPERTY(QString sampleRateText READ sampleRateText NOTIFY changed)
    Q_PROPERTY(QString bufferFooter READ bufferFooter NOTIFY changed)

public:
    static constexpr int kBufferChoices[] = {64, 128, 256, 512, 1024};
    static constexpr int kFirstReadMs = 350;
    static constexpr int kSecondReadMs = 800;

    explicit AudioSettingsSheet(QObject* parent = nullptr);
    AudioSettingsSheet(SorvAudioEngine* engine, EffectsServices* services, QObject* parent = nullptr);

    QVariantList inputRows() const;
    QVariantList bufferTiles() const;
    int bufferFrames() const { return bufferFrames_; }
    bool restarting() const { return restarting_; }
    bool monitorOn() const { return monitorOn_; }
    // The monitor toggle: the render flag, then the observable one.
    void setMonitorOn(bool on);
    bool serverSetsBuffer() const { return serverSetsBuffer_; }
    int grantedFrames() const { return grantedFrames_; }
    std::optional<QString> selectedInput() const { return selectedInput_; }

    QString activeRouteText() const;
    QString channelsText() const;
    QString outputText() const;
    QString grantedText() const;
    QString bufferDurationText() const;
    QString latencyText() const;
    QString sampleRateText() const;
    QString bufferFooter() const;

    // Each time the sheet comes on screen: takes its values from the engine.
    Q_INVOKABLE void appear();
    // An input id, or null / "" for the system default.
    Q_INVOKABLE void selectInput(const QVariant& id);
    Q_INVOKABLE void selectBufferFrames(int frames);
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    void startRereads();

    std::vector<InputOption> inputs_;
    std::optional<QString> selectedInput_;
    int bufferFrames_ = 256;
    int grantedFrames_ = 0;
    double grantedMs_ = 0;
    double latencyMs_ = 0;
    QString activeName_ = EngineRoutes::kNone;
    bool monitorOn_ = true;
    bool restarting_ = false;
    bool serverSetsBuffer_ = false;
};

} // namespace sorv
