// J: a settings file that is a link to nothing: the app runs on defaults and leaves the link as
// it is, and says once, on the library's line, that no setting will be kept.
#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

TEST(Journey, DanglingSettingsLink)
{
    TempDir dir;
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Sorv");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/Sorv.ini");
    const QString target = dir.file("gone/Sorv.ini");
    QFile::remove(ini);
    ASSERT_TRUE(QFile::link(target, ini));

    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForEvent("settings.refused")) << app.log().toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() != nullptr; }));
    ASSERT_TRUE(app.click("topBar.library"));
    const QString said = QStringLiteral("SETTINGS WON'T BE KEPT · Sorv.ini is a link to %1, which isn't there").arg(target);
    ASSERT_TRUE(app.waitFor([&] { return app.root().library().statusError() == said; }))
        << app.root().library().statusError().toStdString();
    QQuickItem* line = app.waitForItem("statusRow");
    ASSERT_TRUE(line) << "nothing said on screen";
    ASSERT_TRUE(app.waitFor([&] { return line->property("text").toString() == said; }))
        << line->property("text").toString().toStdString();
    EXPECT_TRUE(app.screenshot(QStringLiteral("dangling-settings")));

    // Once: the line goes with a change of tab, and the library's next appearance does not
    // say it again.
    app.root().library().setTab(LibraryController::foldersTab);
    app.root().library().setTab(LibraryController::collectionsTab);
    app.root().library().appear();
    EXPECT_TRUE(app.root().library().statusError().isEmpty()) << app.root().library().statusError().toStdString();
    app.quit();
    EXPECT_TRUE(QFileInfo(ini).isSymLink()) << "the link was replaced";
    EXPECT_FALSE(QFileInfo::exists(target)) << "a file was made through the link";
    QFile::remove(ini);
}
