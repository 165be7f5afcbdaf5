// J: the desktop's habits in the real app: the window is named after the open sketch, Ctrl+N makes
// a new sketch from a sketch and from the library, and Ctrl+Q asks the app to quit.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace sorv;
using namespace sorv::test;

namespace {

QString openSketch(JourneyApp& app)
{
    const RecordingScreenController* screen = app.root().recordingScreens().current();
    return screen ? screen->property("sketchId").toString() : QString();
}

// The window's title once it names the open sketch: its name as the title field shows it.
void expectTitleNamesTheOpenSketch(JourneyApp& app)
{
    QQuickItem* field = app.waitForItem("titleField");
    ASSERT_TRUE(field);
    const auto named = [&] {
        const QString shown = field->property("text").toString();
        QQuickItem* placeholder = app.item("titlePlaceholder");
        const QString name = shown.isEmpty() && placeholder ? placeholder->property("text").toString() : shown;
        return !name.isEmpty() && app.window()->title() == name + " — Sorv";
    };
    EXPECT_TRUE(app.waitFor(named)) << app.window()->title().toStdString();
}

} // namespace

TEST(Journey, DesktopKeys)
{
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    // A first launch opens a new sketch.
    ASSERT_TRUE(app.waitFor([&] { return !openSketch(app).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(expectTitleNamesTheOpenSketch(app));

    // Ctrl+N in a sketch: another new sketch.
    const QString first = openSketch(app);
    app.key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] { return !openSketch(app).isEmpty() && openSketch(app) != first; }))
        << "Ctrl+N made no new sketch";
    ASSERT_NO_FATAL_FAILURE(expectTitleNamesTheOpenSketch(app));

    // The library names no sketch; Ctrl+N there opens a new one.
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    EXPECT_TRUE(app.waitFor([&] { return app.window()->title() == "Sorv"; })) << app.window()->title().toStdString();
    app.key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(app.waitFor([&] { return !openSketch(app).isEmpty(); })) << "Ctrl+N in the library opened nothing";
    EXPECT_TRUE(app.screenshot(QStringLiteral("desktop-keys")));

    // Ctrl+Q: the app is asked to quit, as closing its window does.
    QQmlEngine* engine = qmlEngine(app.waitForItem("stack"));
    ASSERT_TRUE(engine);
    QSignalSpy quit(engine, &QQmlEngine::quit);
    app.key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(quit.count() > 0 || quit.wait(kPatienceMs)) << "Ctrl+Q did not ask to quit";
    app.quit();
}
