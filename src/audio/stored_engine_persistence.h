#pragma once

// The engine's persistence over the user defaults (EngineSettings) and the effect chain's own and
// family-shared stores (FXPersistence). One per engine. Main thread.

#include "audio/engine_persistence.h"
#include "audio/fx_persistence.h"

namespace sorv {

class StoredEnginePersistence final : public EnginePersistence {
public:
    void loadSettings(SorvAudioEngine& engine) override;
    void saveSettings(SorvAudioEngine& engine) override;
    void restoreFX(SorvAudioEngine& engine) override;
    void saveFXChain(SorvAudioEngine& engine) override;
    void applyNewerSharedPatch(SorvAudioEngine& engine) override;

    FXPersistence& fx() { return fx_; }

private:
    FXPersistence fx_;
};

} // namespace sorv
