#pragma once

// The engine's stored audio setup in the user defaults: the preferred input, the buffer size and
// the input processor's gain, pan, distance and routing. Main thread.

#include <QString>

#include <optional>

namespace sorv {

class InputProcessor;

namespace EngineSettings {

inline constexpr const char* kInputUIDKey = "sorv.audio.inputUID";
inline constexpr const char* kBufferFramesKey = "sorv.audio.bufferFrames";
inline constexpr const char* kGainKey = "sorv.input.gain";
inline constexpr const char* kPanKey = "sorv.input.pan";
inline constexpr const char* kDistanceKey = "sorv.input.distance";
inline constexpr const char* kRoutingKey = "sorv.input.routing";
inline constexpr const char* kFXChainStateKey = "sorv.fxChainState";

inline constexpr int kDefaultBufferFrames = 256;
inline constexpr int kMinBufferFrames = 32;

// Reads the stored values into the engine's fields and the processor (whose observable fields
// announce only real changes). A buffer size below 32 leaves `preferredBufferFrames` as it is.
void load(std::optional<QString>& preferredInputUID, int& preferredBufferFrames, InputProcessor& processor);

// Writes every value; the input key is removed when there is no preferred input.
void save(const std::optional<QString>& preferredInputUID, int preferredBufferFrames, const InputProcessor& processor);

} // namespace EngineSettings
} // namespace sorv
