#include "app/sorv_app.h"
#include "app/sorv_record_request.h"
#include "screens/recording/recording_screens.h"

#include "onboarding/qx_whats_new_store.h"
#include "platform/settings.h"
#include "store/sorv_store.h"
#include "support/qml_module.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

using namespace sorv;

namespace {

class DemoVariable {
public:
    explicit DemoVariable(const char* value)
    {
        if (value)
            qputenv("SORV_DEMO", value);
        else
            qunsetenv("SORV_DEMO");
    }
    ~DemoVariable() { qunsetenv("SORV_DEMO"); }
};

// The app's QML module is flat: every file of the source tree side by side, as in the build.
QUrl flatMainView(const QTemporaryDir& module)
{
    test::linkAppQmlFiles(module.path());
    return QUrl::fromLocalFile(module.filePath("Main.qml"));
}

QQuickItem* stackOf(QQmlApplicationEngine& engine)
{
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    return window ? window->findChild<QQuickItem*>("stack") : nullptr;
}

QQuickItem* shownItem(QQmlApplicationEngine& engine, const char* name)
{
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    return window ? window->findChild<QQuickItem*>(name) : nullptr;
}

} // namespace

TEST(SorvApp, DemoSwitchIsExactlyOne)
{
    const struct {
        const char* value;
        bool demo;
    } cases[] = {{"1", true}, {nullptr, false}, {"", false}, {"true", false}, {"01", false}, {"1 ", false}};
    for (const auto& c : cases) {
        DemoVariable variable(c.value);
        EXPECT_EQ(SorvApp::isDemoMode(), c.demo) << (c.value ? c.value : "unset");
    }
}

TEST(SorvApp, RootViewAndStoresComeUpOnce)
{
    QGuiApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    Settings::user()->setValue(QXWhatsNewStore::kKey, "1.2.0");
    DemoVariable variable("1");
    SorvApp root(*qGuiApp);
    EXPECT_TRUE(root.whatsNew().pending()); // an update: the notes wait for the gate
    QQmlApplicationEngine engine;
    QTemporaryDir module;
    ASSERT_TRUE(root.load(engine, flatMainView(module)));
    EXPECT_TRUE(shownItem(engine, "demoView"));
    QQuickItem* stack = stackOf(engine);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->property("depth").toInt(), 1);

    // A request arriving in the running app opens one armed sketch on the recording screen.
    root.recordRequest().startRecording();
    EXPECT_EQ(root.store().recordings().size(), 1u);
    EXPECT_TRUE(root.recordRequest().holdFor().has_value());
    EXPECT_FALSE(root.recordRequest().armID().has_value()); // consumed by the opened sketch
    ASSERT_TRUE(root.recordingScreens().current());
    EXPECT_EQ(stack->property("depth").toInt(), 2);

    // Back to the library: the hold ends and the sketch, never recorded into, is gone.
    root.recordingScreens().leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->property("depth").toInt(), 1);
    EXPECT_FALSE(root.recordRequest().holdFor().has_value());
    EXPECT_TRUE(root.store().recordings().empty());
}
