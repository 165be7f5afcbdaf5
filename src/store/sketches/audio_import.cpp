#include "store/sketches/audio_import.h"

#include "platform/base/clock_text.h"
#include "platform/base/event_log.h"
#include "platform/threads/thread_handoff.h"
#include "store/audio_files/audio_file.h"
#include "store/audio_files/audio_mixer.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"
#include "store/sketches/sorv_store.h"
#include "suite/pellimar_shared.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <string>

namespace sorv {
namespace {

constexpr double kKeptSeconds = 300.0;
constexpr std::int64_t kKeptFramesLimit = 14'400'000;

SorvRecording prepareSketch(const QUuid& id, const QString& name)
{
    SorvRecording r;
    r.id = id;
    r.name = name;
    r.createdAt = Date::now();
    r.sampleRate = 44100.0;
    r.lengthSamples = 0;
    r.channels = 1;
    r.space = SorvSpace::dry;
    r.vibe = SorvVibe::calm;
    return r;
}

QString formatKeptLabel(std::int64_t frames, double sampleRate)
{
    return minutesSecondsText(static_cast<double>(frames) / std::max(sampleRate, 1.0));
}

// Whether `frames` decoded falls clearly short of the `claimed` length (a header's estimate may
// be off by a little: a second, or a tenth).
bool fallsShortOfItsLength(std::int64_t frames, std::int64_t claimed, double rate)
{
    const auto slack = std::max(static_cast<std::int64_t>(rate), claimed / 10);
    return frames + slack < claimed;
}

void post(const ImportProgress& progress, double fraction)
{
    if (!progress)
        return;
    callQueued(QCoreApplication::instance(), [progress, fraction] { progress(fraction); });
}

// Off the main thread; touches nothing of the store. On any failure the folder it made is gone.
std::optional<AudioImport> importAudioWorker(const QString& source, bool exactCopy, const ImportProgress& progress,
                                             SorvRecording recording, const QString& folder, const QString& tapePath,
                                             const QString& wavPath)
{
    auto opened = AudioFile::open(source);
    if (!opened)
        return std::nullopt;
    AudioFile& file = **opened;
    const double rate = file.sampleRate();
    if (!(rate > 0.0))
        return std::nullopt;
    // The header's length is only a claim (a damaged or lying one says too little): the file is
    // read to its real end, up to five minutes. The claim sizes the peaks and the progress.
    const std::int64_t keep = std::min(static_cast<std::int64_t>(rate * kKeptSeconds), kKeptFramesLimit);
    const std::int64_t claimed = std::clamp<std::int64_t>(file.length(), 1, std::max<std::int64_t>(keep, 1));
    if (keep < 1)
        return std::nullopt;
    const QDateTime modified = QFileInfo(source).fileTime(QFileDevice::FileModificationTime);
    if (exactCopy && !modified.isValid())
        return std::nullopt;

    auto made = SorvTape::make(keep, rate, 0.0);
    if (!made)
        return std::nullopt;
    SorvTape& tape = **made;
    PeakAccumulator acc = AudioMixer::bucketSize(claimed);
    std::int64_t lastReport = 0;
    auto read = AudioMixer::loadPeaks(file, keep, !exactCopy, tape, acc, lastReport, claimed, [progress](double f) {
        if (progress)
            progress(f);
    });
    if (!read || *read < 1)
        return std::nullopt;
    const std::int64_t frames = *read;
    // Kept short of the file: past five minutes, or because less decodes than the file states
    // (its data is damaged, or laid out so that the decoder stops early). Either way the user is
    // told only the first part came in.
    const bool cut = fallsShortOfItsLength(frames, claimed, rate);
    if (cut)
        perfLog("import.cut",
                "the file states " + std::to_string(claimed) + " frames, " + std::to_string(frames) + " decode");
    const bool trimmed = cut || (frames >= keep && AudioMixer::hasMoreFrames(file));
    if (exactCopy && trimmed)
        return std::nullopt;

    recording.sampleRate = rate;
    recording.lengthSamples = frames;
    recording.channels = 2;
    recording.waveform = AudioMixer::finishPeaks(acc, 96);

    // A folder that is already there belongs to something else (a sketch the store could not
    // read): never write into it, and never remove it.
    if (QFileInfo::exists(folder) || !QDir().mkpath(folder))
        return std::nullopt;
    auto fail = [&folder]() -> std::optional<AudioImport> {
        QDir(folder).removeRecursively();
        return std::nullopt;
    };
    const std::int64_t w = tape.writeEnd();
    const double total = static_cast<double>(std::max<std::int64_t>(12 * w + 44, 1));
    const auto limit = static_cast<std::int64_t>(total);
    std::int64_t bytes = 0;
    double last = 0.0;
    const TapeWriter::Progress writeProgress = [&](std::int64_t written) {
        const double fraction = 0.85 + static_cast<double>(written) * 0.15 / total;
        if (fraction - last >= 0.01 || written >= limit) {
            last = fraction;
            post(progress, fraction);
        }
    };
    if (!TapeWriter(tape).writeTapeAndRender(tapePath, wavPath, w, bytes, writeProgress))
        return fail();
    if (exactCopy) {
        QFile tapeFile(tapePath);
        if (!tapeFile.open(QIODevice::ReadWrite) ||
            !tapeFile.setFileTime(modified.addSecs(-1), QFileDevice::FileModificationTime))
            return fail();
    }
    return AudioImport{std::move(recording), trimmed, formatKeptLabel(frames, rate)};
}

void runImport(SorvStore& store, SorvRecording prepared, const QString& source, bool exactCopy, ImportProgress progress,
               ImportDone done)
{
    const QString sketchFolder = store.folder(prepared.id);
    const QString tape = store.tapePath(prepared.id);
    const QString wav = store.wavPath(prepared);
    // The store's destructor waits for its pool, so the store outlives the work; a result queued
    // to a store that is gone is dropped by Qt.
    SorvStore* target = &store;
    store.filePool().start(handedOver(
        [target, prepared = std::move(prepared), source, exactCopy, progress, done, sketchFolder, tape, wav]() mutable {
            std::optional<AudioImport> result =
                importAudioWorker(source, exactCopy, progress, std::move(prepared), sketchFolder, tape, wav);
            callQueued(target, [target, result = std::move(result), done, sketchFolder]() mutable {
                // A sketch whose description could not be written would vanish at the next
                // launch: it is not listed, and its folder goes.
                if (result && !target->saveNew(result->recording)) {
                    QDir(sketchFolder).removeRecursively();
                    result.reset();
                }
                done(std::move(result));
            });
        }));
}

void answerLater(SorvStore& store, ImportDone done, std::optional<AudioImport> result)
{
    callQueued(&store, [done = std::move(done), result = std::move(result)] { done(result); });
}

} // namespace

QUuid suiteCopyID(const QUuid& entryID)
{
    QByteArray bytes = entryID.toRfc4122();
    bytes[0] = static_cast<char>(static_cast<unsigned char>(bytes[0]) ^ 0x5A);
    bytes[15] = static_cast<char>(static_cast<unsigned char>(bytes[15]) ^ 0xA5);
    return QUuid::fromRfc4122(bytes);
}

bool matchesSuiteEntry(const QUuid& sketchID, const QUuid& entryID, const QUuid& entryCopyID)
{
    return sketchID == entryID || sketchID == entryCopyID;
}

void importAudio(SorvStore& store, const QString& source, ImportProgress progress, ImportDone done)
{
    importAudio(store, source, QFileInfo(source).completeBaseName(), std::move(progress), std::move(done));
}

void importAudio(SorvStore& store, const QString& source, const QString& name, ImportProgress progress, ImportDone done)
{
    runImport(store, prepareSketch(QUuid::createUuid(), name), source, false, std::move(progress), std::move(done));
}

void importSuiteEntry(SorvStore& store, const SuiteEntry& entry, ImportProgress progress, ImportDone done)
{
    // Whether the library holds the entry already is known once its list is in; until then an
    // import under the entry's id could land on a sketch not listed yet.
    if (!store.isLoaded()) {
        store.whenLoaded(&store, [&store, entry, progress = std::move(progress), done = std::move(done)]() mutable {
            importSuiteEntry(store, entry, std::move(progress), std::move(done));
        });
        return;
    }
    const QUuid cid = suiteCopyID(entry.id);
    for (const SorvRecording& r : store.recordings()) {
        if (matchesSuiteEntry(r.id, entry.id, cid)) {
            answerLater(store, std::move(done), AudioImport{r, false, r.durationText()});
            return;
        }
    }
    const std::optional<QString> path = store.suite() ? store.suite()->audioPath(entry) : std::nullopt;
    if (!path || !QFileInfo::exists(*path)) {
        answerLater(store, std::move(done), std::nullopt);
        return;
    }
    auto converted = [target = &store, path = *path, cid, title = entry.title, progress, done] {
        runImport(*target, prepareSketch(cid, title + QStringLiteral(" (copy)")), path, false, progress, done);
    };
    if (AudioMixer::probe(*path)) {
        runImport(store, prepareSketch(entry.id, entry.title), *path, true, progress,
                  [done, converted](std::optional<AudioImport> exact) {
                      if (exact)
                          done(std::move(exact));
                      else
                          converted();
                  });
        return;
    }
    converted();
}

void copySuiteEntry(SorvStore& store, const SuiteEntry& entry, ImportProgress progress, ImportDone done)
{
    const std::optional<QString> path = store.suite() ? store.suite()->audioPath(entry) : std::nullopt;
    if (!path || !QFileInfo::exists(*path)) {
        answerLater(store, std::move(done), std::nullopt);
        return;
    }
    runImport(store, prepareSketch(QUuid::createUuid(), entry.title + QStringLiteral(" (copy)")), *path, false,
              std::move(progress), std::move(done));
}

} // namespace sorv
