#pragma once

// The audio settings sheet: which input feeds the engine, the I/O buffer size it asks for, what
// the device granted and which route runs, and live monitoring. A choice is written into the
// engine, saved, and the engine rebuilds its stream in the background without telling us when it
// is done: the readouts are taken again 0.35 s and 0.8 s after the choice (the second read also
// renews the input list). Under JACK (and PipeWire's JACK) the server sets the buffer size; the
// tiles then show the size that runs. A reread that finds what is shown announces nothing: the
// input rows change row by row, and only when the list or the pick really changed. Main thread.

#include "audio/engine_routes.h"
#include "kit/keyed_rows_model.h"
#include "screens/effects/effects_sheet_base.h"

#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

namespace sorv {

// The base named in full: QML's type description finds it by that name.
class AudioSettingsSheet : public sorv::EffectsSheetBase {
    Q_OBJECT
    // "System Default" first, then the device's inputs: id ("" for the default, the row's
    // identity), name, selected.
    Q_PROPERTY(sorv::KeyedRowsModel* inputRows READ inputRowsModel CONSTANT)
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

    QVariantList inputRows() const { return inputRows_.rows(); }
    KeyedRowsModel* inputRowsModel() { return &inputRows_; }
    QVariantList bufferTiles() const;
    int bufferFrames() const { return shown_.bufferFrames; }
    bool restarting() const { return shown_.restarting; }
    bool monitorOn() const { return shown_.monitorOn; }
    // The monitor toggle: the render flag, then the observable one.
    void setMonitorOn(bool on);
    bool serverSetsBuffer() const { return shown_.serverSetsBuffer; }
    int grantedFrames() const { return shown_.grantedFrames; }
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
    // Any of the readouts, the tiles or the toggle changed.
    void changed();

private:
    // Everything the sheet shows but the input rows.
    struct Shown {
        int bufferFrames = 256;
        int grantedFrames = 0;
        double grantedMs = 0;
        double latencyMs = 0;
        double sampleRate = 0;
        int channels = 2;
        QString activeName = EngineRoutes::kNone;
        QString outputName = EngineRoutes::kNone;
        bool monitorOn = true;
        bool restarting = false;
        bool serverSetsBuffer = false;
        bool operator==(const Shown&) const = default;
    };

    void startRereads();
    // Shows `next`, announcing it only when it differs from what is shown.
    void show(const Shown& next);
    // Lists the inputs with the pick lit; the rows change only where they differ.
    void listInputs();

    std::vector<InputOption> inputs_;
    std::optional<QString> selectedInput_;
    KeyedRowsModel inputRows_{QStringLiteral("id")};
    Shown shown_;
};

} // namespace sorv
