// The lines of an event that repeats while a condition lasts: the first, summaries at most every
// ten seconds, one when it ends.
#include "audio/repeated_event_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorv;

namespace {

struct Logged {
    std::vector<std::string> lines;
    RepeatedEventLog log{{[](const RepeatedEventLog::Tally& t) {
                              return "summary " + std::to_string(t.times) + " " + std::to_string(int(t.amount)) + " " +
                                  std::to_string(int(t.seconds));
                          },
                          [](const RepeatedEventLog::Tally& t) {
                              return "ended " + std::to_string(t.times) + " " + std::to_string(int(t.amount)) + " " +
                                  std::to_string(int(t.seconds));
                          }},
                         [this](const std::string& line) { lines.push_back(line); }};
};

} // namespace

TEST(RepeatedEventLog, FirstThenASummaryEveryTenSecondsThenTheEnd)
{
    Logged l;
    // Twice a second for 25 s, each with an amount of 2.
    for (int i = 0; i <= 50; ++i) {
        l.log.occurred(i * 0.5, 2, "first");
        l.log.tick(i * 0.5 + 0.25);
    }
    EXPECT_TRUE(l.log.running());
    l.log.tick(25.0 + 9.9);
    EXPECT_TRUE(l.log.running()) << "not quiet for long enough yet";
    l.log.tick(25.0 + 10.0);
    EXPECT_FALSE(l.log.running());
    EXPECT_EQ(l.lines, (std::vector<std::string>{"first", "summary 20 40 10", "summary 20 40 10", "ended 51 102 25"}));
}

TEST(RepeatedEventLog, EachRunStartsAfreshAndALoneOccurrenceIsItsOwnLine)
{
    Logged l;
    l.log.occurred(0, 1, "lone");
    l.log.tick(30);
    l.log.occurred(40, 1, "again");
    l.log.occurred(41, 1, "not written");
    // An occurrence after a quiet spell ends the run before it and starts the next.
    l.log.occurred(60, 1, "third run");
    EXPECT_EQ(l.lines, (std::vector<std::string>{"lone", "again", "ended 2 2 1", "third run"}));
}
