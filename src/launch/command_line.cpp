#include "launch/command_line.h"

namespace sorv {

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    for (const QString& argument : arguments) {
        // Asking for the version or the help wins over starting anything.
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return {CommandLine::Action::version};
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {CommandLine::Action::help};
        if (argument == QLatin1String("--start-recording"))
            line.action = CommandLine::Action::startRecording;
    }
    return line;
}

QString usageText()
{
    return QStringLiteral("Usage: sorv [--start-recording]\n"
                          "  --start-recording  open a new sketch and start recording into it\n"
                          "                     (in the running Sorv when there is one)\n"
                          "  --version          print the version\n"
                          "  --help             print this help\n");
}

QString versionText()
{
    return QStringLiteral("sorv " SORV_VERSION);
}

} // namespace sorv
