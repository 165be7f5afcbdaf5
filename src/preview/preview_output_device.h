#pragma once

// Previews through the audio device: the whole file decoded into memory, then played by an
// output-only stream, so a preview never opens the microphone.

#include "preview/preview_player.h"

namespace sorv {

class AudioDevice;

// Starts previews on devices made by `makeDevice` (the system device in the app).
PreviewStarter devicePreviewStarter(std::function<std::unique_ptr<AudioDevice>()> makeDevice);

} // namespace sorv
