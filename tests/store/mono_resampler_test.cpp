/*
 * Compares a converter fed in pieces with a plain linear interpolation over the complete source. A
 * sine with an offset is pushed chunk by chunk, finish adds the tail, and the output must equal
 * the reference in length and in each sample. Unusable source rates must be refused without
 * producing output.
 */
#include "store/audio_files/mono_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sorv {
namespace {

// The whole-source rule the streaming converter must reproduce exactly.
std::vector<float> interpolateWhole(const std::vector<float>& s, double from, double to)
{
    const double ratio = to / from;
    const auto n = static_cast<std::int64_t>(s.size());
    const auto count = static_cast<std::int64_t>(std::trunc(ratio * static_cast<double>(n)));
    std::vector<float> out;
    for (std::int64_t i = 0; i < count; ++i) {
        const double pos = static_cast<double>(i) / ratio;
        const auto i0 = static_cast<std::int64_t>(std::trunc(pos));
        const auto i1 = std::min(i0 + 1, n - 1);
        const auto f = static_cast<float>(pos - static_cast<double>(i0));
        out.push_back((1.0f - f) * s[i0] + f * s[i1]);
    }
    return out;
}

TEST(MonoResampler, StreamingMatchesWholeSourceInterpolationAtAnyChunking)
{
    struct Case {
        double from, to;
        std::int64_t frames, chunk;
    };
    const Case cases[] = {
        {44100, 48000, 10007, 1},   {44100, 48000, 10007, 4096}, {48000, 44100, 9999, 7}, {22050, 44100, 513, 512},
        {96000, 48000, 4001, 1000}, {44100, 48000, 1, 1},        {48000, 44100, 0, 16},
    };
    for (const Case& c : cases) {
        std::vector<float> source(static_cast<std::size_t>(c.frames));
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = std::sin(0.013f * static_cast<float>(i)) + 0.25f;

        MonoResampler resampler(c.from, c.to);
        std::vector<float> streamed;
        for (std::int64_t at = 0; at < c.frames; at += c.chunk)
            ASSERT_TRUE(resampler.push(source.data() + at, std::min(c.chunk, c.frames - at), streamed));
        // Outputs beyond the last frame repeat it, which can be settled only once no more input is
        // coming.
        ASSERT_TRUE(resampler.finish(streamed));

        const std::vector<float> whole = interpolateWhole(source, c.from, c.to);
        ASSERT_EQ(streamed.size(), whole.size()) << c.from << "→" << c.to << " chunk " << c.chunk;
        // Exact equality, so the converter must round in the same places as the reference.
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(streamed[i], whole[i]) << "at " << i;
    }
}

TEST(MonoResampler, RefusesUnusableRates)
{
    std::vector<float> out;
    const float one = 1.0f;
    // NaN fails every ordered comparison, so a check for "not above zero" written as from <= 0
    // would let it through.
    for (double from : {0.0, -1.0, std::nan("")}) {
        MonoResampler resampler(from, 48000);
        EXPECT_FALSE(resampler.ok());
        EXPECT_FALSE(resampler.push(&one, 1, out));
    }
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace sorv
