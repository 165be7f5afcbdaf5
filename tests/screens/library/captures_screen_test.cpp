// The FOLDERS tab's captures and the status strip on an offscreen window, through synthetic
// input: a capture written while the screen shows appears without a rescan, a click imports it
// (rows dimmed, "IMPORTING…", the strip's label and bar), the new sketch opens, the right-click
// menu discards the other; the views rendered to build/screenshots/library-captures*.png.

#include "library_view.h"
#include "menu_keys.h"

#include "../../store/audio_fixtures.h"
#include "screens/library/capture_list.h"
#include "screens/library/folders_tab.h"
#include "screens/library/import_pipeline.h"
#include "store/sketches/capture_inbox.h"
#include "support/patience.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

struct CapturesScreen : LibraryViewTest {
    QString folder = *CaptureInbox::folderPath();

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }

    void show(LibraryController& library)
    {
        ASSERT_NO_FATAL_FAILURE(showScreen(library, {560, 520}));
        library.setTab(LibraryController::foldersTab);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QQuickItem* tab = item("foldersTab");
                return tab && tab->isVisible();
            },
            kPatienceMs))
            << "the FOLDERS tab never showed";
    }
    QString statusOf(QQuickItem* row)
    {
        const QQuickItem* status = findVisibleItem(row, "captureStatus");
        return status ? status->property("text").toString() : QString();
    }
    // The kit's focus ring on `control` shows.
    static bool ringShown(QQuickItem* control)
    {
        const QQuickItem* ring = control ? findItem(control, QStringLiteral("focusRing")) : nullptr;
        return ring && ring->isVisible();
    }
};

} // namespace

TEST_F(CapturesScreen, FilesLoadWithoutWarnings)
{
    LibraryController& library = rig.open();
    qml.setCurrent(library);
    QQmlEngine engine;
    for (const char* name : {"LibraryCapturesSection.qml", "LibraryStatusStrip.qml", "LibraryFileImporter.qml"}) {
        SCOPED_TRACE(name);
        const QmlCreation created = createQml(engine, qml.file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(CapturesScreen, ACaptureAppearsImportsOpensAndTheOtherIsDiscarded)
{
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.11.12.345.caf", 83.6));
    LibraryController& library = rig.open();
    ASSERT_NO_FATAL_FAILURE(show(library));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("capture_0") != nullptr; }, kPatienceMs));
    EXPECT_FALSE(item("capture_1"));

    // The plug-in hands over another one while the screen shows: no focus change, no rescan.
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.20.00.000.caf", 4.0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            rig.clock.advance(CaptureList::kSettleSeconds);
            return item("capture_1") != nullptr;
        }, kPatienceMs));
    QQuickItem* newest = item("capture_0");
    QQuickItem* older = item("capture_1");
    EXPECT_EQ(statusOf(newest), "IMPORT");
    ASSERT_NO_FATAL_FAILURE(shoot("library-captures.png"));

    {
        // Hold the store's file work so the importing state can be looked at. The held tasks
        // share the semaphore: they may still be waking when a failed check leaves the block.
        const auto hold = std::make_shared<QSemaphore>();
        const int threads = rig.store->filePool().maxThreadCount();
        for (int i = 0; i < threads; ++i)
            rig.store->filePool().start([hold] { hold->acquire(); });
        const auto releaseHold = qScopeGuard([&] { hold->release(threads); });
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(older));
        ASSERT_TRUE(library.importer()->running());
        const QString job = "IMPORTING · Capture 2025-01-02 10.11.12.345";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QQuickItem* label = item("importJobLabel");
                return label && label->property("text").toString() == job && statusOf(older) == "IMPORTING…" &&
                    older->opacity() == 1.0 && newest->opacity() == 0.4;
            },
            kPatienceMs));
        EXPECT_TRUE(item("importBar"));
        // Every row ignores clicks while a job runs.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(newest));
        EXPECT_EQ(library.importer()->jobKey(), folder + "/Capture 2025-01-02 10.11.12.345.caf");
        ASSERT_NO_FATAL_FAILURE(shoot("library-captures-importing.png"));
    }

    // Nothing covers the list: the new sketch opens; the rescan leaves the other capture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.importer()->running(); }, 30000));
    ASSERT_FALSE(library.selected().isNull());
    EXPECT_EQ(rig.store->find(library.selected())->name, "capture 2025-01-02 10.11.12.345");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            rig.clock.advance(CaptureList::kSettleSeconds);
            return library.captures()->count() == 1;
        }, kPatienceMs));
    library.closeRecording();
    QQuickItem* left = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (left = item("capture_0")) != nullptr && left->isVisible(); }, kPatienceMs));

    // The row's menu: a right click, then "Discard".
    QTest::mouseClick(view.get(), Qt::RightButton, {}, centreOf(left));
    QQuickItem* discard = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (discard = item("discardCapture")) != nullptr && popupOpened(discard); }, kPatienceMs));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(discard));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.captures()->count() == 0; }, kPatienceMs));
    EXPECT_TRUE(QDir(folder).entryList({"*.caf"}).isEmpty());
    EXPECT_FALSE(item("capture_0"));
}

