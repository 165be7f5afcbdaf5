#include "store/model/sample_peak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace sorv {
namespace {

// The rule the tape's peak has always followed, one sample after another.
float scalarFold(const float* samples, std::size_t count)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// Every special value, alone at every position of blocks that end in every place of the vector
// steps and their tail, over backgrounds of audio, NaN and negative zeros, from an aligned and a
// misaligned start: the same bits as the scalar fold (so -0 never comes back for +0).
TEST(SamplePeak, MatchesTheScalarFoldForEveryValueAtEveryPosition)
{
    using limits = std::numeric_limits<float>;
    const float nan = limits::quiet_NaN();
    const struct {
        const char* name;
        float value;
    } specials[] = {
        {"NaN", nan},
        {"negative NaN", -nan},
        {"+inf", limits::infinity()},
        {"-inf", -limits::infinity()},
        {"+0", 0.0f},
        {"-0", -0.0f},
        {"smallest subnormal", -limits::denorm_min()},
        {"largest negative", -limits::max()},
        {"0.75", 0.75f},
        {"-0.75", -0.75f},
    };
    const struct {
        const char* name;
        float (*sample)(std::size_t i);
    } backgrounds[] = {
        {"quiet tone", [](std::size_t i) { return 0.4f * std::sin(static_cast<float>(i) * 0.37f); }},
        {"NaN", [](std::size_t) { return std::numeric_limits<float>::quiet_NaN(); }},
        {"negative zero", [](std::size_t) { return -0.0f; }},
    };
    for (const auto& background : backgrounds) {
        for (const std::size_t length : {0, 1, 3, 15, 16, 17, 31, 33, 64, 67}) {
            for (const std::size_t offset : {0, 1}) {
                std::vector<float> block(length + offset);
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] = background.sample(i);
                const float* samples = block.data() + offset;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(loudestSample(samples, length)),
                          std::bit_cast<std::uint32_t>(scalarFold(samples, length)))
                    << background.name << " alone, length " << length << ", offset " << offset;
                for (const auto& special : specials) {
                    for (std::size_t at = 0; at < length; ++at) {
                        const float kept = block[offset + at];
                        block[offset + at] = special.value;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(loudestSample(samples, length)),
                                  std::bit_cast<std::uint32_t>(scalarFold(samples, length)))
                            << special.name << " at " << at << " of " << length << " over " << background.name
                            << ", offset " << offset;
                        block[offset + at] = kept;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace sorv
