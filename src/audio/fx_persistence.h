#pragma once

// Keeps the engine's effect chain in step with its two stores: the app's own "sorv.fxChainState"
// and the patch the family's apps share. On the first start of an engine the shared patch wins;
// the app's own chain is used only when there is none, and is then published. Afterwards a
// shared patch replaces the chain only when it is newer than the last one this engine applied or
// published. Main thread; one per engine.

#include "audio/shared_fx_patch.h"

#include <optional>

namespace sorv {

class InputFXChain;

class FXPersistence {
public:
    bool fxRestored = false;
    std::optional<Date> lastPatchStamp;
    std::optional<FXMacro> sharedMacroX;
    std::optional<FXMacro> sharedMacroY;

    // After every start of the engine; acts once.
    void restoreFX(InputFXChain& chain, double sampleRate);
    // After each change of the chain; nothing before the first restoreFX.
    void saveFXChain(const InputFXChain& chain);
    // When the app becomes active; nothing before the first restoreFX.
    void applyNewerSharedPatch(InputFXChain& chain, double sampleRate);

    static constexpr const char* kAuthor = "sorv";

private:
    // The chain becomes the shared patch, whose macros and stamp are kept as the last seen.
    void adopt(const SharedFXPatch& patch, InputFXChain& chain, double sampleRate);
};

} // namespace sorv