TEST_F(CapturesScreen, ImportFilePicksThroughTheFileDialogAndImports)
{
    TempDir picked;
    ASSERT_TRUE(writeSound(picked.file("riff.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100,
                           [](long long f, int) { return 0.3f * float(std::sin(2 * M_PI * 330.0 * f / 44100.0)); }));
    LibraryController& library = rig.open();
    ASSERT_NO_FATAL_FAILURE(show(library));
    QObject* importer = view->rootObject()->findChild<QObject*>("fileImporter");
    ASSERT_TRUE(importer);
    importer->setProperty("currentFolder", QUrl::fromLocalFile(picked.path()));

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item("importFileButton")));
    EXPECT_TRUE(library.showFileImporter());
    EXPECT_TRUE(library.isBusy());
    QQuickItem* file = nullptr;
    EXPECT_TRUE(importer->property("visible").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return (file = item("filePickerRow0")) != nullptr; }, kPatienceMs));
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, centreOf(file));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.showFileImporter(); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.importer()->running() && library.count() == 2; }, 30000));
    EXPECT_EQ(library.statusError(), QString());
    // A picked file is never opened: its notice says what came in.
    EXPECT_TRUE(library.selected().isNull());
    EXPECT_EQ(library.notices()->label(), "riff");
    EXPECT_EQ(library.notices()->kicker(), "IMPORTED");
}

TEST_F(CapturesScreen, ImportFilePicksSeveralFilesAtOnceStartingAtHome)
{
    TempDir picked;
    const auto tone = [](long long f, int) { return 0.3f * float(std::sin(2 * M_PI * 330.0 * f / 44100.0)); };
    for (const char* name : {"a.wav", "b.flac", "c.wav"})
        ASSERT_TRUE(writeSound(picked.file(name),
                               QString(name).endsWith("flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                                              : SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                               1, 44100, 22050, tone));
    LibraryController& library = rig.open();
    ASSERT_NO_FATAL_FAILURE(show(library));
    QObject* importer = view->rootObject()->findChild<QObject*>("fileImporter");
    ASSERT_TRUE(importer);
    EXPECT_EQ(importer->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
    importer->setProperty("currentFolder", QUrl::fromLocalFile(picked.path()));

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item("importFileButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("filePickerRow2") != nullptr; }, kPatienceMs));
    // a, then c with Ctrl, then b with Ctrl: three files, imported in the list's order.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item("filePickerRow0")));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(item("filePickerRow2")));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(item("filePickerRow1")));
    EXPECT_EQ(importer->property("selectedFiles").toList().size(), 3);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item("filePickerImport")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.showFileImporter(); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.importer()->running() && library.count() == 4; }, 30000));
    EXPECT_EQ(library.statusError(), QString());
}

// Linux file names are bytes: a file whose name isn't UTF-8 is listed (U+FFFD for the byte that
// doesn't decode), and importing it reads the real file, under the name as shown.
TEST_F(CapturesScreen, ImportFileListsAndImportsANameThatIsNotUtf8)
{
    TempDir picked;
    const QByteArray latin1 = QFile::encodeName(picked.path()) + "/caf\xe9.wav";
    const QString shown = picked.path() + QStringLiteral("/caf\uFFFD.wav");
    ASSERT_FALSE(QFile::exists(shown));
    const auto tone = [](long long f, int) { return 0.3f * float(std::sin(2 * M_PI * 330.0 * f / 44100.0)); };
    ASSERT_TRUE(writeSound(picked.file("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 22050, tone));
    ASSERT_EQ(::rename(QFile::encodeName(picked.file("tone.wav")).constData(), latin1.constData()), 0);
    LibraryController& library = rig.open();
    ASSERT_NO_FATAL_FAILURE(show(library));
    const int before = library.count();
    QObject* importer = view->rootObject()->findChild<QObject*>("fileImporter");
    ASSERT_TRUE(importer);
    importer->setProperty("currentFolder", QUrl::fromLocalFile(picked.path()));

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item("importFileButton")));
    QQuickItem* file = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (file = item("filePickerRow0")) != nullptr; }, kPatienceMs));
    EXPECT_EQ(file->property("fileName").toString(), QStringLiteral("caf\uFFFD.wav"));
    ASSERT_NO_FATAL_FAILURE(shoot("library-import-undecodable-name.png"));
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, centreOf(file));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.showFileImporter(); }, kPatienceMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !library.importer()->running() && library.count() == before + 1; }, 30000));
    EXPECT_EQ(library.statusError(), QString());
    EXPECT_EQ(library.notices()->label(), QStringLiteral("caf\uFFFD"));
    EXPECT_EQ(::access(latin1.constData(), F_OK), 0) << "the picked file is gone";
}

