#include "audio/stored_engine_persistence.h"

#include "audio/engine_settings.h"
#include "audio/sorv_audio_engine.h"

namespace sorv {

void StoredEnginePersistence::loadSettings(SorvAudioEngine& engine)
{
    EngineSettings::load(engine.preferredInputUID, engine.preferredBufferFrames, engine.processor());
}

void StoredEnginePersistence::saveSettings(SorvAudioEngine& engine)
{
    EngineSettings::save(engine.preferredInputUID, engine.preferredBufferFrames, engine.processor());
}

void StoredEnginePersistence::restoreFX(SorvAudioEngine& engine)
{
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
