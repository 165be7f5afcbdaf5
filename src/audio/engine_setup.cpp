/*
 * Builds the config a device is opened with from the user's choices and the caller's rate.
 */
#include "audio/engine_setup.h"

#include <algorithm>

namespace sorv {

AudioDeviceConfig EngineSetup::deviceConfig(unsigned preferredRate) const
{
    AudioDeviceConfig config;
    config.inputUID = inputUID.value_or(QString()).toStdString();
    // The limit comes before the cast, so -1 gives 16 and not a huge unsigned count.
    config.bufferFrames = static_cast<unsigned>(std::max(bufferFrames, 16));
    config.preferredRate = preferredRate;
    config.clientName = clientName;
    return config;
}

} // namespace sorv
