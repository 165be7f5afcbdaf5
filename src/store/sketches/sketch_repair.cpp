#include "store/sketches/sketch_repair.h"

#include "platform/files/atomic_file.h"
#include "platform/base/clock_text.h"
#include "platform/base/event_log.h"
#include "store/audio_files/audio_mixer.h"
#include "store/sketches/sketch_files.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/take_saver.h"
#include "store/sketches/tape_layout.h"
#include "store/model/tape_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace sorv {
namespace {

bool writeMetaFile(const SorvRecording& recording, const QString& folder)
{
    auto text = recording.encode();
    return text && writeFileAtomically(folder + QStringLiteral("/meta.json"), std::string_view(*text)).ok();
}

// Whether a file last written at `fileTime` was written at or after `moment`. A file's time comes
// from the kernel's coarse clock, which lags the precise clock `moment` was read from by up to a
// tick (10 ms at the slowest common rate), and is read here to the millisecond: a tape written
// just after a take was made can carry a time a little before the take's.
bool writtenSince(const Date& fileTime, const Date& moment)
{
    constexpr double kFileClockSlackSeconds = 0.02;
    return !(fileTime.seconds + kFileClockSlackSeconds < moment.seconds);
}

bool isSketchOwnFile(const QString& name, const QString& wavName)
{
    static const QStringList own = {QStringLiteral("meta.json"), QStringLiteral("tape.f32"),
                                    QString::fromLatin1(TakeSaver::kLostTakeFileName)};
    return own.contains(name) || name == wavName || name.endsWith(QStringLiteral(".part"));
}

} // namespace

SketchRepair::Found SketchRepair::repair(SorvRecording& recording, const QString& folder)
{
    Found found;
    migrateLegacyLayers(recording, folder);
    recoverLostTake(recording, folder, found);
    followTape(recording, folder, found);
    backfillWaveform(recording, folder, found);
    normalizeLayerPeaks(recording, found);
    return found;
}

void SketchRepair::migrateLegacyLayers(SorvRecording& recording, const QString& folder)
{
    if (recording.layers.empty())
        return;
    const QString tapePath = sketchTapePath(folder);
    if (QFileInfo::exists(tapePath))
        return;
    const double rate = recording.layers.front().sampleRate;
    std::vector<AudioMixer::Input> inputs;
    std::vector<QString> layerFiles;
    const QString wavName = QFileInfo(sketchRenderPath(folder, recording)).fileName();
    for (const SorvLayer& layer : recording.layers) {
        // A stored file name that is not one entry of this folder, or that names one of the
        // sketch's own files, is never opened or removed.
        const std::optional<QString> path = layer.filePath(folder);
        if (!path || isSketchOwnFile(layer.filename, wavName))
            continue;
        inputs.push_back({*path, layer.startSample, layer.sampleRate});
        layerFiles.push_back(*path);
    }
    std::vector<bool> mixed;
    const std::vector<float> mix = AudioMixer::mixdown(inputs, rate, &mixed);
    const auto frames = static_cast<std::int64_t>(mix.size());
    if (frames < 1)
        return;
    auto made = SorvTape::make(frames, rate, 120.0);
    if (!made)
        return;
    SorvTape& tape = **made;
    std::vector<float> chunk;
    for (std::int64_t start = 0; start < frames; start += AudioMixer::kChunkFrames) {
        const std::int64_t n = std::min<std::int64_t>(AudioMixer::kChunkFrames, frames - start);
        chunk.resize(static_cast<std::size_t>(n) * 2);
        for (std::int64_t i = 0; i < n; ++i)
            chunk[static_cast<std::size_t>(2 * i)] = chunk[static_cast<std::size_t>(2 * i + 1)] =
                mix[static_cast<std::size_t>(start + i)];
        tape.replaceFrames(start, chunk.data(), n);
    }
    std::int64_t bytes = 0;
    if (!TapeWriter(tape).writeRawAtomically(tapePath, tape.writeEnd(), bytes, {}))
        return;
    (void)TapeWriter(tape).writeWAV(sketchRenderPath(folder, recording));
    recording.layers.clear();
    recording.sampleRate = rate;
    recording.lengthSamples = frames;
    recording.channels = 2;
    // The layer files go only once the description that no longer names them is on disk;
    // otherwise the next load still finds the tape and the old description together.
    if (!writeMetaFile(recording, folder))
        return;
    // A layer the mix left out (unreadable, or past its length cap) keeps its file.
    for (std::size_t i = 0; i < layerFiles.size(); ++i)
        if (mixed[i])
            QFile::remove(layerFiles[i]);
}

