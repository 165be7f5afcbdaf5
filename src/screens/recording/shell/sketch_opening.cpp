/*
 * Prepares the sketch in two stages: start() queues the engine and begins the load, then tapeIn()
 * marks the engine ready and begins a requested arm. The loader calls back within start() when
 * there is no tape file or an unsaved tape is held, and later when a file must be read, so
 * listeners for engineReady connect before start().
 */
#include "screens/recording/shell/sketch_opening.h"

#include "audio/sorv_audio_engine.h"
#include "launch/sorv_record_request.h"
#include "screens/recording/shell/intent_arm.h"
#include "session/recording_session.h"
#include "screens/recording/shell/recording_status.h"
#include "screens/recording/shell/tape_loader.h"

namespace sorv {

SketchOpening::SketchOpening(QUuid sketch, RecordingSession& session, SorvStore& store, SorvAudioEngine& engine,
                             RecordingStatus& status, Services services, QObject* parent)
    : QObject(parent), sketch_(sketch), engine_(engine), status_(status), services_(std::move(services))
{
    // Built from services_, since the parameter was already moved from in the initializer list.
    tapeLoader_ = std::make_unique<TapeLoader>(
        session, store, engine_,
        TapeLoader::Services{services_.log, services_.workerLog, services_.logTimed, services_.now,
                            services_.visiting});
    intentArm_ = std::make_unique<IntentArm>(engine_, session.take(), status_,
                                             IntentArm::Services{services_.after, services_.log, services_.visiting});
}

SketchOpening::~SketchOpening() = default;

void SketchOpening::start()
{
    services_.log("detail.task.start", {});
    services_.reopenSocialPost();
    // Asked once; the answer travels with the load to tapeIn().
    const bool armed = services_.request && services_.request->consumeArm(sketch_);
    if (armed)
        status_.setArmStatus(ArmStatus::arming);

    // Both warm-ups queue the engine's start and return at once: the device opens on the
    // engine's own lifecycle thread, never on this one.
    const auto recStart = services_.now();
    engine_.start();
    services_.logTimed("detail.recEngine.prewarm", recStart);
    const auto playStart = services_.now();
    engine_.start();
    services_.logTimed("detail.player.prewarm", playStart);

    const auto loadStart = services_.now();
    // After a file read, the loader skips this callback if it is gone or the visit has ended.
    tapeLoader_->load([this, loadStart, armed] {
        services_.logTimed("detail.loadExistingTape", loadStart);
        tapeIn(armed);
    });
}

void SketchOpening::cancelArm()
{
    intentArm_->cancel();
}

void SketchOpening::tapeIn(bool armed)
{
    // Reached after a failed or dropped read too, as the loader calls back on those paths.
    engineReady_ = true;
    emit engineReady();
    services_.log("detail.task.done", QStringLiteral("isEngineReady=true"));
    if (armed)
        intentArm_->start();
}

} // namespace sorv
