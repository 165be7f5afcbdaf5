#pragma once

#include <cstdint>

namespace sorv {

enum class EngineError : std::uint8_t {
    notRunning, // the engine did not start, or rendered nothing for over half a second
    noTape, // a new tape for the take could not be made
};

} // namespace sorv