void SketchRepair::recoverLostTake(SorvRecording& recording, const QString& readFolder, Found& found)
{
    std::optional<TakeSaver::Lost> record;
    if (auto bytes =
            readWholeFile(TakeSaver::lostTakePath(readFolder), kMaxJsonFileBytes, RegularFile::Links::refuse)) {
        if (auto decoded =
                TakeSaver::Lost::decode(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()))))
            record = *decoded;
    }
    const bool anyPending = std::any_of(recording.layerSnapshots.begin(), recording.layerSnapshots.end(),
                                        [](const WaveformLayer& l) { return l.pending == std::optional<bool>(true); });
    if (!anyPending && !record)
        return;
    const QFileInfo tape(sketchTapePath(readFolder));
    const bool tapeKnown = tape.exists();
    const Date tapeTime = tapeKnown ? Date::fromQDateTime(tape.fileTime(QFileDevice::FileModificationTime))
                                    : Date{-std::numeric_limits<double>::infinity()};
    const QString lostFile = TakeSaver::lostTakePath(readFolder);

    if (!anyPending) {
        if (!writtenSince(tapeTime, record->at))
            found.lost = *record;
        else
            QFile::remove(lostFile);
        return;
    }

    std::vector<WaveformLayer> lostLayers;
    for (WaveformLayer& layer : recording.layerSnapshots) {
        if (layer.pending != std::optional<bool>(true))
            continue;
        if (!writtenSince(tapeTime, layer.createdAt))
            lostLayers.push_back(layer);
        else
            layer.pending.reset();
    }
    std::erase_if(recording.layerSnapshots,
                  [](const WaveformLayer& l) { return l.pending == std::optional<bool>(true); });

    if (lostLayers.empty()) {
        QFile::remove(lostFile);
    } else {
        const std::int64_t size = tapeKnown ? tape.size() : 0;
        const std::int64_t frames = size / (tapeIsLegacyMono(size, recording) ? 4 : 8);
        recording.lengthSamples = std::min(recording.lengthSamples, frames);
        recording.waveform = SorvRecording::flattenWaveform(recording.layerSnapshots, recording.lengthSamples,
                                                            SorvRecording::kOverviewCount);
        // Summed as doubles: lengths come from the file and may be anything, and an integer sum
        // could overflow.
        double lostFrames = 0.0;
        for (const WaveformLayer& l : lostLayers)
            lostFrames += static_cast<double>(l.lengthSamples);
        const QString label = minutesSecondsText(lostFrames / std::max(lostLayers.front().sampleRate, 1.0));
        const QString reason = record ? record->reason : QStringLiteral("SORV CLOSED");
        found.lost = TakeSaver::Lost{recording.id, label, reason, Date::now()};
        found.lostIsNew = true;
        perfLog("take.lost",
                "id=" + uuidText(recording.id).left(8).toStdString() + " " + label.toStdString() + " " +
                    (record ? record->reason.toStdString() : std::string("closed")));
    }
    found.resave = true;
}

void SketchRepair::followTape(SorvRecording& recording, const QString& folder, Found& found)
{
    const QString tapePath = sketchTapePath(folder);
    const QFileInfo tape(tapePath);
    if (!recording.layers.empty() || !tape.isFile() || tape.isSymLink() || tape.size() < 8)
        return;
    const bool mono = tapeIsLegacyMono(tape.size(), recording);
    std::int64_t frames = tape.size() / (mono ? 4 : 8);
    // No tape of ours grows past its capacity; a longer one (a sparse file, say) would have the
    // sketch adopt a length whose render fills the disk.
    if (frames > SorvTape::kMaxCapacityFrames) {
        perfLog("sketch.repair.skip",
                "id=" + uuidText(recording.id).left(8).toStdString() + " tape longer than any tape");
        return;
    }
    // A sparse tape claims more than it holds: only the frames it holds are adopted.
    if (auto file = RegularFile::open(tapePath, RegularFile::kNoLimit, RegularFile::Links::refuse)) {
        if (const std::int64_t held = file->heldBytes() / (mono ? 4 : 8); held < frames) {
            perfLog("sketch.repair.sparse",
                    "id=" + uuidText(recording.id).left(8).toStdString() + " tape of " + std::to_string(frames) +
                        " frames holds audio for only " + std::to_string(held));
            frames = held;
        }
    }
    // The tape is written first, then its render, then the description: a crash in between
    // leaves the newest audio in the tape, and the others follow it.
    if (!mono && frames != recording.lengthSamples) {
        perfLog("sketch.repair.length",
                "id=" + uuidText(recording.id).left(8).toStdString() + " " + std::to_string(recording.lengthSamples) +
                    " -> " + std::to_string(frames));
        recording.lengthSamples = frames;
        recording.waveform.clear();
        found.resave = true;
    }
    const QString wavPath = sketchRenderPath(folder, recording);
    const QFileInfo render(wavPath);
    if (!render.isFile())
        return;
    const bool stale = render.size() != 44 + frames * 4 ||
        render.fileTime(QFileDevice::FileModificationTime) < tape.fileTime(QFileDevice::FileModificationTime);
    if (stale && !TapeWriter::renderFile(tapePath, wavPath, recording.sampleRate, mono, frames).ok())
        QFile::remove(wavPath); // a missing render is made again when the sketch is published
}

void SketchRepair::backfillWaveform(SorvRecording& recording, const QString& folder, Found& found)
{
    if (!recording.waveform.empty() || recording.lengthSamples < 1)
        return;
    if (recording.layerSnapshots.empty()) {
        const QString wav = sketchRenderPath(folder, recording);
        if (QFileInfo::exists(wav))
            found.peaksFrom = wav;
        return;
    }
    recording.waveform = SorvRecording::flattenWaveform(recording.layerSnapshots, recording.lengthSamples,
                                                        SorvRecording::kOverviewCount);
    if (!recording.waveform.empty())
        writeMetaFile(recording, folder);
}

void SketchRepair::normalizeLayerPeaks(SorvRecording& recording, Found& found)
{
    bool changed = false;
    for (WaveformLayer& layer : recording.layerSnapshots) {
        if (layer.peak || layer.strokes.empty())
            continue;
        float m = 0.0f;
        for (const WaveformStroke& s : layer.strokes)
            m = std::max(m, s.amplitude);
        if (!(m > 0.0f && m < 0.999f))
            continue;
        std::vector<float> values;
        values.reserve(layer.strokes.size());
        for (const WaveformStroke& s : layer.strokes)
            values.push_back(s.amplitude);
        layer.strokes = WaveformStroke::normalized(values).first;
        changed = true;
    }
    if (changed)
        found.resave = true;
}

} // namespace sorv
