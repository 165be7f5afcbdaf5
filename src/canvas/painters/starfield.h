#pragma once

// The sorv vibe's night sky: three still parallax layers of stars, built once from a seed.

#include <cstdint>
#include <vector>

namespace sorv {

class Starfield {
public:
    struct Star {
        float x = 0, y = 0, bright = 0, size = 0;
    };
    struct Layer {
        float parallax = 0;
        std::vector<Star> stars;
    };

    explicit Starfield(std::uint64_t seed);

    std::vector<Layer> layers;
};

} // namespace sorv
