#include "support/desktop_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace sorv::test {
namespace {

QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.isEmpty() ? QDir::homePath() + "/.local/share" : set;
}

} // namespace

ScopedTestDesktop::ScopedTestDesktop() : empty_(dataHome() + "/.no-system-data")
{
    QDir().mkpath(empty_);
    // A generic desktop: xdg-open goes straight to the default apps instead of asking the session
    // bus and the X server which desktop runs (slow, and it may answer for another one).
    std::vector<std::pair<const char*, QByteArray>> values{{"XDG_DATA_DIRS", QFile::encodeName(empty_)},
                                                           {"XDG_CURRENT_DESKTOP", "X-Generic"}};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        values.emplace_back("DISPLAY", ":0");
    for (const auto& [name, value] : values) {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
}

ScopedTestDesktop::~ScopedTestDesktop()
{
    for (const auto& [name, value] : saved_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString ScopedTestDesktop::registerRecordingHandler(const QString& mime) const
{
    const QString folder = dataHome();
    QDir().mkpath(folder + "/applications");
    const QString received = folder + "/handler-received.txt";
    const QString script = folder + "/record-argument.sh";
    QFile program(script);
    if (program.open(QIODevice::WriteOnly)) {
        // Each argument is added in one rename, so a reader never finds the file there but still empty.
        const QByteArray to = "'" + QFile::encodeName(received) + "'";
        program.write("#!/bin/sh\n{ cat " + to + " 2>/dev/null; printf '%s\\n' \"$1\"; } > " + to + ".part && mv " + to +
                      ".part " + to + "\n");
    }
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile entry(folder + "/applications/sorv-test-handler.desktop");
    if (entry.open(QIODevice::WriteOnly))
        entry.write("[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + QFile::encodeName(script) +
                    " %f\nMimeType=" + mime.toUtf8() + ";\n");
    entry.close();
    QProcess xdgMime;
    xdgMime.start("xdg-mime", {"default", "sorv-test-handler.desktop", mime});
    xdgMime.waitForFinished(20000);
    return received;
}

} // namespace sorv::test
