#include "canvas/canvas_qml_types.h"
#include "look/look_qml_types.h"
#include "look/sorv_theme.h"
#include "look/sorv_tweaks.h"
#include "platform/event_log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <cstdio>

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QGuiApplication::setOrganizationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorv"));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorv"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    sorv::perfLog("app.start", std::string(" ") + SORV_VERSION);

    sorv::SorvTweaks tweaks;
    sorv::SorvTheme theme(tweaks);
    sorv::registerLookQmlTypes(theme);
    sorv::registerCanvasQmlTypes();

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Sorv/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    sorv::perfLog("app.window", "");
    return app.exec();
}
