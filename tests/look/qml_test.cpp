// The look's QML pieces load from their module on the offscreen platform.

#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace sorv;

namespace {

QUrl moduleFile(const char* name)
{
    return test::qmlFile("Sorv.Look", "look", name);
}

struct LookQml : ::testing::Test {
    static void SetUpTestSuite() { registerTestQmlLook(); }
    // Calling the register function again is how the shared test objects are reached; calm is put
    // back so that no test starts with a vibe left by another.
    void TearDown() override { registerTestQmlLook().tweaks.setVibe(SorvVibe::calm); }
};

TEST_F(LookQml, EveryFileLoads)
{
    QQmlEngine engine;
    for (const char* file : {"SorvSectionHeader.qml", "QXToolButtonStyle.qml", "QXWorkBar.qml"}) {
        SCOPED_TRACE(file);
        QQmlComponent component(&engine, moduleFile(file));
        // create() returns null when the file fails to load, with the reason left in errorString.
        // The object is owned here and destroyed before its component and engine.
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
    }
}

} // namespace
