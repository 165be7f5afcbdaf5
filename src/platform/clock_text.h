#pragma once

// The "m:ss" clock text every duration and elapsed time is shown with. Any thread.

#include <QString>

namespace sorv {

// "%d:%02d" of the whole minutes and the remaining whole seconds (truncated toward zero) of
// `seconds`; minutes are not wrapped into hours (3725 s gives "62:05"). Negative values, NaN and
// values too large to count in whole seconds (+∞ among them) show as "0:00".
QString minutesSecondsText(double seconds);

} // namespace sorv
