// The startup task: the engine's warm-up, the sketch's tape from its file (or from a take still
// being saved), and the App-Intent arm.
#include "screens/recording/recording_screen_controller.h"

#include "audio/sorv_audio_engine.h"
#include "launch/sorv_record_request.h"
#include "screens/recording/recording_status.h"
#include "screens/share/share_controller.h"
#include "store/sorv_store.h"
#include "store/sorv_tape.h"
#include "store/take_saver.h"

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

void RecordingScreenController::startup()
{
    log("detail.task.start");
    // A failed post of this sketch that asked to come back when the sketch opens.
    share_->reopenSocialPost();
    const bool armed = services_.request && services_.request->consumeArm(id_);
    if (armed)
        status_->setArmStatus(ArmStatus::arming);

    // Both warm-ups queue the engine's start and return at once: the device opens on the
    // engine's own lifecycle thread, never on this one.
    const auto recStart = now();
    engine_->ensureRunning();
    logTimed("detail.recEngine.prewarm", recStart);
    const auto playStart = now();
    engine_->ensureRunning();
    logTimed("detail.player.prewarm", playStart);

    const auto loadStart = now();
    loadExistingTape([this, loadStart, armed] {
        logTimed("detail.loadExistingTape", loadStart);
        startupDone(armed);
    });
}

void RecordingScreenController::startupDone(bool armed)
{
    engineReady_ = true;
    emit engineReadyChanged();
    log("detail.task.done", QStringLiteral("isEngineReady=true"));
    if (armed)
        intentArm();
}

void RecordingScreenController::loadExistingTape(std::function<void()> done)
{
    const QString path = store_.tapePath(id_);
    std::shared_ptr<SorvTape> pending = store_.takeSaver().unsavedTape(id_);
    const QFileInfo file(path);
    if (!pending && !file.exists()) {
        log("loadTape.noFile");
        done();
        return;
    }
    const SorvRecording& local = session_->sketch();
    const qint64 bytes = file.exists() ? file.size() : 0;
    const bool legacyMono = readsAsLegacyMono(bytes, local);
    log("loadTape.start", QStringLiteral("bytes=%1 legacyMono=%2").arg(bytes).arg(legacyMono ? "true" : "false"));
    if (pending) {
        tapeRead(std::move(pending), false, legacyMono, std::move(done));
        return;
    }

    const std::int64_t frames = std::max<std::int64_t>(local.lengthSamples, 1);
    const double rate = local.sampleRate;
    auto result = std::make_shared<std::shared_ptr<SorvTape>>();
    const auto start = now();
    QPointer<RecordingScreenController> self(this);
    services_.session.offload(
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
            if (!self || self->exited_)
                return;
            if (*result)
                self->logTimed("loadTape.fileIO", start);
            self->tapeRead(std::move(*result), true, legacyMono, std::move(done));
        });
}

void RecordingScreenController::tapeRead(std::shared_ptr<SorvTape> tape, bool fromFile, bool legacyMono,
                                         std::function<void()> done)
{
    if (!tape) {
        log("loadTape.failed");
        done();
        return;
    }
    log("loadTape.loaded", QStringLiteral("writeEnd=%1").arg(tape->writeEnd()));

    bool stereoOnDisk = !legacyMono || !fromFile;
    if (fromFile && !legacyMono && session_->sketch().channels < 2) {
        // A stereo file under a stale one-channel flag: the flag follows the file.
        session_->workingCopy().channels = 2;
        session_->saveSketch();
    }
    if (legacyMono && fromFile) {
        // The file becomes the two-channel form, then the sketch says so; a sketch whose rewrite
        // failed stays one-channel on disk and in its metadata, and is read that way next time.
        std::int64_t written = 0;
        const QString path = store_.tapePath(id_);
        if (tape->writeRawAtomically(path, tape->writeEnd(), written, {})) {
            SorvRecording& local = session_->workingCopy();
            (void)tape->writeWAV(store_.wavPath(local));
            local.channels = 2;
            session_->saveSketch();
            stereoOnDisk = true;
        }
    }
    installTape(tape, stereoOnDisk);
    addOverviewLayer(*tape);
    session_->take().analyzeMissingSpectra();

    const auto start = now();
    engine_->loadTape(tape);
    logTimed("loadTape.playerLoad", start);
    log("loadTape.done");
    done();
}

void RecordingScreenController::installTape(std::shared_ptr<SorvTape> tape, bool stereoOnDisk)
{
    session_->setTape(tape);
    SorvRecording& local = session_->workingCopy();
    const std::int64_t end = tape->writeEnd();
    if (end >= 1 && local.lengthSamples != end) {
        local.lengthSamples = end;
        if (local.channels < 2 && stereoOnDisk)
            local.channels = 2;
        session_->saveSketch();
    }
}

void RecordingScreenController::addOverviewLayer(const SorvTape& tape)
{
    SorvRecording& local = session_->workingCopy();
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
    layer.createdAt = services_.session.now();
    local.layerSnapshots = {std::move(layer)};
    session_->saveSketch();
}

void RecordingScreenController::intentArm()
{
    armPolls_ = 0;
    armWatch_ = connect(engine_.get(), &SorvAudioEngine::healthChanged, this, [this] {
        if (!exited_ && engine_->engineRunning())
            checkArm();
    });
    checkArm();
}

void RecordingScreenController::endArm()
{
    armPolls_ = -1;
    disconnect(armWatch_);
}

void RecordingScreenController::checkArm()
{
    if (armPolls_ < 0)
        return;
    if (session_->take().isOverdubbing()) {
        endArm();
        status_->setArmStatus(std::nullopt);
        return;
    }
    const bool running = engine_->engineRunning();
    const bool denied = engine_->micPermissionDenied();
    if (!running && !denied && armPolls_ < kArmPolls) {
        if (engine_->health().isDown())
            engine_->kickStart();
        // A poll overtaken by the engine's report (or by the next poll) does nothing.
        after(kArmPoll, [this, poll = armPolls_] {
            if (armPolls_ != poll)
                return;
            ++armPolls_;
            checkArm();
        });
        return;
    }
    endArm();
    if (!running && !denied) {
        log("detail.intent.arm.timeout");
        status_->setArmStatus(ArmStatus::micBusy);
        after(kMicBusyShown, [this] {
            if (status_->armStatus() == ArmStatus::micBusy)
                status_->setArmStatus(std::nullopt);
        });
        return;
    }
    status_->setArmStatus(std::nullopt);
    log("detail.intent.arm");
    session_->take().toggleRecord();
}

} // namespace sorv
