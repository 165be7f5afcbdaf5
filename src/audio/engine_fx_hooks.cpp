/*
 * Fills the engine's hook table with lambdas that pass each engine's own settings, effect chain
 * and sample rate to the storage code. They capture nothing, so one table serves every engine, and
 * the per-engine state is looked up from the engine handed in.
 */
#include "audio/engine_fx_hooks.h"

#include "audio/engine_settings.h"
#include "audio/fx_persistence.h"
#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"

namespace sorv::EngineFX {

namespace {

// Carries the per-engine persistence state as a child of the engine, so it goes with it.
class PersistenceHolder final : public QObject {
public:
    explicit PersistenceHolder(QObject* parent) : QObject(parent) { setObjectName(kName); }
    FXPersistence state;
    static constexpr const char* kName = "sorv.fxPersistence";
};

} // namespace

FXPersistence& persistence(SorvAudioEngine& engine)
{
    // The holder has no Q_OBJECT, so findChild sees its type as plain QObject. The name is what
    // singles it out, and no other direct child may use it.
    auto* holder =
        engine.findChild<PersistenceHolder*>(QString::fromLatin1(PersistenceHolder::kName), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new PersistenceHolder(&engine);
    // The reference is good until the engine deletes its children.
    return holder->state;
}

void saveFXChain(SorvAudioEngine& engine)
{
    persistence(engine).saveFXChain(engine.inputFX());
}

void installHooks()
{
    SorvAudioEngine::Hooks hooks;
    hooks.loadSettings = [](SorvAudioEngine& e) {
        EngineSettings::load(e.preferredInputUID, e.preferredBufferFrames, e.processor());
    };
    hooks.saveSettings = [](SorvAudioEngine& e) {
        EngineSettings::save(e.preferredInputUID, e.preferredBufferFrames, e.processor());
    };
    hooks.restoreFX = [](SorvAudioEngine& e) { persistence(e).restoreFX(e.inputFX(), e.sampleRate()); };
    hooks.applyNewerSharedPatch = [](SorvAudioEngine& e) {
        persistence(e).applyNewerSharedPatch(e.inputFX(), e.sampleRate());
    };
    SorvAudioEngine::installHooks(std::move(hooks));
}

} // namespace sorv::EngineFX
