/*
 * Runs one recording screen's stay. appear() claims the borrowed MIDI handlers and brings back the
 * sketch's view, colour, vibe and loop; exit() finishes an open take, stops the engine, and then
 * saves the sketch or deletes it if empty. In between, onVibeChange() writes vibe changes into the
 * sketch, and the background and interruption handlers save or cut short what is under way. Once
 * exit() has set exited_, those two handlers and a second exit() do nothing.
 */
#include "screens/recording/shell/screen_visit.h"

#include "audio/midi/sorv_midi.h"
#include "audio/sorv_audio_engine.h"
#include "canvas/painters/canvas_simulations.h"
#include "launch/sorv_record_request.h"
#include "look/sorv_tweaks.h"
#include "platform/motion/motion_manager.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "session/recording_session.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"

#include <QPointer>

#include <cmath>

namespace sorv {

ScreenVisit::ScreenVisit(RecordingSession& session, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                         MotionManager& motion, CanvasSimulationSet& simulations, RecordingCanvas& canvas,
                         Services services, QObject* parent)
    : QObject(parent), session_(session), store_(store), engine_(engine), tweaks_(tweaks), motion_(motion),
      simulations_(simulations), canvas_(canvas), services_(std::move(services))
{}

// ---- Appear ----

void ScreenVisit::appear()
{
    installMIDIHandlers();
    const SorvVibe vibe = tweaks_.vibe();
    // Prepares for the vibe showing now; if restoreVibe() switches it below, onVibeChange() starts
    // or stops motion again.
    if (vibe == SorvVibe::meadow)
        motion_.start();
    if (vibe == SorvVibe::strata)
        simulations_.ink.reset();
    // The canvas starts from the view the sketch saved, the pan clamped in the vibe showing now.
    canvas_.restoreView(session_.sketch());
    session_.take().connectTakeCuts();

    const SorvRecording& local = session_.sketch();
    // The sketch's own colour wins over the one the look holds; with neither, an empty value is
    // restored.
    std::optional<Rgba> color = session_.look().pickedColor();
    if (local.pickedColor)
        color = Rgba::rgb(local.pickedColor->r, local.pickedColor->g, local.pickedColor->b);
    session_.look().restorePickedColor(color);

    // From here on every vibe change, the one just below included, reaches the sketch.
    vibeConnection_ = connect(&tweaks_, &SorvTweaks::vibeChanged, this, &ScreenVisit::onVibeChange);
    restoreVibe();
    restoreLoop();
}

void ScreenVisit::installMIDIHandlers()
{
    if (services_.ownership)
        ownership_ = services_.ownership->claim();
    if (!services_.midi)
        return;
    // The handlers are stored in the MIDI controller and can outlast the session. The QPointer
    // then turns null and a late message is ignored.
    QPointer<RecordingSession> session(&session_);
    services_.midi->setOnAction([session](SorvMIDIAction action) {
        if (session)
            session->midi().handleAction(action);
    });
    services_.midi->setOnContinuous([session](SorvMIDIAction action, float value) {
        if (session)
            session->midi().handleContinuous(action, value);
    });
    services_.midi->setOnProgram([session](int program) {
        if (session)
            session->midi().handleProgram(program);
    });
}

// If this screen claimed token 1 and the next one token 2, release(1) fails and the newer handlers
// and colour stay in place.
void ScreenVisit::releaseBorrowed()
{
    // Without a holder to ask, this screen is the only one there is.
    if (services_.ownership && !services_.ownership->release(ownership_))
        return;
    if (services_.midi) {
        services_.midi->setOnAction(nullptr);
        services_.midi->setOnContinuous(nullptr);
        services_.midi->setOnProgram(nullptr);
    }
    services_.applyPickedColor(std::nullopt);
}

void ScreenVisit::restoreVibe()
{
    const SorvRecording& local = session_.sketch();
    // A sketch with recorded length keeps its own vibe, and the vibe last chosen is not consulted.
    if (local.lengthSamples != 0) {
        if (tweaks_.vibe() != local.vibe)
            tweaks_.setVibe(local.vibe);
        return;
    }
    // An empty sketch takes the vibe last chosen here; "brick" is the waterfall's old name.
    const QByteArray raw = session_.look().lastVibeRaw().toUtf8();
    // The fallback when the stored name is unknown: the vibe showing now stays.
    SorvVibe vibe = tweaks_.vibe();
    if (const auto named = sorvVibeFromRawValue(std::string_view(raw.constData(), std::size_t(raw.size()))))
        vibe = *named;
    else if (raw == "brick")
        vibe = SorvVibe::waterfall;
    if (tweaks_.vibe() != vibe)
        tweaks_.setVibe(vibe); // onVibeChange brings the sketch along
    // Needed when the tweaks already had this vibe: no setVibe() call was made, so onVibeChange()
    // did not update the sketch.
    if (session_.sketch().vibe != vibe) {
        session_.workingCopy().vibe = vibe;
        session_.saveSketch();
    }
}

void ScreenVisit::restoreLoop()
{
    const SorvRecording& local = session_.sketch();
    const double start = local.loopStart;
    const double end = local.loopEnd;
    // Skips a loop that is not finite, starts below zero or has no length: 2.0 to 2.0 is ignored,
    // 0.0 to 1.5 is restored. An inactive loop still gets its bounds back.
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0.0 || !(start < end))
        return;
    session_.loop().setLoop(local.loopActive, start, end); // pushed to the engine, kept with the sketch
}

