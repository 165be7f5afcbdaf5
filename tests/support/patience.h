#pragma once

// How long a test waits for something that is bound to happen (a window, an event-log line, a
// saved file, a server's answer): a ceiling for a machine busy several times over, never a measure
// of speed. A wait ends as soon as what it waits for has happened, so a generous ceiling costs a
// passing test nothing.

namespace sorv::test {

inline constexpr int kPatienceMs = 60000;

} // namespace sorv::test
