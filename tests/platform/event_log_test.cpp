/*
 * Checks how an elapsed time, an event name and a detail become one log line, and that control
 * characters in the detail come out as visible escapes.
 */
#include "platform/base/event_log.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

TEST(EventLog, LineFormat)
{
    struct Case {
        double elapsed;
        const char* event;
        const char* detail;
        const char* expected;
    };
    // The time is padded to seven characters; 1234.568 has eight and widens the line instead of
    // being cut. Backslashes are doubled, so a detail holding a backslash and an n can't be taken
    // for an escaped line break.
    const Case cases[] = {
        {12.3456, "take.save.ok", "", "\u23F1   12.346s  take.save.ok  "},
        {1234.5678, "engine.down", " busy", "\u23F1  1234.568s  engine.down   busy"},
        {0.0, "app.start", "x", "\u23F1    0.000s  app.start  x"},
        // A name can't forge a line of its own or hide what follows it.
        {1.0, "take.save.ok", "a\n\u23F1    0.500s  take.save.ok  b",
         "\u23F1    1.000s  take.save.ok  a\\n\u23F1    0.500s  take.save.ok  b"},
        {1.0, "import.fail", "x\ry\tz\x1b[2J\x7f", "\u23F1    1.000s  import.fail  x\\ry\\tz\\x1b[2J\\x7f"},
        {1.0, "import.fail", "C:\\n", "\u23F1    1.000s  import.fail  C:\\\\n"},
        {1.0, "caf.name", "\u00e9t\u00e9 \u2014 ok", "\u23F1    1.000s  caf.name  \u00e9t\u00e9 \u2014 ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPerfLine(c.elapsed, c.event, c.detail), c.expected) << c.event;
}

} // namespace
} // namespace sorv
