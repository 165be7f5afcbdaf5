/*
 * Runs xdg-open as a child process and reports its end as one of three results. Signals drive
 * everything after the start: output is logged as it arrives, then either the exit or a failed
 * start runs the same closing step, which logs what is left, schedules the process's deletion and
 * calls `done`.
 */
#include "platform/base/desktop_open.h"

#include "platform/base/child_process.h"
#include "platform/base/event_log.h"

#include <QProcess>

namespace sorv {

namespace {

void logWhatItSaid(QProcess& process)
{
    // Takes complete lines only; a partial one stays buffered until its newline comes or the
    // closing step reads it.
    while (process.canReadLine()) {
        const QByteArray line = process.readLine().trimmed();
        if (!line.isEmpty())
            perfLog("desktop.open.said", line.toStdString());
    }
}

} // namespace

void openOnDesktop(const QString& target, std::function<void(DesktopOpened)> done)
{
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    startWithStandardStreamsOnly(*process, ChildLifetime::mayOutliveTheApp);
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process] { logWhatItSaid(*process); });
    const auto finish = [process, done](DesktopOpened opened) {
        logWhatItSaid(*process);
        // A last line without its newline.
        if (const QByteArray rest = process->readAll().trimmed(); !rest.isEmpty())
            perfLog("desktop.open.said", rest.toStdString());
        // Deferred, because this runs inside one of the process's own signals.
        process->deleteLater();
        if (done)
            done(opened);
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            finish(DesktopOpened::appFailed);
        else
            finish(code == 0 ? DesktopOpened::yes : code == 3 ? DesktopOpened::noApp : DesktopOpened::appFailed);
    });
    // A process that failed to start emits no finished signal, so it ends here; a crash emits
    // both, and is left to the handler above so that `done` runs once.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(DesktopOpened::noApp);
    });
    process->start();
}

} // namespace sorv
