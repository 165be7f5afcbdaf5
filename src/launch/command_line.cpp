/*
 * Sorts command-line arguments into one action and prints the answers that need no running app.
 * parseCommandLine() picks the action, printedText() gives its text, and answerWithoutStarting()
 * prints that text and returns an exit status, or nothing when the launch should go on. An empty
 * text is what tells the last two apart, so an action that starts something must keep printing
 * nothing.
 */
#include "launch/command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace sorv {

namespace {

// The options QGuiApplication (and its X11 and Wayland platforms) takes from the command line,
// without their leading dash; Qt reads them with one dash or two.
constexpr std::array<std::string_view, 23> kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon",
    "icon",     "qwindowtitle",       "title",         "session", "name",           "display",  "style",
    "stylesheet", "visual",           "ncols",         "cmap",    "fn",             "font",     "bg",
    "fg",       "dialogs"};
// These stand alone: the argument after one is read as an option of its own.
constexpr std::array<std::string_view, 6> kQtFlags{"reverse", "nograb", "dograb", "sync", "testability",
                                                    "widgetcount"};

// The option's name without its dashes and any "=value"; empty when `argument` is no option.
std::string_view optionName(std::string_view argument)
{
    // A lone "-" is too short to be an option. "--platform=offscreen" and "-platform" both give
    // "platform", and the result views the caller's string, which must outlive it.
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool contains(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Kept until the loop ends instead of returned at once, so "--foo --help" still prints the
    // help.
    std::optional<std::string> unknown;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Asking for the version or the help wins over starting anything.
        if (argument == "--version" || argument == "-v")
            return {CommandLine::Action::version, {}};
        if (argument == "--help" || argument == "-h")
            return {CommandLine::Action::help, {}};
        if (argument == "--start-recording") {
            line.action = CommandLine::Action::startRecording;
            continue;
        }
        const std::string_view name = optionName(argument);
        // Arguments without a leading dash are passed over, not reported as errors.
        if (name.empty() || argument == "--")
            continue;
        if (contains(kQtOptionsWithValue, name)) {
            // In "-platform offscreen" the value is the next argument and is skipped;
            // "-platform=offscreen" carries its own. The skipped value is never examined, so
            // "-title --help" does not ask for help. When the option comes last, the index just
            // passes the end and the loop stops.
            if (argument.find('=') == std::string::npos)
                ++i; // its value
        } else if (!contains(kQtFlags, name) && name != "qmljsdebugger" && !unknown) {
            // Only the first unknown option is kept for the message.
            unknown = argument;
        }
    }
    // A usage error takes precedence over --start-recording, wherever the two stand.
    if (unknown)
        return {CommandLine::Action::usageError, *unknown};
    return line;
}

std::vector<std::string> argumentsOf(int argc, char* argv[])
{
    // The check also covers an argc of 0, where argv + 1 would lie past argv + argc.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string usageText()
{
    return "Usage: sorv [--start-recording]\n"
           "  --start-recording  open a new sketch and start recording into it\n"
           "                     (in the running Sorv when there is one)\n"
           "  --version          print the version\n"
           "  --help             print this help\n";
}

std::string versionText()
{
    // The two literals are joined at compile time, so SORV_VERSION must be defined as a quoted
    // string.
    return "sorv " SORV_VERSION;
}

std::string printedText(const CommandLine& line)
{
    switch (line.action) {
    case CommandLine::Action::version:
        return versionText() + '\n';
    case CommandLine::Action::help:
        return usageText();
    case CommandLine::Action::usageError:
        return "sorv: unknown option " + line.unknownOption + "\n" + usageText();
    case CommandLine::Action::run:
    case CommandLine::Action::startRecording:
        break;
    }
    return {};
}

std::optional<int> answerWithoutStarting(const CommandLine& line)
{
    const std::string text = printedText(line);
    // No text means run or startRecording: the caller carries on with the launch.
    if (text.empty())
        return std::nullopt;
    const bool error = line.action == CommandLine::Action::usageError;
    std::fputs(text.c_str(), error ? stderr : stdout);
    return error ? 2 : 0;
}

} // namespace sorv
