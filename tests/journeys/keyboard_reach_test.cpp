// J: the app by keyboard alone. An update's release notes close on Escape, as help's KEYS says. On
// a sketch, Tab reaches every control of the top bar and of the transport, each ringed as the focus
// gets there, and Space or Return presses the one that has it. In the library, Tab reaches help and
// 録 as well as the tabs, but not an empty list; in help it goes round help's own controls, its
// close button ringed among them, and Return there or Escape hands the keys back to help.
#include "app/sorv_app.h"
#include "journeys/keyboard_steps.h"
#include "journeys/support/journey_app.h"
#include "onboarding/qx_whats_new_store.h"
#include "platform/base/settings.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "support/qml_items.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>

using namespace sorv;
using namespace sorv::test;

namespace {

// Every control in `wanted` is reached by Tab, and those in `ringed` show their focus ring while
// they have it.
void expectReached(JourneyApp& app, const QStringList& wanted, const QStringList& ringed)
{
    const QStringList reached = tabWalk(app);
    for (const QString& control : wanted) {
        SCOPED_TRACE(control.toStdString());
        EXPECT_TRUE(reached.contains(control)) << "Tab reached only " << reached.join(", ").toStdString();
        if (!ringed.contains(control) || !tabTo(app, control))
            continue;
        EXPECT_TRUE(app.waitFor([&] { return ringShownOn(app.item(control)); })) << "no focus ring";
    }
}

} // namespace

TEST(Journey, KeyboardReach)
{
    // Updated from 1.2.0: the release notes of this version wait for the user.
    QGuiApplication::setOrganizationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationName(QStringLiteral("Sorv"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    {
        const auto settings = Settings::user();
        settings->setValue(QXWhatsNewStore::kKey, QStringLiteral("1.2.0"));
        settings->sync();
    }
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    QQuickItem* notes = app.waitForItem("whatsNewTitle");
    ASSERT_TRUE(notes) << "the release notes never showed";
    ASSERT_TRUE(app.waitFor([&] { return popupOpened(notes); }));
    app.key(Qt::Key_Escape);
    EXPECT_TRUE(app.waitFor([&] { return !app.root().whatsNew().hasPending(); })) << "Escape left the release notes up";
    EXPECT_TRUE(app.waitFor([&] { return !app.item("whatsNewTitle"); }));

    // A first launch opens a new sketch: every control of its top bar and transport is reached.
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() != nullptr; }));
    ASSERT_TRUE(app.waitForItem("clusterRecord"));
    QStringList controls{"topBar.library", "titleField", "topBar.audioSettings", "topBar.sessionSettings",
                         "topBar.share", "clusterPlay", "spatialPad", "clusterRecord"};
    if (app.item("topBar.newSketch"))
        controls << "topBar.newSketch";
    ASSERT_NO_FATAL_FAILURE(expectReached(app, controls, controls));
    EXPECT_TRUE(tabTo(app, "topBar.audioSettings") && app.screenshot(QStringLiteral("keyboard-reach-recording")));

    // Space presses the focused button (not the screen's play key); Escape closes its sheet.
    ASSERT_TRUE(tabTo(app, "topBar.audioSettings"));
    app.key(Qt::Key_Space);
    EXPECT_TRUE(app.waitForItem("sheetFrame")) << "Space did not open the audio settings";
    app.key(Qt::Key_Escape);
    EXPECT_TRUE(app.waitFor([&] { return !app.item("sheetFrame"); }));

    // Return on the library button goes to the library.
    ASSERT_TRUE(tabTo(app, "topBar.library"));
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }))
        << "Return on the library button stayed on the sketch";
    ASSERT_TRUE(app.waitForItem("tabs"));

    // The library's help and 録 are reached too; the list, empty, is no stop (it would show
    // nothing). (With rows its ring is its current row's: library_keys walks it.)
    ASSERT_EQ(app.root().library().count(), 0);
    ASSERT_NO_FATAL_FAILURE(
        expectReached(app, {"helpButton", "newRecordingButton", "tabs"}, {"helpButton", "newRecordingButton", "tabs"}));
    const QStringList walked = tabWalk(app);
    EXPECT_FALSE(walked.contains("sketchList")) << "Tab stopped on the empty list: " << walked.join(", ").toStdString();
    EXPECT_TRUE(tabTo(app, "helpButton") && app.screenshot(QStringLiteral("keyboard-reach-library")));

    // Return on help opens it; Tab goes round its own controls alone, its close button among them
    // and ringed; Escape closes it and the keys are back on help, ringed.
    ASSERT_TRUE(tabTo(app, "helpButton"));
    app.key(Qt::Key_Return);
    EXPECT_TRUE(app.waitFor([&] { return app.root().library().showHelp(); })) << "Return on help opened nothing";
    QQuickItem* help = app.waitForItem("helpSheet");
    ASSERT_TRUE(help);
    const QStringList inHelp = tabWalk(app);
    EXPECT_TRUE(inHelp.contains("sheetCloseButton")) << "Tab reached only " << inHelp.join(", ").toStdString();
    for (const QString& control : inHelp)
        EXPECT_TRUE(findItem(help, control)) << "Tab left the help sheet for " << control.toStdString();
    ASSERT_TRUE(tabTo(app, "sheetCloseButton"));
    EXPECT_TRUE(app.waitFor([&] { return ringShownOn(app.item("sheetCloseButton")); })) << "✕ shows no ring";
    EXPECT_TRUE(app.screenshot(QStringLiteral("keyboard-reach-help-close")));
    app.key(Qt::Key_Escape);
    EXPECT_TRUE(app.waitFor([&] { return !app.root().library().showHelp(); }));
    EXPECT_TRUE(app.waitFor([&] { return focusedControl(app) == "helpButton" && ringShownOn(app.item("helpButton")); }))
        << "the keys came back to \"" << focusedControl(app).toStdString() << "\", not to help with its ring";

    // Return on ✕ closes it as well.
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.root().library().showHelp(); }));
    ASSERT_TRUE(tabTo(app, "sheetCloseButton"));
    app.key(Qt::Key_Return);
    EXPECT_TRUE(app.waitFor([&] { return !app.root().library().showHelp(); })) << "Return on ✕ left help up";
    app.quit();
}
