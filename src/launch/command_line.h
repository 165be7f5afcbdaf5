#pragma once

// What a launch of `sorv` was asked to do. Options Sorv doesn't know are left to Qt
// ("-platform offscreen" and the like). Plain C++ with no Qt, so the small launcher that hands a
// request to a running Sorv reads the command line exactly as the app does.

#include <string>
#include <vector>

namespace sorv {

struct CommandLine {
    enum class Action { run, startRecording, version, help };
    Action action = Action::run;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// argv[1] … argv[argc - 1].
std::vector<std::string> argumentsOf(int argc, char* argv[]);
std::string usageText();
std::string versionText();
// What a launch asked for the version or the help prints before it ends; empty for the others.
std::string printedText(const CommandLine& line);

} // namespace sorv
