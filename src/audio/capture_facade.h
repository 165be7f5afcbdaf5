#pragma once

namespace sorv {

class SorvAudioEngine;

// The recording screen's view of the engine for its capture side. Adds no behaviour.
struct CaptureFacade {
    SorvAudioEngine* const e;
};

} // namespace sorv
