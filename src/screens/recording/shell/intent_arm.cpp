/*
 * Keeps a wait in `polls_`, which `start()` opens at 0 and `end()` closes at -1. The engine's
 * health signal and the delayed polls both lead to `check()`, which polls again, gives up or
 * toggles the take.
 */
#include "screens/recording/shell/intent_arm.h"

#include "audio/sorv_audio_engine.h"
#include "screens/recording/shell/recording_status.h"
#include "session/take_recorder.h"

namespace sorv {

IntentArm::IntentArm(SorvAudioEngine& engine, TakeRecorder& take, RecordingStatus& status, Services services,
                     QObject* parent)
    : QObject(parent), engine_(engine), take_(take), status_(status), services_(std::move(services))
{}

void IntentArm::start()
{
    polls_ = 0;
    // Connected before the engine starts, so a report raised during the start is heard.
    watch_ = connect(&engine_, &SorvAudioEngine::healthChanged, this, [this] {
        if (services_.visiting() && engine_.engineRunning())
            check();
    });
    if (!engine_.micPermissionDenied())
        engine_.start(SorvAudioEngine::Start::now);
    check();
}

void IntentArm::cancel()
{
    // With no wait open the status stays untouched, so a "mic busy" notice keeps its full time.
    if (polls_ < 0)
        return;
    end();
    status_.setArmStatus(std::nullopt);
}

void IntentArm::end()
{
    polls_ = -1;
    disconnect(watch_);
}

void IntentArm::check()
{
    if (polls_ < 0)
        return;
    if (take_.isOverdubbing()) {
        end();
        status_.setArmStatus(std::nullopt);
        return;
    }
    const bool running = engine_.engineRunning();
    const bool denied = engine_.micPermissionDenied();
    // Counts 0 to 59 each schedule another poll; at 60, after about 6 s, the arm gives up.
    if (!running && !denied && polls_ < kArmPolls) {
        if (engine_.health().isDown())
            engine_.start();
        // A poll overtaken by the engine's report (or by the next poll) does nothing.
        services_.after(kArmPoll, [this, poll = polls_] {
            if (polls_ != poll)
                return;
            ++polls_;
            check();
        });
        return;
    }
    // Closed before acting, so a health report raised below cannot toggle the take again.
    end();
    if (!running && !denied) {
        services_.log("detail.intent.arm.timeout", {});
        status_.setArmStatus(ArmStatus::micBusy);
        services_.after(kMicBusyShown, [this] {
            if (status_.armStatus() == ArmStatus::micBusy)
                status_.setArmStatus(std::nullopt);
        });
        return;
    }
    // A denied microphone also gets here, without waiting.
    status_.setArmStatus(std::nullopt);
    services_.log("detail.intent.arm", {});
    take_.toggleRecord();
}

} // namespace sorv
