// Put into the installed app with LD_PRELOAD by the install test, as the hand of a user who picks
// a file in IMPORT FILE: once the app's window is up, it hands the file named by
// SORV_TEST_IMPORT to the library's import, as the file picker's Import does. Does nothing in a
// process without the app's window (the launcher).
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

// The library's import once the app's QML engine has it; false until then.
bool handOver(const QString& file)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        QQmlEngine* engine = qmlEngine(window);
        const int library = qmlTypeId("Sorv.Library", 1, 0, "Library");
        if (!engine || library < 0)
            continue;
        if (auto* controller = engine->singletonInstance<QObject*>(library))
            return QMetaObject::invokeMethod(controller, "importFiles",
                                             Q_ARG(QList<QUrl>, QList<QUrl>{QUrl::fromLocalFile(file)}));
    }
    return false;
}

void importOnceTheWindowIsUp()
{
    const QString file = qEnvironmentVariable("SORV_TEST_IMPORT");
    if (file.isEmpty())
        return;
    // Called while the application is being made: the polling starts with its event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [file] {
            auto* poll = new QTimer(QCoreApplication::instance());
            QObject::connect(poll, &QTimer::timeout, poll, [poll, file] {
                if (handOver(file))
                    poll->deleteLater();
            });
            poll->start(50);
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(importOnceTheWindowIsUp)
