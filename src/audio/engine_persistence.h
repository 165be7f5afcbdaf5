#pragma once

// What an engine keeps between runs: its stored settings and its effect chain's saved and
// family-shared state. The engine's owner makes one and hands it to the engine's constructor; an
// engine made without one stores nothing. Main thread.

namespace sorv {

class SorvAudioEngine;

class EnginePersistence {
public:
    virtual ~EnginePersistence() = default;

    // By the engine's constructor: the stored input, buffer size and input processing.
    virtual void loadSettings(SorvAudioEngine& engine) = 0;
    virtual void saveSettings(SorvAudioEngine& engine) = 0;
    // After each start() of the engine, once the device runs (at its rate).
    virtual void restoreFX(SorvAudioEngine& engine) = 0;
    // After each change of the effect chain, and when the app goes to the background.
    virtual void saveFXChain(SorvAudioEngine& engine) = 0;
    // When the app becomes active again.
    virtual void applyNewerSharedPatch(SorvAudioEngine& engine) = 0;
};

} // namespace sorv
