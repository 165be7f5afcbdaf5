#include "launch/command_line.h"

#include <gtest/gtest.h>

using namespace sorv;
using Action = CommandLine::Action;

TEST(CommandLine, Actions)
{
    const struct {
        std::vector<std::string> arguments;
        Action action;
    } cases[] = {
        {{}, Action::run},
        {{"--start-recording"}, Action::startRecording},
        {{"-platform", "offscreen", "--start-recording"}, Action::startRecording},
        {{"--version"}, Action::version},
        {{"--start-recording", "--version"}, Action::version},
        {{"-h"}, Action::help},
        {{"--start-recordings"}, Action::run}, // left to Qt, like any option Sorv doesn't know
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommandLine(c.arguments).action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(versionText(), "sorv 1.3.0");
}
