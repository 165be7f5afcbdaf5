/*
 * Drives the library screen as a user would, with clicks on items found by object name, and checks
 * the outcome against the app's store, open screen and event log. The steps that import and open
 * compare with a count taken before they act, so what earlier steps left behind can't satisfy a
 * wait. Importing and opening expect the library to be showing already, which goToLibrary sees to.
 * The void steps stop at a fatal gtest failure, but that only leaves the step itself, so callers
 * wrap them in ASSERT_NO_FATAL_FAILURE; the sending steps return a value and report through
 * ADD_FAILURE and a null result instead.
 */
#include "journeys/library_steps.h"

#include "journeys/share_sheet_steps.h"

#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/library/import_picker_place.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>

namespace sorv::test {

// All or nothing: one failed file empties the whole result, so callers can check just the size.
// Files made before the failure stay in the folder.
QStringList makeToneFiles(const QString& folder, const QString& base, const QStringList& suffixes)
{
    QStringList made;
    for (const QString& suffix : suffixes) {
        // Base "riff" with suffix "wav" gives "riff-wav.wav"; ffmpeg picks the format from that
        // ending.
        const QString path = QStringLiteral("%1/%2-%3.%3").arg(folder, base, suffix);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=3").arg(ToneRig::kToneHz), "-af",
                      "volume=4", "-ac", "2", path});
        // Also covers an ffmpeg that could not be started, as waitForFinished then returns false.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return {};
        made.append(path);
    }
    return made;
}

void goToLibrary(JourneyApp& app)
{
    // The button is clicked only with a sketch open; when the library already shows, the waits
    // below pass at once.
    if (app.root().recordingScreens().current()) {
        ASSERT_TRUE(app.click("topBar.library"));
    }
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }));
    ASSERT_TRUE(app.waitForItem("tabs"));
}

void showTab(JourneyApp& app, int tab)
{
    QQuickItem* tabs = app.waitForItem("tabs");
    ASSERT_TRUE(tabs);
    // Clicks the middle of one of three equal tabs: on a bar 600 wide, tabs 0, 1 and 2 are hit at
    // x = 100, 300 and 500.
    QTest::mouseClick(app.window(), Qt::LeftButton, {},
                      tabs->mapToScene(QPointF(tabs->width() * (2 * tab + 1) / 6, tabs->height() / 2)).toPoint());
}

void importThroughThePicker(JourneyApp& app, const QString& folder, int files, const std::function<void()>& whileShown)
{
    const std::size_t before = app.root().store().recordings().size();
    ASSERT_NO_FATAL_FAILURE(showTab(app, 2));
    QQuickItem* tabs = app.item("tabs");
    ASSERT_TRUE(app.click("importFileButton"));
    // The picker is a popup of the library screen: found from one of the screen's items.
    QObject* picker = nullptr;
    // Climbs from the tabs through their parents, searching the children of each, until one of
    // them has the picker among its descendants.
    for (QQuickItem* item = tabs; item && !picker; item = item->parentItem())
        picker = item->findChild<QObject*>("fileImporter");
    ASSERT_TRUE(picker);
    ASSERT_TRUE(app.waitFor([&] { return picker->property("visible").toBool(); })) << "IMPORT FILE showed no picker";
    // It starts where the last import came from (home at first); the user goes to the folder of
    // the files.
    EXPECT_EQ(picker->property("currentFolder").toUrl(), app.root().library().importPlace()->start());
    picker->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    // The rows of that folder (not those of home still going).
    const QString inFolder = QUrl::fromLocalFile(folder).toString() + "/";
    // Waiting for the last row needed means the clicks below have their rows. The slash ending
    // inFolder keeps a sibling out: "/tmp/a/" does not match a file in "/tmp/ab".
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* last = app.item(QStringLiteral("filePickerRow%1").arg(files - 1));
        return last && last->property("fileUrl").toUrl().toString().startsWith(inFolder);
    })) << "the picker never showed the folder";
    if (whileShown)
        whileShown();
    for (int row = 0; row < files; ++row) {
        QQuickItem* item = app.item(QStringLiteral("filePickerRow%1").arg(row));
        ASSERT_TRUE(item);
        // A plain click selects the first row alone; Ctrl adds each later one to the selection.
        QTest::mouseClick(app.window(), Qt::LeftButton, row == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          centreOf(item));
    }
    EXPECT_EQ(picker->property("selectedFiles").toList().size(), files) << "Ctrl+click kept one file";
    ASSERT_TRUE(app.click("filePickerImport"));
    // Both conditions count: an importer that is not running may not have started yet, and the
    // last sketch may be stored while it still runs.
    ASSERT_TRUE(app.waitFor(
        [&] {
            return !app.root().library().importer()->running() &&
                app.root().store().recordings().size() >= before + std::size_t(files);
        },
        60000))
        << "the files did not all come in: " << app.log().toStdString();
    // The wait accepts more sketches than asked for; this catches extras. With 1 before and 2
    // files, exactly 3 must be stored.
    EXPECT_EQ(app.root().store().recordings().size(), before + std::size_t(files));
    // Back to the list of sketches.
    ASSERT_NO_FATAL_FAILURE(showTab(app, 0));
}

