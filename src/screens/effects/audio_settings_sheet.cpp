#include "screens/effects/audio_settings_sheet.h"

#include "audio/sorv_audio_engine.h"
#include "platform/base/event_log.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace sorv {

namespace {

std::optional<QString> inputIdFrom(const QVariant& id)
{
    if (id.isNull() || !id.isValid())
        return std::nullopt;
    const QString text = id.toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

AudioSettingsSheet::AudioSettingsSheet(QObject* parent) : EffectsSheetBase(parent)
{}

AudioSettingsSheet::AudioSettingsSheet(SorvAudioEngine* engine, EffectsServices* services, QObject* parent)
    : EffectsSheetBase(parent)
{
    setEngine(engine);
    setServices(services);
}

QVariantList AudioSettingsSheet::inputRows() const
{
    QVariantList rows;
    auto row = [&](const QString& id, const QString& name, bool selected) {
        QVariantMap map;
        map[QStringLiteral("id")] = id;
        map[QStringLiteral("name")] = name;
        map[QStringLiteral("selected")] = selected;
        rows.append(map);
    };
    row(QString(), QStringLiteral("System Default"), !selectedInput_);
    for (const InputOption& input : inputs_)
        row(input.id, input.name, selectedInput_ == input.id);
    return rows;
}

QVariantList AudioSettingsSheet::bufferTiles() const
{
    // Where the server sets the size, the tile of the size that runs is the lit one.
    const int shown = serverSetsBuffer_ ? grantedFrames_ : bufferFrames_;
    QVariantList tiles;
    for (int frames : kBufferChoices) {
        QVariantMap tile;
        tile[QStringLiteral("frames")] = frames;
        tile[QStringLiteral("selected")] = frames == shown;
        tiles.append(tile);
    }
    return tiles;
}

QString AudioSettingsSheet::activeRouteText() const
{
    return restarting_ ? QStringLiteral("…") : activeName_;
}

QString AudioSettingsSheet::channelsText() const
{
    const int count = engine() ? engine()->inputChannelCount() : 2;
    return count == 1 ? QStringLiteral("1 (mono → center)") : QStringLiteral("%1 (stereo)").arg(count);
}

QString AudioSettingsSheet::outputText() const
{
    return engine() ? engine()->currentOutputName() : EngineRoutes::kNone;
}

QString AudioSettingsSheet::grantedText() const
{
    return QStringLiteral("%1 frames").arg(grantedFrames_);
}

QString AudioSettingsSheet::bufferDurationText() const
{
    return QString::asprintf("%.2f ms", grantedMs_);
}

QString AudioSettingsSheet::latencyText() const
{
    return QString::asprintf("%.1f ms", latencyMs_);
}

QString AudioSettingsSheet::sampleRateText() const
{
    return QString::asprintf("%.0f Hz", engine() ? engine()->sampleRate() : 0.0);
}

QString AudioSettingsSheet::bufferFooter() const
{
    if (serverSetsBuffer_)
        return QStringLiteral("Under JACK or PipeWire the server sets the size — the tiles show what runs. "
                              "Smaller = lower latency, more CPU.");
    return QStringLiteral("Requested size is best-effort — the audio server grants the closest it can. "
                          "Smaller = lower latency, more CPU.");
}

void AudioSettingsSheet::appear()
{
    SorvAudioEngine* e = engine();
    if (!e)
        return;
    inputs_ = e->availableInputs();
    selectedInput_ = e->setup().inputUID;
    bufferFrames_ = e->setup().bufferFrames;
    monitorOn_ = e->isMonitoring();
    refresh();
}

void AudioSettingsSheet::refresh()
{
    SorvAudioEngine* e = engine();
    if (!e)
        return;
    const AudioStreamInfo route = e->streamInfo();
    const double duration = route.sampleRate > 0 ? double(route.bufferFrames) / route.sampleRate : 0.0;
    grantedFrames_ = e->grantedBufferFrames();
    grantedMs_ = duration * 1000.0;
    latencyMs_ = duration * 1000.0 * 2.0;
    serverSetsBuffer_ = route.api == "jack";
    const std::optional<QString> current = e->currentInputID();
    const auto match = std::find_if(inputs_.begin(), inputs_.end(),
                                    [&](const InputOption& input) { return current && input.id == *current; });
    activeName_ = match != inputs_.end() ? match->name : e->currentInputName();
    emit changed();
}

void AudioSettingsSheet::selectInput(const QVariant& idValue)
{
    SorvAudioEngine* e = engine();
    const std::optional<QString> id = inputIdFrom(idValue);
    if (!e || id == selectedInput_)
        return;
    selectedInput_ = id;
    if (id == e->setup().inputUID) {
        emit changed();
        return;
    }
    e->setPreferredInput(id);
    e->saveSettings();
    perfLog("audio.input", id ? id->toStdString() : "System Default");
    softImpact();
    restarting_ = true;
    emit changed();
    startRereads();
}

void AudioSettingsSheet::selectBufferFrames(int frames)
{
    SorvAudioEngine* e = engine();
    if (!e || frames == bufferFrames_)
        return;
    bufferFrames_ = frames;
    e->setPreferredBufferFrames(std::max(frames, 32));
    e->saveSettings();
    softImpact();
    emit changed();
    startRereads();
}

void AudioSettingsSheet::setMonitorOn(bool on)
{
    SorvAudioEngine* e = engine();
    if (!e || on == monitorOn_)
        return;
    monitorOn_ = on;
    e->setIsMonitoring(on);
    // The kit's toggle row gives the haptic itself.
    emit changed();
}

void AudioSettingsSheet::startRereads()
{
    if (!services())
        return;
    using std::chrono::milliseconds;
    // Each change runs its own pair of reads; a sheet closed meanwhile is no longer read into.
    QPointer<AudioSettingsSheet> self(this);
    DelayScheduler& scheduler = services()->scheduler();
    scheduler.schedule(milliseconds(kFirstReadMs), [self] {
        if (self)
            self->refresh();
    });
    scheduler.schedule(milliseconds(kSecondReadMs), [self] {
        if (!self)
            return;
        self->refresh();
        if (SorvAudioEngine* e = self->engine())
            self->inputs_ = e->availableInputs();
        if (self->restarting_)
            perfLog("audio.input.route", self->activeName_.toStdString()); // what the pick connected
        self->restarting_ = false;
        emit self->changed();
    });
}

} // namespace sorv
