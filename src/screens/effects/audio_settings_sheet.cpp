/*
 * Keeps what the sheet shows in one struct, `shown_`, and lists the inputs in a separate row
 * model. To alter a readout, a method copies `shown_`, edits the copy and hands it to show(), so
 * one call can announce several edits at once. appear() takes the requested values from the
 * engine, and refresh() the granted and running ones. selectInput() and selectBufferFrames() write
 * to the engine, save, and then queue later reads through startRereads(), since the new route
 * isn't known when they return.
 */
#include "screens/effects/audio_settings_sheet.h"

#include "audio/sorv_audio_engine.h"
#include "kit/assign_if_changed.h"
#include "platform/base/event_log.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace sorv {

namespace {

// Null, invalid and "" all become an empty optional, the form in which the sheet holds the system
// default. Without this, the default row's id "" would count as a pick different from an unset
// one.
std::optional<QString> inputIdFrom(const QVariant& id)
{
    if (id.isNull() || !id.isValid())
        return std::nullopt;
    const QString text = id.toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

AudioSettingsSheet::AudioSettingsSheet(QObject* parent) : EffectsSheetBase(parent)
{
    // Runs before any engine is set, so the model already holds a selected "System Default" row
    // when QML first reads it.
    listInputs();
}

AudioSettingsSheet::AudioSettingsSheet(SorvAudioEngine* engine, EffectsServices* services, QObject* parent)
    : AudioSettingsSheet(parent)
{
    setEngine(engine);
    setServices(services);
}

void AudioSettingsSheet::listInputs()
{
    QVariantList rows;
    auto row = [&](const QString& id, const QString& name, bool selected) {
        QVariantMap map;
        map[QStringLiteral("id")] = id;
        map[QStringLiteral("name")] = name;
        map[QStringLiteral("selected")] = selected;
        rows.append(map);
    };
    // The default row is lit by the absence of a pick. A picked id that is no longer among
    // `inputs_` lights no row at all.
    row(QString(), QStringLiteral("System Default"), !selectedInput_);
    for (const InputOption& input : inputs_)
        row(input.id, input.name, selectedInput_ == input.id);
    inputRows_.setRows(rows);
}

void AudioSettingsSheet::show(const Shown& next)
{
    if (assignIfChanged(shown_, next))
        emit changed();
}

QVariantList AudioSettingsSheet::bufferTiles() const
{
    // Where the server sets the size, the tile of the size that runs is the lit one.
    const int shown = shown_.serverSetsBuffer ? shown_.grantedFrames : shown_.bufferFrames;
    QVariantList tiles;
    for (int frames : kBufferChoices) {
        QVariantMap tile;
        tile[QStringLiteral("frames")] = frames;
        // A size outside kBufferChoices lights no tile: if the server runs 480 frames, all five
        // are unselected.
        tile[QStringLiteral("selected")] = frames == shown;
        tiles.append(tile);
    }
    return tiles;
}

QString AudioSettingsSheet::activeRouteText() const
{
    // During a restart the stored name may still be that of the old route, so it is held back
    // until the second reread.
    return shown_.restarting ? QStringLiteral("…") : shown_.activeName;
}

QString AudioSettingsSheet::channelsText() const
{
    const int count = shown_.channels;
    return count == 1 ? QStringLiteral("1 (mono → center)") : QStringLiteral("%1 (stereo)").arg(count);
}

QString AudioSettingsSheet::outputText() const
{
    return shown_.outputName;
}

QString AudioSettingsSheet::grantedText() const
{
    return QStringLiteral("%1 frames").arg(shown_.grantedFrames);
}

QString AudioSettingsSheet::bufferDurationText() const
{
    return QString::asprintf("%.2f ms", shown_.grantedMs);
}

QString AudioSettingsSheet::latencyText() const
{
    return QString::asprintf("%.1f ms", shown_.latencyMs);
}

QString AudioSettingsSheet::sampleRateText() const
{
    return QString::asprintf("%.0f Hz", shown_.sampleRate);
}

QString AudioSettingsSheet::bufferFooter() const
{
    if (shown_.serverSetsBuffer)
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
    // The list must be renewed before refresh() below, which looks up the active input's name in
    // `inputs_`.
    inputs_ = e->availableInputs();
    selectedInput_ = e->setup().inputUID;
    listInputs();
    Shown next = shown_;
    next.bufferFrames = e->setup().bufferFrames;
    next.monitorOn = e->isMonitoring();
    show(next);
    refresh();
}

void AudioSettingsSheet::refresh()
{
    SorvAudioEngine* e = engine();
    if (!e)
        return;
    const AudioStreamInfo route = e->streamInfo();
    // The length of one buffer in seconds; a rate of 0, as without a running stream, gives 0
    // instead of a division by zero. With 256 frames at 48000 Hz it is 0.00533 s, so grantedMs
    // shows as "5.33 ms" and latencyMs, counted as two buffers, as "10.7 ms".
    const double duration = route.sampleRate > 0 ? double(route.bufferFrames) / route.sampleRate : 0.0;
    Shown next = shown_;
    next.grantedFrames = e->grantedBufferFrames();
    next.grantedMs = duration * 1000.0;
    next.latencyMs = duration * 1000.0 * 2.0;
    next.sampleRate = e->sampleRate();
    next.channels = e->inputChannelCount();
    next.outputName = e->currentOutputName();
    next.serverSetsBuffer = route.api == "jack";
    const std::optional<QString> current = e->currentInputID();
    const auto match = std::find_if(inputs_.begin(), inputs_.end(),
                                    [&](const InputOption& input) { return current && input.id == *current; });
    // With no current id, or one not in the list, the engine's own name for the input is shown.
    next.activeName = match != inputs_.end() ? match->name : e->currentInputName();
    show(next);
}

void AudioSettingsSheet::selectInput(const QVariant& idValue)
{
    SorvAudioEngine* e = engine();
    const std::optional<QString> id = inputIdFrom(idValue);
    if (!e || id == selectedInput_)
        return;
    // The row lights at once, ahead of the engine's restart.
    selectedInput_ = id;
    listInputs();
    // The sheet's pick is a copy taken in appear(), so the engine may already be set to this id.
    // Then only the lit row moves: nothing is saved and no restart is shown.
    if (id == e->setup().inputUID)
        return;
    e->setPreferredInput(id);
    e->saveSettings();
    perfLog("audio.input", id ? id->toStdString() : "System Default");
    softImpact();
    Shown next = shown_;
    next.restarting = true;
    show(next);
    startRereads();
}

void AudioSettingsSheet::selectBufferFrames(int frames)
{
    SorvAudioEngine* e = engine();
    // The comparison is with the size last asked for, not with the one granted.
    if (!e || frames == shown_.bufferFrames)
        return;
    // The tiles start at 64, so the floor of 32 matters only to other callers of this method.
    e->setPreferredBufferFrames(std::max(frames, 32));
    e->saveSettings();
    softImpact();
    Shown next = shown_;
    next.bufferFrames = frames;
    show(next);
    startRereads();
}

void AudioSettingsSheet::setMonitorOn(bool on)
{
    SorvAudioEngine* e = engine();
    if (!e || on == shown_.monitorOn)
        return;
    // The engine is switched before changed() goes out, so a handler that asks the engine finds
    // the new state.
    e->setIsMonitoring(on);
    // The kit's toggle row gives the haptic itself.
    Shown next = shown_;
    next.monitorOn = on;
    show(next);
}

// Queues two reads per call and cancels none of the earlier ones. Two changes 200 ms apart are
// read at 350, 550, 800 and 1000 ms after the first. Without services there is no scheduler, and
// nothing is queued.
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
        // Looks up the active name in the list as it was before the renewal below.
        self->refresh();
        if (SorvAudioEngine* e = self->engine()) {
            self->inputs_ = e->availableInputs();
            self->listInputs();
        }
        // Copied after refresh(); an earlier copy would put the old readouts back when shown.
        Shown next = self->shown_;
        if (next.restarting)
            perfLog("audio.input.route", next.activeName.toStdString()); // what the pick connected
        // The only place that ends the restarting state. After a buffer change alone it is already
        // false, and show() finds nothing to announce here.
        next.restarting = false;
        self->show(next);
    });
}

} // namespace sorv