void launchWithAnImportedRiff(JourneyApp& app, const QString& folder, QUuid& id)
{
    ASSERT_EQ(makeToneFiles(folder, QStringLiteral("riff"), {"wav"}).size(), 1) << "ffmpeg made no tone file";
    ASSERT_TRUE(app.launch());
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    ASSERT_NO_FATAL_FAILURE(importThroughThePicker(app, folder, 1));
    // Set only after the import succeeded; an earlier fatal failure leaves the caller's id as it
    // was.
    id = sketchNamed(app, QStringLiteral("riff-wav"));
    ASSERT_FALSE(id.isNull()) << "riff-wav is not in the library";
}

QUuid sketchNamed(JourneyApp& app, const QString& name)
{
    // The match is exact, and with duplicate names the first in the store's order wins.
    for (const SorvRecording& r : app.root().store().recordings())
        if (r.name == name)
            return r.id;
    return {};
}

QQuickItem* rowOf(JourneyApp& app, const QUuid& id)
{
    const QString wanted = id.toString(QUuid::WithoutBraces);
    // Looks at row_0 to row_63 only. An index without an item is passed over rather than taken as
    // the end of the list.
    for (int i = 0; i < 64; ++i) {
        QQuickItem* row = app.item(QStringLiteral("row_%1").arg(i));
        if (row && row->property("sketchId").toString().compare(wanted, Qt::CaseInsensitive) == 0)
            return row;
    }
    return nullptr;
}

void openFromLibrary(JourneyApp& app, const QUuid& id)
{
    QQuickItem* row = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (row = rowOf(app, id)) != nullptr; })) << "no library row for the sketch";
    // Counted before the click, so a load logged earlier can't pass for this one: with 1 in the
    // log, the wait below is for the second.
    const int loads = app.eventCount("loadTape.done");
    app.clickAt(row);
    ASSERT_TRUE(app.waitFor([&] {
        const RecordingScreenController* open = app.root().recordingScreens().current();
        return open && open->sketchId() == id;
    })) << "the row did not open the sketch";
    ASSERT_TRUE(app.waitForEvent("loadTape.done", loads + 1)) << app.log().toStdString();
}

// The row's menu → its "Send to Vindle" item (nullptr, with a failure, when there is none).
QQuickItem* sendItemOf(JourneyApp& app, const QUuid& id)
{
    QQuickItem* row = nullptr;
    if (!app.waitFor([&] { return (row = rowOf(app, id)) != nullptr; })) {
        ADD_FAILURE() << "no row for the sketch";
        return nullptr;
    }
    clickCentre(app.window(), row, Qt::RightButton);
    QQuickItem* send = nullptr;
    // Clicked once the menu's opening transition is over.
    if (!app.waitFor([&] {
            return (send = findButton(app.window()->contentItem(), "Send to Vindle")) != nullptr && popupOpened(send);
        }))
        ADD_FAILURE() << "the row's menu has no Send to Vindle";
    return send;
}

// Send to Vindle → the share sheet over the copy (nullptr, with a failure, when none came).
QQuickItem* sendFromTheRow(JourneyApp& app, const QUuid& id)
{
    QQuickItem* send = sendItemOf(app, id);
    if (!send)
        return nullptr;
    EXPECT_TRUE(send->isEnabled()) << "Send to Vindle is disabled for a sketch with audio";
    app.clickAt(send);
    QQuickItem* sheet = nullptr;
    // A sheet counts only once it lists a file, so callers may take the front of sharedFiles
    // without checking.
    if (!app.waitFor([&] { return (sheet = app.item("shareSheet")) && !sharedFiles(sheet).isEmpty(); })) {
        ADD_FAILURE() << "Send to Vindle showed no share sheet; the status row says \""
                      << app.root().library().statusError().toStdString() << "\"";
        return nullptr;
    }
    return sheet;
}

// The same, then the sheet closed: the copy's path (empty when no sheet came).
QString sendAndClose(JourneyApp& app, const QUuid& id)
{
    QQuickItem* sheet = sendFromTheRow(app, id);
    if (!sheet)
        return {};
    // Read while the sheet is still up, since closing it takes the item away.
    const QString copy = sharedFiles(sheet).front().toLocalFile();
    EXPECT_TRUE(app.click("sheetCloseButton"));
    // Waits until the sheet has gone, so that a following send can't find this one and take its
    // file for the new copy.
    EXPECT_TRUE(app.waitFor([&] { return !app.item("shareSheet"); }));
    return copy;
}

} // namespace sorv::test
