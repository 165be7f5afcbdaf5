#pragma once

// What the audio settings show of the device: the inputs the user can pick and the route the open
// stream took. Pure functions of what the device reports; the engine calls them on the main
// thread. Linux devices have no data sources, so an input's id is the device's "api:device name".

#include "platform/audio/audio_device.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorv {

// One input the user can pick; `id` is what the engine's setup keeps as its input.
struct InputOption {
    QString id;
    QString name;
    QString kind; // the API's name
    bool operator==(const InputOption&) const = default;
};

namespace EngineRoutes {

// Shown for a route without an input or an output.
inline const QString kNone = QStringLiteral("—");

std::vector<InputOption> inputOptions(const std::vector<AudioInputInfo>& inputs);
// The picked input's name (its id past "api:") when it is not among the inputs listed; none for
// no pick (the system's default) or one listed.
std::optional<QString> missingInput(const std::optional<QString>& picked, const std::vector<InputOption>& listed);
// The open stream's input, none when it has none (or no stream is open).
std::optional<QString> currentInputID(const AudioStreamInfo& route);
QString currentInputName(const AudioStreamInfo& route);
QString currentOutputName(const AudioStreamInfo& route);
// max(1, round(duration × rate)), halves away from zero; 1 for a duration or rate that is not a
// finite number.
int grantedBufferFrames(double bufferSeconds, double sampleRate);
// The same for an open stream; 1 when none is open.
int grantedBufferFrames(const AudioStreamInfo& route);

} // namespace EngineRoutes
} // namespace sorv
