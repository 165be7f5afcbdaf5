#include "platform/base/clock_text.h"

#include <cstdint>

namespace sorv {

QString minutesSecondsText(double seconds)
{
    // 2^63: from here on the conversion to a whole count of seconds is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    // Written so NaN fails the test too.
    const double s = seconds >= 0.0 && seconds < kLimit ? seconds : 0.0;
    const auto whole = static_cast<std::int64_t>(s);
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

std::optional<long long> plausibleWholeSeconds(double seconds)
{
    if (!(seconds >= 0.0 && seconds <= kLongestPlausibleSeconds))
        return std::nullopt;
    return static_cast<long long>(seconds);
}

QString outsideDurationText(double seconds)
{
    if (!plausibleWholeSeconds(seconds))
        return QStringLiteral("--:--");
    return minutesSecondsText(seconds);
}

} // namespace sorv
