#include "launch/command_line.h"

namespace sorv {

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (const std::string& argument : arguments) {
        // Asking for the version or the help wins over starting anything.
        if (argument == "--version" || argument == "-v")
            return {CommandLine::Action::version};
        if (argument == "--help" || argument == "-h")
            return {CommandLine::Action::help};
        if (argument == "--start-recording")
            line.action = CommandLine::Action::startRecording;
    }
    return line;
}

std::vector<std::string> argumentsOf(int argc, char* argv[])
{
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
    return "sorv " SORV_VERSION;
}

std::string printedText(const CommandLine& line)
{
    switch (line.action) {
    case CommandLine::Action::version:
        return versionText() + '\n';
    case CommandLine::Action::help:
        return usageText();
    case CommandLine::Action::run:
    case CommandLine::Action::startRecording:
        break;
    }
    return {};
}

} // namespace sorv
