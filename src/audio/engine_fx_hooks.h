#pragma once

// Wires the engine's stored settings and effect persistence into SorvAudioEngine through its
// hooks. The app installs them once, before it makes its first engine.

namespace sorv {

class FXPersistence;
class SorvAudioEngine;

namespace EngineFX {

void installHooks();

// The engine's effect-persistence state (made on first use, lives with the engine).
FXPersistence& persistence(SorvAudioEngine& engine);

// After each change of the effect chain, and when the app goes to the background.
void saveFXChain(SorvAudioEngine& engine);

} // namespace EngineFX
} // namespace sorv
