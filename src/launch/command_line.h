#pragma once

// What a launch of `sorv` was asked to do. Qt's own options ("-platform offscreen" and the like,
// also spelt with two dashes) are left to Qt; any other option is a usage error. Plain C++ with no
// Qt, so the small launcher that hands a request to a running Sorv reads the command line exactly
// as the app does.

#include <optional>
#include <string>
#include <vector>

namespace sorv {

struct CommandLine {
    enum class Action { run, startRecording, version, help, usageError };
    Action action = Action::run;
    // The option that made a usage error.
    std::string unknownOption;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// argv[1] … argv[argc - 1].
std::vector<std::string> argumentsOf(int argc, char* argv[]);
std::string usageText();
std::string versionText();
// What a launch asked for the version or the help prints before it ends; empty for the others.
std::string printedText(const CommandLine& line);
// A launch that ends without starting anything (the version, the help, a usage error) prints what
// it must (errors to standard error) and gives its exit status: 0, or 2 for a usage error.
std::optional<int> answerWithoutStarting(const CommandLine& line);

} // namespace sorv