// The importer by keyboard alone, from the library's tabs and back: Tab reaches IMPORT FILE and
// Return opens the picker; Ctrl+A picks the files and never a folder; the arrows move along the
// rows (the current one ringed), Return goes into a folder and imports a picked file; as the
// picker closes, the keys go back to where they were, so the tabs take the arrows again.
TEST_F(CapturesScreen, ThePickerByKeyboardAlone)
{
    TempDir picked;
    const auto tone = [](long long f, int) { return 0.3f * float(std::sin(2 * M_PI * 330.0 * f / 44100.0)); };
    ASSERT_TRUE(QDir().mkpath(picked.file("Loops")));
    for (const QString& name : {picked.file("a.wav"), picked.file("Loops/b.wav")})
        ASSERT_TRUE(writeSound(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 22050, tone));
    LibraryController& library = rig.open();
    ASSERT_NO_FATAL_FAILURE(show(library));
    const int before = library.count();
    QObject* importer = view->rootObject()->findChild<QObject*>("fileImporter");
    ASSERT_TRUE(importer);
    importer->setProperty("currentFolder", QUrl::fromLocalFile(picked.path()));
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view.get(), k, modifiers);
    };
    const auto focused = [&](const char* name) {
        const QQuickItem* at = view->activeFocusItem();
        return at && at->objectName() == QLatin1String(name);
    };
    const auto pickerShows = [&](bool shows) {
        return QTest::qWaitFor(
            [&] { return importer->property("opened").toBool() == shows && library.showFileImporter() == shows; },
            kPatienceMs);
    };
    const auto ringed = [&](const char* row) {
        QQuickItem* ring = findItem(item(row), QStringLiteral("filePickerRowRing"));
        return ring && ring->isVisible();
    };
    const auto importLabel = [&] { return item("filePickerImport")->property("label").toString(); };
    QQuickItem* tabs = item("tabs");
    ASSERT_TRUE(tabs);
    // A click on FOLDERS gives the tabs the keys.
    const QPoint folders = tabs->mapToScene(QPointF(tabs->width() * 5 / 6, tabs->height() / 2)).toPoint();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, folders);
    ASSERT_TRUE(tabs->hasActiveFocus());

    for (int i = 0; i < 10 && !focused("importFileButton"); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focused("importFileButton")) << "Tab never reached IMPORT FILE";
    key(Qt::Key_Return);
    ASSERT_TRUE(pickerShows(true)) << "Return on IMPORT FILE opened no picker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("filePickerRow1") != nullptr; }, kPatienceMs));

    // Loops/ then a.wav: Ctrl+A picks the one file, and the button counts only that.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(importer->property("selectedFiles").toList().size(), 1);
    EXPECT_EQ(importLabel(), "Import");

    // Home rings the folder and picks nothing; Return goes into it; Down picks its file.
    key(Qt::Key_Home);
    EXPECT_TRUE(importer->property("selectedFiles").toList().isEmpty());
    EXPECT_TRUE(ringed("filePickerRow0")) << "the current row shows no ring";
    EXPECT_FALSE(ringed("filePickerRow1"));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QQuickItem* row = item("filePickerRow0");
            return row && row->property("fileName").toString() == "b.wav" && !item("filePickerRow1");
        },
        kPatienceMs))
        << "Return did not go into the folder";
    key(Qt::Key_Down);
    EXPECT_EQ(importer->property("selectedFiles").toList(),
              QVariantList{QUrl::fromLocalFile(picked.file("Loops/b.wav"))});
    ASSERT_NO_FATAL_FAILURE(shoot("library-import-keys.png"));

    // Return imports it; the keys go back to IMPORT FILE.
    key(Qt::Key_Return);
    ASSERT_TRUE(pickerShows(false));
    EXPECT_TRUE(focused("importFileButton")) << "the keys did not come back to IMPORT FILE";
    EXPECT_TRUE(ringShown(item("importFileButton"))) << "the keys came back without their ring";
    ASSERT_NO_FATAL_FAILURE(shoot("library-import-keys-back.png"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !library.importer()->running() && library.count() == before + 1; }, kPatienceMs));

    // Opened by the mouse from the tabs and closed with Escape: the tabs take the arrows again.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, folders);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item("importFileButton")));
    ASSERT_TRUE(pickerShows(true));
    key(Qt::Key_Escape);
    ASSERT_TRUE(pickerShows(false));
    EXPECT_EQ(library.count(), before + 1) << "closing imported something";
    EXPECT_FALSE(ringShown(tabs)) << "a ring where the mouse had put the keys";
    key(Qt::Key_Left);
    EXPECT_EQ(library.tab(), LibraryController::pellimarTab) << "the tabs no longer take the keys";
}

