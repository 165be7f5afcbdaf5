/*
 * Turns seconds into minutes-and-seconds text through two functions that differ on bad input: one
 * falls back to "0:00", the other shows dashes. The second table also holds the optional
 * whole-second count to the same verdict as the text.
 */
#include "platform/base/clock_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorv {
namespace {

TEST(ClockText, MinutesAndTwoDigitSeconds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 2^63 is one past the largest 64-bit integer, so it falls back. 2^62 still fits:
    // 4611686018427387904 is 76861433640456465 * 60 + 4.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-5.0, "0:00"},
        {-inf, "0:00"},
        {std::nan(""), "0:00"},
        {inf, "0:00"},
        {std::ldexp(1.0, 63), "0:00"},
        {0.0, "0:00"},
        {59.9, "0:59"},
        {60.0, "1:00"},
        {3725.0, "62:05"},
        {std::ldexp(1.0, 62), "76861433640456465:04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minutesSecondsText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(ClockText, DurationsFromOtherProgramsShowDashesUnlessPlausible)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The limit itself is accepted, one second more is not. -0.5 must be refused before truncation
    // makes it 0.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {std::nan(""), "--:--"},
        {inf, "--:--"},
        {-inf, "--:--"},
        {-0.5, "--:--"},
        {1e300, "--:--"},
        {kLongestPlausibleSeconds + 1, "--:--"},
        {0.0, "0:00"},
        {83.6, "1:23"},
        {kLongestPlausibleSeconds, "6000:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outsideDurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
        EXPECT_EQ(plausibleWholeSeconds(c.seconds).has_value(), c.text[0] != '-') << c.seconds;
    }
}

} // namespace
} // namespace sorv
