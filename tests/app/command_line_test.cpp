/*
 * Checks the command line in two stages: arguments are parsed to an action, and the action gives
 * an exit status or lets the launch go on.
 */
#include "launch/command_line.h"

#include <gtest/gtest.h>

using namespace sorv;
using Action = CommandLine::Action;

TEST(CommandLine, Actions)
{
    // Some rows fix which option wins: --version over --start-recording, and --help over an
    // unknown option. In others "offscreen" must be taken as the platform option's value, so that
    // --start-recording after it is still found.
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
        // Qt's own options, with one dash or two, with their values, are Qt's.
        {{"--platform", "offscreen", "-reverse", "-qmljsdebugger=port:3768", "--start-recording"},
         Action::startRecording},
        {{"-style=Basic", "-display", ":1"}, Action::run},
        {{"--"}, Action::run},
        // Anything else is a mistake, said before anything starts.
        {{"--start-recordings"}, Action::usageError},
        {{"--bogus"}, Action::usageError},
        {{"-x"}, Action::usageError},
        {{"--bogus", "--help"}, Action::help},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommandLine(c.arguments).action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(versionText(), "sorv 1.3.0");
    EXPECT_EQ(parseCommandLine({"--start-recording", "--bogus"}).unknownOption, "--bogus");
}

TEST(CommandLine, AUsageErrorEndsTheLaunchWithStatusTwo)
{
    EXPECT_EQ(answerWithoutStarting(parseCommandLine({"--bogus"})), 2);
    EXPECT_EQ(answerWithoutStarting(parseCommandLine({"--version"})), 0);
    // No status means the launch goes on.
    EXPECT_EQ(answerWithoutStarting(parseCommandLine({"--start-recording"})), std::nullopt);
    const std::string said = printedText(parseCommandLine({"--bogus"}));
    // rfind() from position 0 can match only at the start, so the rest of the usage text may
    // change freely.
    EXPECT_EQ(said.rfind("sorv: unknown option --bogus\nUsage: sorv", 0), 0u) << said;
}
