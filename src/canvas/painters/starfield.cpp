/*
 * Scatters stars over three layers from one xorshift stream, so the same seed gives the same sky.
 */
#include "canvas/painters/starfield.h"

namespace sorv {

namespace {

struct LayerRecipe {
    float parallax;
    int count;
    float brightLo, brightHi, sizeLo, sizeHi;
};

constexpr LayerRecipe kLayers[3] = {
    {0.88f, 90, 0.3f, 0.65f, 0.5f, 0.9f},
    {0.55f, 55, 0.45f, 0.85f, 0.7f, 1.2f},
    {0.25f, 28, 0.6f, 1.0f, 1.0f, 1.7f},
};

} // namespace

Starfield::Starfield(std::uint64_t seed)
{
    // Xorshift would stay at zero for ever, so the lowest bit is forced on; seeds 6 and 7
    // therefore give the same sky.
    std::uint64_t state = seed | 1u;
    const auto draw = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // 24 bits fit a float exactly, so the result stays below 1.
        return float(state & 0xFFFFFFu) / 16777216.0f;
    };
    for (const LayerRecipe& recipe : kLayers) {
        Layer layer;
        layer.parallax = recipe.parallax;
        layer.stars.reserve(std::size_t(recipe.count));
        for (int i = 0; i < recipe.count; ++i) {
            Star s;
            // The order of draws is part of the result: another draw or count shifts every later
            // star.
            s.x = draw();
            s.y = draw();
            const float rb = draw();
            const float rs = draw();
            s.bright = recipe.brightLo + rb * (recipe.brightHi - recipe.brightLo);
            s.size = recipe.sizeLo + rs * (recipe.sizeHi - recipe.sizeLo);
            layer.stars.push_back(s);
        }
        layers.push_back(std::move(layer));
    }
}

} // namespace sorv
