// J: a file imported by keys alone in the real app. From a first launch's sketch, Tab and Return
// reach the library; the tabs take the arrows to FOLDERS; Tab and Return on IMPORT FILE open the
// picker at home, with its list holding the keys; Down rings a folder, Return goes into it, Ctrl+A
// picks its files and Return imports them. As the picker closes the keys are back on IMPORT FILE,
// ringed, and the arrows on the tabs bring back the list of sketches with the new rows.
#include "app/sorv_app.h"
#include "journeys/keyboard_steps.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>

using namespace sorv;
using namespace sorv::test;

namespace {

// The picker's ringed row (the current one, once the keys moved it): nullptr when none is ringed.
QQuickItem* ringedPickerRow(JourneyApp& app)
{
    QQuickItem* ring = app.item(QStringLiteral("filePickerRowRing"));
    return ring ? ring->parentItem() : nullptr;
}

QString fileNameOf(QQuickItem* row)
{
    return row ? row->property("fileName").toString() : QString();
}

} // namespace

TEST(Journey, LibraryImportByKeys)
{
    const QString music = QDir::homePath() + QStringLiteral("/Music");
    ASSERT_TRUE(QDir().mkpath(music));
    ASSERT_EQ(makeToneFiles(music, QStringLiteral("riff"), {"wav", "flac"}).size(), 2) << "ffmpeg made no tone files";
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    LibraryController& library = app.root().library();

    // A first launch opens a new sketch; Tab and Return on the library button leave it.
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() != nullptr; }));
    ASSERT_TRUE(app.waitForItem("topBar.library"));
    ASSERT_TRUE(tabTo(app, "topBar.library")) << "Tab never reached the library button";
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }))
        << "Return on the library button stayed on the sketch";
    ASSERT_TRUE(app.waitForItem("tabs"));

    // The tabs take the arrows: Right twice shows FOLDERS.
    ASSERT_TRUE(tabTo(app, "tabs")) << "Tab never reached the tabs";
    app.key(Qt::Key_Right);
    app.key(Qt::Key_Right);
    ASSERT_EQ(library.tab(), LibraryController::foldersTab) << "the arrows on the tabs did not reach FOLDERS";
    ASSERT_TRUE(app.waitForItem("importFileButton"));

    // Tab to IMPORT FILE (ringed), Return: the picker at home, its list holding the keys.
    ASSERT_TRUE(tabTo(app, "importFileButton")) << "Tab never reached IMPORT FILE";
    EXPECT_TRUE(app.waitFor([&] { return ringShownOn(app.item("importFileButton")); })) << "IMPORT FILE shows no ring";
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return library.showFileImporter() && focusedControl(app) == "filePickerList"; }))
        << "Return on IMPORT FILE opened no picker with the keys; they are on \"" << focusedControl(app).toStdString()
        << "\"";
    QQuickItem* place = app.waitForItem("filePickerFolder");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->property("text").toString(), QDir::homePath()) << "the picker did not start at home";

    // Down along home's rows to Music/, ringed; Return goes into it.
    ASSERT_TRUE(app.waitForItem("filePickerRow0"));
    for (int i = 0; i < 20 && fileNameOf(ringedPickerRow(app)) != "Music"; ++i)
        app.key(Qt::Key_Down);
    ASSERT_EQ(fileNameOf(ringedPickerRow(app)), "Music") << "Down never ringed the Music folder";
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] {
        return place->property("text").toString() == music && fileNameOf(app.item("filePickerRow1")) == "riff-wav.wav";
    })) << "Return did not go into the folder";

    // Ctrl+A picks both files; Return imports them.
    app.key(Qt::Key_A, Qt::ControlModifier);
    QQuickItem* importButton = app.item("filePickerImport");
    ASSERT_TRUE(importButton);
    EXPECT_EQ(importButton->property("label").toString(), "Import 2");
    const std::size_t before = app.root().store().recordings().size();
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor(
        [&] { return !library.importer()->running() && app.root().store().recordings().size() == before + 2; }))
        << "the files did not come in: " << app.log().toStdString();
    for (const char* name : {"riff-wav", "riff-flac"})
        EXPECT_FALSE(sketchNamed(app, name).isNull()) << name << " is not in the library";

    // The keys are back on IMPORT FILE, ringed.
    EXPECT_FALSE(library.showFileImporter());
    EXPECT_TRUE(app.waitFor([&] { return focusedControl(app) == "importFileButton"; }))
        << "the keys came back to \"" << focusedControl(app).toStdString() << "\", not to IMPORT FILE";
    EXPECT_TRUE(app.waitFor([&] { return ringShownOn(app.item("importFileButton")); }))
        << "the keys came back without their ring";
    EXPECT_TRUE(app.screenshot(QStringLiteral("library-import-keys")));

    // Back to the tabs and Left twice: the sketches, with the new rows.
    ASSERT_TRUE(tabTo(app, "tabs"));
    app.key(Qt::Key_Left);
    app.key(Qt::Key_Left);
    EXPECT_EQ(library.tab(), LibraryController::collectionsTab);
    for (const char* name : {"riff-wav", "riff-flac"})
        EXPECT_TRUE(app.waitFor([&] { return rowOf(app, sketchNamed(app, name)) != nullptr; }))
            << name << " shows no row";
    app.quit();
}
