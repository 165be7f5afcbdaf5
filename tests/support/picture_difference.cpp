/*
 * Compares two pictures pixel by pixel and sums the result up as a mean per channel and the worst
 * block. One pass over the 8 × 8 blocks feeds both figures, and withinCanvasTolerance() then holds
 * them to fixed limits. describe() puts the same figures into words for a failing test.
 */
#include "support/picture_difference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sorv::test {

double PictureDifference::worstChannelMean() const
{
    return *std::max_element(channelMean.begin(), channelMean.end());
}

std::string PictureDifference::describe() const
{
    char text[160];
    std::snprintf(text, sizeof text, "mean r %.2f g %.2f b %.2f a %.2f, worst 8x8 block %.1f at (%d, %d)",
                  channelMean[0], channelMean[1], channelMean[2], channelMean[3], worstBlock, worstBlockX, worstBlockY);
    return text;
}

PictureDifference pictureDifference(const QImage& a, const QImage& b)
{
    PictureDifference d;
    // Pictures of different sizes can't be paired up pixel by pixel, so they get the largest
    // difference everywhere, which fails the tolerance.
    if (a.size() != b.size()) {
        d.channelMean.fill(255.0);
        d.worstBlock = 255.0;
        return d;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    const int w = x.width(), h = x.height();
    const auto diff = [](QRgb p, QRgb q, int c) {
        // Channels 0 to 2 (r, g, b) sit at shifts 16, 8 and 0 of an ARGB32 pixel; channel 3,
        // alpha, sits at 24.
        const int shift = c == 3 ? 24 : 16 - 8 * c;
        return std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
    };
    std::array<double, 4> sum{};
    for (int by = 0; by < h; by += 8) {
        for (int bx = 0; bx < w; bx += 8) {
            double block = 0.0;
            int count = 0;
            for (int yy = by; yy < std::min(by + 8, h); ++yy) {
                const QRgb* px = reinterpret_cast<const QRgb*>(x.constScanLine(yy));
                const QRgb* py = reinterpret_cast<const QRgb*>(y.constScanLine(yy));
                for (int xx = bx; xx < std::min(bx + 8, w); ++xx) {
                    for (int c = 0; c < 4; ++c) {
                        const int v = diff(px[xx], py[xx], c);
                        sum[std::size_t(c)] += v;
                        block += v;
                    }
                    // Counts the samples really read, as blocks at the right and bottom edges may
                    // be cut short: in a picture 10 wide and 8 high the second block has 2 × 8
                    // pixels, so 64 samples, not 256.
                    count += 4;
                }
            }
            // Of equally bad blocks the first in row order is kept; identical pictures leave the
            // position at (0, 0).
            if (count > 0 && block / count > d.worstBlock) {
                d.worstBlock = block / count;
                d.worstBlockX = bx;
                d.worstBlockY = by;
            }
        }
    }
    // At least 1, so that two empty pictures give means of 0 rather than 0/0.
    const double pixels = std::max(double(w) * double(h), 1.0);
    for (int c = 0; c < 4; ++c)
        d.channelMean[std::size_t(c)] = sum[std::size_t(c)] / pixels;
    return d;
}

bool withinCanvasTolerance(const PictureDifference& d)
{
    return d.worstChannelMean() <= 3.0 && d.worstBlock <= 40.0;
}

} // namespace sorv::test
