#pragma once

// What the main thread asks of the render thread's transport: one small value per request, queued
// in order and carried out together at the top of a block, so the render thread is the only one
// that ever writes the play head, the loop, the take's state or the scrub.
//
// Threads: built and queued on the main thread, carried out on the render thread (or on the main
// thread while no stream runs; see EngineRenderCore). Plain values, copied through the ring.

#include <cstdint>
#include <variant>

namespace sorv {

class SorvTape;

namespace transport {

struct Position { // the head jumps to a tape frame
    std::int64_t frame = 0;
};
struct Seek { // a jump that fades a running take out and back in around it
    std::int64_t frame = 0;
};
struct Playing {
    bool on = false;
};
struct Recording {
    bool on = false;
};
struct Take { // a take starts (its counters, meter reference and layer head reset) or ends
    std::uint32_t generation = 0;
    bool begins = false;
};
struct Loop {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool active = false;
};
struct Monitor {
    bool on = false;
};
struct Gain { // the playback gain, reached by a ramp
    float gain = 1.0f;
};
struct Tape { // the tape played and recorded into
    SorvTape* tape = nullptr;
};
struct LayerTape { // the take alone
    SorvTape* tape = nullptr;
};
struct ScrubBegin { // the head starts following the finger from here
    double frame = 0.0;
};
struct ScrubTarget {
    double frame = 0.0;
};
struct ScrubRate { // the fastest the head follows, in frames per frame
    double scale = 1.0;
};
struct Scrubbing {
    bool on = false;
};
struct Glide { // the speed a flick leaves the head with
    double framesPerFrame = 0.0;
};
struct Inertia {
    bool on = false;
};

} // namespace transport

using TransportCommand =
    std::variant<transport::Position, transport::Seek, transport::Playing, transport::Recording, transport::Take,
                 transport::Loop, transport::Monitor, transport::Gain, transport::Tape, transport::LayerTape,
                 transport::ScrubBegin, transport::ScrubTarget, transport::ScrubRate, transport::Scrubbing,
                 transport::Glide, transport::Inertia>;

// A command with its number: the render thread publishes the number of the last one it carried
// out, so the main thread knows when a request has landed.
struct PostedCommand {
    std::uint64_t number = 0;
    TransportCommand command;
};

} // namespace sorv
