#pragma once

// The moment the simulation tests start their clocks at: a date in 2026, in seconds since 2001
// (the canvas's clock), far enough from zero that time differences round as they do in the app.

namespace sorv::sim::test {

inline constexpr double kT0 = 800'000'000.0;

} // namespace sorv::sim::test
