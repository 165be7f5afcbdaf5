#pragma once

namespace sorv {

class SorvAudioEngine;

// The recording screen's view of the engine for its player. Adds no behaviour.
struct PlaybackFacade {
    SorvAudioEngine* const e;
};

} // namespace sorv