// The FOLDERS tab by keyboard alone: Tab reaches the captures, the unlink button and the files in
// the order they show, each ringed and brought into sight; Up, Down, Home and End move along the
// captures and files alone and stop at the ends; Delete discards a capture and leaves the keys on
// the next row; Return imports a file; Return on the unlink button unlinks the folder and leaves
// the keys on ADD FOLDER.
TEST_F(CapturesScreen, TheFoldersTabByKeyboardAlone)
{
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.11.12.345.caf", 2.0));
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.20.00.000.caf", 2.0));
    TempDir linked;
    for (const char* name : {"a.wav", "b.wav"})
        ASSERT_TRUE(writeToneWav(linked.file(name)));
    LibraryController& library = rig.open();
    library.linkedFolders()->link(QUrl::fromLocalFile(linked.path()));
    ASSERT_NO_FATAL_FAILURE(show(library));
    // Short enough that the rows don't all fit.
    view->resize(560, 400);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return item("capture_1") && item("fileRow_b.wav") && view->height() == 400; }, kPatienceMs));
    const int before = library.count();
    QQuickItem* tab = item("foldersTab");
    const auto key = [&](Qt::Key k) { QTest::keyClick(view.get(), k); };
    const auto focused = [&](const char* name) {
        const QQuickItem* at = view->activeFocusItem();
        return at && at->objectName() == QLatin1String(name);
    };
    const auto inSight = [&](QQuickItem* at) {
        const QRectF box = at->mapRectToItem(tab, QRectF(0, 0, at->width(), at->height()));
        return box.top() >= 0 && box.bottom() <= tab->height();
    };
    item("importFileButton")->forceActiveFocus(Qt::TabFocusReason);

    const struct {
        Qt::Key key;
        const char* lands;
    } steps[] = {
        {Qt::Key_Tab, "addFolderButton"},
        {Qt::Key_Tab, "capture_0"},
        {Qt::Key_Tab, "capture_1"},
        {Qt::Key_Tab, "unlinkButton"},
        {Qt::Key_Tab, "fileRow_a.wav"},
        {Qt::Key_Tab, "fileRow_b.wav"},
        {Qt::Key_Up, "fileRow_a.wav"},
        {Qt::Key_Up, "capture_1"}, // the arrows pass the unlink button by
        {Qt::Key_Home, "capture_0"},
        {Qt::Key_Up, "capture_0"},
        {Qt::Key_End, "fileRow_b.wav"},
        {Qt::Key_Down, "fileRow_b.wav"},
        {Qt::Key_Backtab, "fileRow_a.wav"},
        {Qt::Key_Home, "capture_0"},
        {Qt::Key_Down, "capture_1"},
        {Qt::Key_Down, "fileRow_a.wav"},
    };
    for (const auto& step : steps) {
        key(step.key);
        ASSERT_TRUE(focused(step.lands)) << "key " << step.key << " did not reach " << step.lands;
        QQuickItem* at = view->activeFocusItem();
        EXPECT_TRUE(ringShown(at)) << step.lands << " shows no ring";
        EXPECT_TRUE(QTest::qWaitFor([&] { return inSight(at); }, kPatienceMs)) << step.lands << " is out of sight";
    }
    ASSERT_NO_FATAL_FAILURE(shoot("library-folders-keys.png"));

    // Delete on a capture discards it; the keys go on to the next capture.
    key(Qt::Key_Home);
    QQuickItem* older = item("capture_1");
    const QString olderName = older->property("name").toString();
    key(Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.captures()->count() == 1 && !item("capture_1"); }, kPatienceMs))
        << "Delete discarded no capture";
    EXPECT_EQ(view->activeFocusItem(), older) << "the keys did not stay on the captures";
    EXPECT_EQ(older->property("name").toString(), olderName) << "the wrong capture went";
    EXPECT_TRUE(ringShown(older));

    // Return on a file imports it.
    key(Qt::Key_Down);
    ASSERT_TRUE(focused("fileRow_a.wav"));
    key(Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !library.importer()->running() && library.count() == before + 1; }, kPatienceMs))
        << "Return imported nothing";

    // Return on the unlink button unlinks the folder.
    item("unlinkButton")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("fileRow_a.wav"); }, kPatienceMs)) << "Return unlinked nothing";
    EXPECT_TRUE(library.folders()->folders().empty());
    EXPECT_TRUE(focused("addFolderButton")) << "the keys went with the folder";

    // Return on ADD FOLDER opens the folder picker; as it closes, the keys come back, ringed.
    const QObject* picker = view->rootObject()->findChild<QObject*>("folderPicker");
    ASSERT_TRUE(picker);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("visible").toBool(); }, kPatienceMs))
        << "Return on ADD FOLDER opened no picker";
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("visible").toBool(); }, kPatienceMs))
        << "Escape left the folder picker open";
    EXPECT_FALSE(library.showFolderPicker());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused("addFolderButton"); }, kPatienceMs))
        << "the keys did not come back to ADD FOLDER";
    EXPECT_TRUE(ringShown(item("addFolderButton"))) << "the keys came back without their ring";
}

