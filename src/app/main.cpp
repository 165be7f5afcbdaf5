#include "app/command_line.h"
#include "app/sorv_app.h"
#include "app/sorv_record_request.h"
#include "platform/event_log.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kStartRecording = QByteArrayLiteral("start-recording");

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void raise(QQmlApplicationEngine& engine)
{
    for (QObject* root : engine.rootObjects())
        if (auto* window = qobject_cast<QQuickWindow*>(root)) {
            window->show();
            window->raise();
            window->requestActivate();
        }
}

} // namespace

int main(int argc, char* argv[])
{
    // Every event-log line is out at once, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const sorv::CommandLine command = sorv::parseCommandLine(argumentsOf(argc, argv));
    switch (command.action) {
    case sorv::CommandLine::Action::version:
        std::printf("%s\n", qPrintable(sorv::versionText()));
        return 0;
    case sorv::CommandLine::Action::help:
        std::printf("%s", qPrintable(sorv::usageText()));
        return 0;
    case sorv::CommandLine::Action::run:
    case sorv::CommandLine::Action::startRecording:
        break;
    }
    const bool startRecording = command.action == sorv::CommandLine::Action::startRecording;

    // A Sorv already running takes the request (and comes to the front); this launch ends.
    const QString socketPath = sorv::SingleInstance::defaultSocketPath();
    if (sorv::SingleInstance::send(socketPath, startRecording ? kStartRecording : kActivate))
        return 0;

    QGuiApplication::setOrganizationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationVersion(QStringLiteral(SORV_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorv"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    sorv::perfLog("app.start", std::string(" ") + SORV_VERSION);

    // A session ending or a `kill` quits through the normal path, which waits for saves.
    sorv::TerminationSignals termination;
    QObject::connect(&termination, &sorv::TerminationSignals::received, &app, &QCoreApplication::quit);

    sorv::SingleInstance instance(socketPath, {kActivate, kStartRecording});
    if (!instance.listen())
        sorv::perfLog("app.singleInstance.unavailable", socketPath.toStdString());

    sorv::SorvApp root(app);
    // Before the library first appears, so a cold start opens the armed sketch and nothing else.
    if (startRecording)
        root.recordRequest().startRecording();
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    if (!root.load(engine))
        return 1;
    sorv::perfLog("app.window", "");

    QObject::connect(&instance, &sorv::SingleInstance::requestReceived, &app, [&](const QByteArray& what) {
        raise(engine);
        if (what == kStartRecording)
            root.recordRequest().startRecording();
    });
    return app.exec();
}
