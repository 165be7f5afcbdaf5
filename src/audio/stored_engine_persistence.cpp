/*
 * Moves settings and the effect chain between their stores and whichever engine each call is
 * given.
 */
#include "audio/stored_engine_persistence.h"

#include "audio/engine_settings.h"
#include "audio/sorv_audio_engine.h"

namespace sorv {

void StoredEnginePersistence::loadSettings(SorvAudioEngine& engine)
{
    // A copy to load into, as the engine's setup is read-only; only input and buffer size go back,
    // through setters that can reopen a started stream.
    EngineSetup setup = engine.setup();
    EngineSettings::load(setup, engine.processor());
    engine.setPreferredInput(setup.inputUID);
    engine.setPreferredBufferFrames(setup.bufferFrames);
}

void StoredEnginePersistence::saveSettings(SorvAudioEngine& engine)
{
    EngineSettings::save(engine.setup(), engine.processor());
}

void StoredEnginePersistence::restoreFX(SorvAudioEngine& engine)
{
    // The rate is read now, so the device's must already be known.
    fx_.restoreFX(engine.inputFX(), engine.sampleRate());
}

void StoredEnginePersistence::saveFXChain(SorvAudioEngine& engine)
{
    fx_.saveFXChain(engine.inputFX());
}

void StoredEnginePersistence::applyNewerSharedPatch(SorvAudioEngine& engine)
{
    fx_.applyNewerSharedPatch(engine.inputFX(), engine.sampleRate());
}

} // namespace sorv
