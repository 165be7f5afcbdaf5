// The startup task: the engine's warm-up, the sketch's tape (TapeLoader), and the App-Intent arm
// (IntentArm).
#include "screens/recording/recording_screen_controller.h"

#include "audio/sorv_audio_engine.h"
#include "launch/sorv_record_request.h"
#include "screens/recording/intent_arm.h"
#include "screens/recording/recording_status.h"
#include "screens/recording/tape_loader.h"
#include "screens/recording/transport_controls.h"
#include "screens/share/share_controller.h"

namespace sorv {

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
    tapeLoader_->load([this, loadStart, armed] {
        logTimed("detail.loadExistingTape", loadStart);
        startupDone(armed);
    });
}

void RecordingScreenController::startupDone(bool armed)
{
    engineReady_ = true;
    transport_->setEngineReady(true);
    emit engineReadyChanged();
    log("detail.task.done", QStringLiteral("isEngineReady=true"));
    if (armed)
        intentArm_->start();
}

} // namespace sorv
