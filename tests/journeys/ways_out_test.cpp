// J5: ways out of the app through the share sheet: OPEN WITH DEFAULT APP with an app registered
// for the file (it gets the file) and without one (the sheet says so); COPY PATH (the clipboard
// holds the path and the sheet says it was copied).
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/share_sheet_steps.h"
#include "journeys/support/journey_app.h"
#include "store/sketches/sorv_store.h"
#include "support/desktop_home.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

using namespace sorv;
using namespace sorv::test;

TEST(Journey, WaysOut)
{
    // xdg-open sees only the apps this test registers.
    ScopedTestDesktop desktop;
    TempDir files;
    JourneyApp app;
    QUuid id;
    ASSERT_NO_FATAL_FAILURE(launchWithAnImportedRiff(app, files.path(), id));
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    QQuickItem* sheet = openAudioShareSheet(app);
    ASSERT_TRUE(sheet);
    const QList<QUrl> shared = sharedFiles(sheet);
    ASSERT_EQ(shared.size(), 1);
    const QString path = shared.front().toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    // No app for the file: the sheet says so.
    ASSERT_TRUE(app.click("shareSheet.open"));
    ASSERT_TRUE(app.waitFor([&] { return !outcomeOf(sheet).isEmpty(); })) << "no word of the failure";
    EXPECT_EQ(outcomeOf(sheet), "No app opens " + QFileInfo(path).fileName());

    // An app registered for WAV files gets the file.
    const QString received = desktop.registerRecordingHandler(QStringLiteral("audio/x-wav"));
    ASSERT_TRUE(app.click("shareSheet.open"));
    ASSERT_TRUE(app.waitFor([&] { return QFileInfo::exists(received); })) << "the app never got the file";
    QFile got(received);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()).trimmed(), path);
    EXPECT_EQ(outcomeOf(sheet), "");

    // COPY PATH: the clipboard holds the path, and the sheet says it was copied.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(app.click("shareSheet.copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
    EXPECT_EQ(outcomeOf(sheet), "Path copied");
    EXPECT_TRUE(app.screenshot(QStringLiteral("ways-out")));
    app.quit();
}