// A capture's menu by keys, as a right click opens it: the Menu key or Shift+F10 on the capture
// that has them. Escape closes it and the keys are back on that capture, ringed; Discard chosen by
// the keys discards it and leaves them, ringed, on the capture in its place.
TEST_F(CapturesScreen, ACapturesMenuByKeys)
{
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.11.12.345.caf", 2.0));
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.20.00.000.caf", 2.0));
    LibraryController& library = rig.open();
    ASSERT_NO_FATAL_FAILURE(show(library));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("capture_1") != nullptr; }, kPatienceMs));
    const auto menuShows = [&](bool shows) {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* discard = item("discardCapture");
                return shows ? discard && popupOpened(discard) : !discard;
            },
            kPatienceMs);
    };
    item("addFolderButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Tab);
    QQuickItem* newest = item("capture_0");
    ASSERT_EQ(view->activeFocusItem(), newest);
    for (const MenuKey& way : kMenuKeys) {
        SCOPED_TRACE(way.way);
        QTest::keyClick(view.get(), way.key, way.modifiers);
        ASSERT_TRUE(menuShows(true)) << "no menu opened";
        QTest::keyClick(view.get(), Qt::Key_Escape);
        ASSERT_TRUE(menuShows(false)) << "Escape left the menu open";
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->activeFocusItem() == newest; }, kPatienceMs))
            << "the keys did not come back to the capture";
        EXPECT_TRUE(ringShown(newest)) << "the keys came back without their ring";
        EXPECT_EQ(library.captures()->count(), 2) << "closing the menu discarded something";
    }

    // Discard, chosen by the keys: the other capture takes the keys.
    const QString olderName = item("capture_1")->property("name").toString();
    QTest::keyClick(view.get(), Qt::Key_Menu);
    ASSERT_TRUE(menuShows(true));
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.captures()->count() == 1 && !item("capture_1"); }, kPatienceMs))
        << "Discard discarded nothing";
    QQuickItem* left = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (left = view->activeFocusItem()) && left->objectName() == "capture_0"; }, kPatienceMs))
        << "the keys went with the capture";
    ASSERT_TRUE(left);
    EXPECT_EQ(left->property("name").toString(), olderName) << "the wrong capture went";
    EXPECT_TRUE(ringShown(left));
}
