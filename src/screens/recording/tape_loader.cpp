#include "screens/recording/tape_loader.h"

#include "audio/sorv_audio_engine.h"
#include "screens/recording/recording_session.h"
#include "store/sorv_store.h"
#include "store/sorv_tape.h"
#include "store/take_saver.h"
#include "store/tape_writer.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace sorv {

namespace {

// A "tape.f32" holds two floats a frame; the legacy one-channel form holds one. The file's size
// against the stored length tells them apart even when the stored channel count is stale (a
// rewrite whose metadata save failed); a size that matches neither leaves the stored count.
bool readsAsLegacyMono(qint64 bytes, const SorvRecording& sketch)
{
    const std::int64_t frames = sketch.lengthSamples;
    if (frames > 0 && bytes == frames * 8)
        return false;
    if (frames > 0 && bytes == frames * 4)
        return true;
    return sketch.channels < 2;
}

} // namespace

TapeLoader::TapeLoader(RecordingSession& session, SorvStore& store, SorvAudioEngine& engine, Services services,
                       QObject* parent)
    : QObject(parent), session_(session), store_(store), engine_(engine), services_(std::move(services))
{}

void TapeLoader::load(std::function<void()> done)
{
    const QString path = store_.tapePath(session_.sketch().id);
    std::shared_ptr<SorvTape> pending = store_.takeSaver().unsavedTape(session_.sketch().id);
    const QFileInfo file(path);
    if (!pending && !file.exists()) {
        services_.log("loadTape.noFile", {});
        done();
        return;
    }
    const SorvRecording& local = session_.sketch();
    const qint64 bytes = file.exists() ? file.size() : 0;
    const bool legacyMono = readsAsLegacyMono(bytes, local);
    services_.log("loadTape.start",
                  QStringLiteral("bytes=%1 legacyMono=%2").arg(bytes).arg(legacyMono ? "true" : "false"));
    if (pending) {
        tapeRead(std::move(pending), false, legacyMono, std::move(done));
        return;
    }

    const std::int64_t frames = std::max<std::int64_t>(local.lengthSamples, 1);
    const double rate = local.sampleRate;
    auto result = std::make_shared<std::shared_ptr<SorvTape>>();
    const auto start = services_.now();
    QPointer<TapeLoader> self(this);
    session_.services().offload(
        [result, path, frames, rate, legacyMono] {
            // Room for the expected frames plus two minutes for the next takes.
            auto made = SorvTape::make(frames, rate, 120.0);
            if (!made)
                return;
            std::shared_ptr<SorvTape> tape = std::move(*made);
            if (tape->load(path, legacyMono))
                *result = std::move(tape);
        },
        [self, result, start, legacyMono, done = std::move(done)]() mutable {
            if (!self || !self->services_.visiting())
                return;
            if (*result)
                self->services_.logTimed("loadTape.fileIO", start);
            self->tapeRead(std::move(*result), true, legacyMono, std::move(done));
        });
}

void TapeLoader::tapeRead(std::shared_ptr<SorvTape> tape, bool fromFile, bool legacyMono, std::function<void()> done)
{
    if (!tape) {
        services_.log("loadTape.failed", {});
        done();
        return;
    }
    services_.log("loadTape.loaded", QStringLiteral("writeEnd=%1").arg(tape->writeEnd()));

    bool stereoOnDisk = !legacyMono || !fromFile;
    if (fromFile && !legacyMono && session_.sketch().channels < 2) {
        // A stereo file under a stale one-channel flag: the flag follows the file.
        session_.workingCopy().channels = 2;
        session_.saveSketch();
    }
    if (legacyMono && fromFile) {
        // The file becomes the two-channel form, then the sketch says so; a sketch whose rewrite
        // failed stays one-channel on disk and in its metadata, and is read that way next time.
        std::int64_t written = 0;
        const QString path = store_.tapePath(session_.sketch().id);
        if (TapeWriter(*tape).writeRawAtomically(path, tape->writeEnd(), written, {})) {
            SorvRecording& local = session_.workingCopy();
            (void)TapeWriter(*tape).writeWAV(store_.wavPath(local));
            local.channels = 2;
            session_.saveSketch();
            stereoOnDisk = true;
        }
    }
    installTape(tape, stereoOnDisk);
    addOverviewLayer(*tape);
    session_.spectra().analyzeMissing();

    const auto start = services_.now();
    engine_.loadTape(tape);
    services_.logTimed("loadTape.playerLoad", start);
    services_.log("loadTape.done", {});
    done();
}

void TapeLoader::installTape(std::shared_ptr<SorvTape> tape, bool stereoOnDisk)
{
    session_.setTape(tape);
    SorvRecording& local = session_.workingCopy();
    const std::int64_t end = tape->writeEnd();
    if (end >= 1 && local.lengthSamples != end) {
        local.lengthSamples = end;
        if (local.channels < 2 && stereoOnDisk)
            local.channels = 2;
        session_.saveSketch();
    }
}

void TapeLoader::addOverviewLayer(const SorvTape& tape)
{
    SorvRecording& local = session_.workingCopy();
    const std::int64_t end = tape.writeEnd();
    if (!local.layerSnapshots.empty() || end <= 0)
        return;
    const double rate = tape.sampleRate();
    const auto count = std::max<std::int64_t>(std::llround(double(end) / std::max(rate, 1.0) * 18.0), 8);
    WaveformLayer layer;
    layer.startSample = 0;
    layer.lengthSamples = end;
    layer.sampleRate = rate;
    layer.strokes = tape.overviewStrokes(count);
    layer.createdAt = session_.services().now();
    local.layerSnapshots = {std::move(layer)};
    session_.saveSketch();
}

} // namespace sorv
