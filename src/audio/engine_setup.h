#pragma once

// What an engine asks its device for at each open: the input the user chose (none: the device's
// default), the buffer size the user asked for (the device grants what it can), and the name of
// the stream (its JACK client's name).
//
// Threads: a value; the engine keeps its own on the main thread and hands the device a copy of
// what it makes of it (AudioDeviceConfig).

#include "platform/audio/audio_device.h"

#include <QString>

#include <optional>
#include <string>

namespace sorv {

struct EngineSetup {
    static constexpr int defaultBufferFrames = 256;

    std::optional<QString> inputUID;
    int bufferFrames = defaultBufferFrames;
    std::string clientName = "Sorv";

    // The device's config for a stream at `preferredRate` (a buffer of at least 16 frames).
    AudioDeviceConfig deviceConfig(unsigned preferredRate) const;

    bool operator==(const EngineSetup&) const = default;
};

} // namespace sorv
