#pragma once

// How far two pictures of the same size are apart: the mean absolute difference per channel
// (0–255) and the worst 8 × 8 block's mean absolute difference over its pixels and channels.
// The mean bounds the overall change; the block bound catches a missing, moved or recoloured
// shape or a swapped layer order, while letting antialiased edges differ.

#include <QImage>

#include <array>
#include <string>

namespace sorv::test {

struct PictureDifference {
    std::array<double, 4> channelMean{}; // r, g, b, a
    double worstBlock = 0.0;
    int worstBlockX = 0, worstBlockY = 0;
    double worstChannelMean() const;
    std::string describe() const;
};

// Both pictures are compared as ARGB32 (not premultiplied); sizes must match.
PictureDifference pictureDifference(const QImage& a, const QImage& b);

// The limits the canvas's alternative paths are held to: mean ≤ 3/255 per channel, any 8 × 8
// block's mean ≤ 40/255.
bool withinCanvasTolerance(const PictureDifference& d);

} // namespace sorv::test
