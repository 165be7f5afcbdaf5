#pragma once

// What a launch of `sorv` was asked to do. Options Sorv doesn't know are left to Qt
// ("-platform offscreen" and the like).

#include <QString>
#include <QStringList>

namespace sorv {

struct CommandLine {
    enum class Action { run, startRecording, version, help };
    Action action = Action::run;
};

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList& arguments);
QString usageText();
QString versionText();

} // namespace sorv
