#pragma once

// The "m:ss" clock text every duration and elapsed time is shown with. Any thread.

#include <QString>

#include <optional>

namespace sorv {

// "%d:%02d" of the whole minutes and the remaining whole seconds (truncated toward zero) of
// `seconds`; minutes are not wrapped into hours (3725 s gives "62:05"). Negative values, NaN and
// values too large to count in whole seconds (+∞ among them) show as "0:00".
QString minutesSecondsText(double seconds);

// A duration another program wrote (the family registry, a capture's header) may be anything.
// Whole seconds of a plausible one: finite, not negative, at most kLongestPlausibleSeconds;
// nothing otherwise.
constexpr double kLongestPlausibleSeconds = 100.0 * 3600.0;
std::optional<long long> plausibleWholeSeconds(double seconds);
// minutesSecondsText of a plausible duration, else "--:--".
QString outsideDurationText(double seconds);

} // namespace sorv