void ScreenVisit::onVibeChange()
{
    const SorvVibe vibe = tweaks_.vibe();
    if (vibe == SorvVibe::meadow)
        motion_.start();
    else
        motion_.stop();
    if (vibe == SorvVibe::strata)
        simulations_.ink.reset();
    // When restoreVibe() applies the sketch's own vibe the two already match, so opening a sketch
    // causes no save here.
    if (session_.sketch().vibe != vibe) {
        session_.workingCopy().vibe = vibe;
        session_.saveSketch();
    }
}

// ---- View state ----

void ScreenVisit::saveViewState()
{
    // Changes the working copy only; the caller has to save the sketch afterwards.
    canvas_.saveView(session_.workingCopy());
}

// ---- Background and interruption ----

bool ScreenVisit::isEmptySketch() const
{
    // A sketch whose only take was lost keeps its TAKE LOST note until the user has seen it.
    const QUuid id = session_.sketch().id;
    // exit() deletes the sketch when this is true, so zero length alone is not enough: a tape file
    // in the store also keeps it.
    return session_.sketch().lengthSamples == 0 && !store_.hasTapeFile(id) && !store_.takeSaver().lost().contains(id);
}

// Leaves a take running. An empty sketch is not saved, but the engine's settings and effects are.
void ScreenVisit::enterBackground()
{
    if (exited_)
        return;
    saveViewState();
    if (!isEmptySketch())
        session_.saveSketch();
    engine_.saveSettings();
    engine_.saveFXChain();
}

void ScreenVisit::handleRecordingInterrupted()
{
    if (exited_ || !session_.take().isOverdubbing())
        return;
    // The take is finished first and flagged after, which brings up the cut card. An interruption
    // outside a take raises none.
    session_.take().finishTake();
    session_.take().setTakeCut(true);
}

// ---- Leaving ----

void ScreenVisit::finishVisit()
{
    if (session_.take().isOverdubbing()) {
        session_.take().finishTake();
        services_.log("detail.exit.commit", session_.sketch().durationText());
    }
    // Read after the open take is finished, and cleared before the notice so that one visit
    // reports once.
    if (session_.take().tookThisVisit()) {
        session_.take().setTookThisVisit(false);
        services_.onExitSaved(session_.sketch().id, session_.sketch().durationText());
    }
}

// The order matters: the vibe link and MIDI handlers go first, so neither can alter the sketch
// during the exit, and the take is finished while the engine is still up.
void ScreenVisit::exit()
{
    if (exited_)
        return;
    disconnect(vibeConnection_);
    releaseBorrowed();
    finishVisit();
    exited_ = true; // the arm poll, the hand-offs and a tape still being read stop here
    services_.closeWaysOut();
    engine_.shutdown();
    engine_.transport().stop();
    motion_.stop();
    if (services_.request)
        services_.request->releaseHold(session_.sketch().id);
    // Checked after finishVisit(), so a take finished on the way out counts. A deleted sketch
    // returns before the save below.
    if (isEmptySketch()) {
        store_.deleteRecording(session_.sketch());
        return;
    }
    // Comes before the save, so the view goes out with the sketch.
    saveViewState();
    session_.saveSketch();
}

} // namespace sorv
