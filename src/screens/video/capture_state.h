#pragma once

// The app's screen-video capture as the pure derivations read it (kit/pullout_tabs.h). Main
// thread only, like the capture.

#include "kit/pullout_tabs.h"

namespace sorv {

class VideoCapture;

VideoState videoState(const VideoCapture& capture);

} // namespace sorv
