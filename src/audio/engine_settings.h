#pragma once

// The engine's stored audio setup in the user defaults: the preferred input, the buffer size and
// the input processor's gain, pan, distance and routing. Main thread.

namespace sorv {

class InputProcessor;
struct EngineSetup;

namespace EngineSettings {

inline constexpr const char* kInputUIDKey = "sorv.audio.inputUID";
inline constexpr const char* kBufferFramesKey = "sorv.audio.bufferFrames";
inline constexpr const char* kGainKey = "sorv.input.gain";
inline constexpr const char* kPanKey = "sorv.input.pan";
inline constexpr const char* kDistanceKey = "sorv.input.distance";
inline constexpr const char* kRoutingKey = "sorv.input.routing";
inline constexpr const char* kFXChainStateKey = "sorv.fxChainState";

inline constexpr int kMinBufferFrames = 32;

// Reads the stored input and buffer size into `setup` and the rest into the processor (whose
// observable fields announce only real changes). A buffer size below 32 leaves the setup's as it is.
void load(EngineSetup& setup, InputProcessor& processor);

// Writes every value; the input key is removed when there is no preferred input.
void save(const EngineSetup& setup, const InputProcessor& processor);

} // namespace EngineSettings
} // namespace sorv
