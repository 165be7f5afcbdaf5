#include "platform/event_log.h"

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
    const Case cases[] = {
        {12.3456, "take.save.ok", "", "\u23F1   12.346s  take.save.ok  "},
        {1234.5678, "engine.down", " busy", "\u23F1  1234.568s  engine.down   busy"},
        {0.0, "app.start", "x", "\u23F1    0.000s  app.start  x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPerfLine(c.elapsed, c.event, c.detail), c.expected) << c.event;
}

} // namespace
} // namespace sorv
