// The library's FOLDERS and PELLIMAR tabs end to end with synthetic input on an offscreen window:
// a real folder linked through the real folder dialog, a file imported from it (the importing
// and dimmed states held while the store's file pool is busy), the expired-access line, and the
// family tab fed by a second member of the family writing the shared registry. The views are
// rendered to build/screenshots/library-{folders,family}*.png.

#include "library_view.h"

#include "../../store/audio_fixtures.h"
#include "screens/library/folders_tab.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/qx_folder_bookmarks.h"
#include "support/overlay_items.h"
#include "support/patience.h"
#include "support/qml_module.h"

#include <QDir>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace sorv;
using namespace sorv::test;

namespace {

struct LibraryTabs : LibraryViewTest {
    TempDir group;
    PellimarShared family{group.path()};
    LibraryController* library = nullptr;

    void SetUp() override
    {
        rig.store = std::make_unique<SorvStore>(rig.docs.path() + "/Sorv", &family);
        library = &rig.open();
    }

    void show() { ASSERT_NO_FATAL_FAILURE(showScreen(*library, {560, 820})); }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(item);
        clickCentre(view.get(), item, button);
    }
    void clickTab(int index)
    {
        QQuickItem* tabs = item("tabs");
        ASSERT_TRUE(tabs);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          tabs->mapToScene(QPointF(tabs->width() * (index + 0.5) / 3, tabs->height() / 2)).toPoint());
        ASSERT_EQ(library->tab(), index);
    }
    QString status() { return item("statusRow") ? item("statusRow")->property("text").toString() : QString(); }
    // Shows the take-save tab's SAVED notice, and checks that it covers none of the visible
    // items named `name` (at least one).
    void expectSavedTabClearOf(const QString& name)
    {
        // Where every named item lies before the tab shows: the tab moves none of them. The rows a
        // list is still making and the layouts still due are done first, as the next frames would.
        QQmlIncubationController* incubation = view->engine()->incubationController();
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !incubation || incubation->incubatingObjectCount() == 0; }, kPatienceMs));
            QList<QQuickItem*> pending;
            collectItems(view->contentItem(), pending);
            for (QQuickItem* item : pending)
                item->ensurePolished();
        }
        const ItemPlaces before = placesOfNamedItems(view->contentItem());
        library->notices()->show(QUuid::createUuid(), "0:02", "SAVED");
        QQuickItem* tab = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tab = item("saveTab")) != nullptr; }, kPatienceMs));
        ASSERT_TRUE(nextFrame(*view)) << "no frame drawn with the tab"; // the tab finds its place first
        expectInPlace(before, tab);
        expectTabClearOf(tab, name);
    }
    // The tab covers none of the visible items named `name` (at least one).
    void expectTabClearOf(QQuickItem* tab, const QString& name) { expectClearOf(tab, view->contentItem(), name); }
    void shoot(const QString& name) { LibraryViewTest::shoot(name, 250); } // dimming animates for 0.15 s
};

} // namespace

TEST_F(LibraryTabs, ViewsLoadWithoutWarnings)
{
    qml.setCurrent(*library);
    QQmlEngine engine;
    for (const char* name : {"LibraryFoldersTab.qml", "LibraryFamilyTab.qml", "ContentUnavailable.qml"}) {
        SCOPED_TRACE(name);
        const QmlCreation created = createQml(engine, qml.file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(LibraryTabs, LinkAFolderThroughTheFolderDialogAndImportFromIt)
{
    // The picker opens in the home folder; a folder of samples waits there.
    const QString samples = QDir::homePath() + "/Samples";
    ASSERT_TRUE(QDir().mkpath(samples));
    ASSERT_TRUE(writeToneWav(samples + "/kick.wav"));
    ASSERT_TRUE(writeToneWav(samples + "/Pad.AIFF.wav"));
    ASSERT_TRUE(writeToneWav(samples + "/snare.wav"));
    ASSERT_TRUE(writeFile(samples + "/notes.txt", "x"));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(clickTab(2));

    // Nothing linked, no captures: the buttons and the explanation.
    QQuickItem* explanation = item("foldersExplanation");
    ASSERT_TRUE(explanation);
    EXPECT_TRUE(explanation->property("text").toString().contains("LV2 plug-in in other hosts (Ardour, Carla"));
    ASSERT_NO_FATAL_FAILURE(shoot("library-folders-empty.png"));

    // ADD FOLDER → the folder dialog → "Samples" → Open.
    ASSERT_NO_FATAL_FAILURE(click(item("addFolderButton")));
    EXPECT_TRUE(library->showFolderPicker());
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (entry = itemWith("fileName", "Samples")) != nullptr && popupOpened(entry); }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(click(entry));
    QQuickItem* openButton = itemWith("text", "Open");
    ASSERT_NO_FATAL_FAILURE(click(openButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->showFolderPicker(); }, kPatienceMs));
    ASSERT_EQ(library->folders()->folders().size(), 1);
    EXPECT_EQ(library->folders()->folders()[0].path, samples);

    // Its files, listed on the worker, by name; the explanation is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("fileRow_snare.wav") != nullptr; }, kPatienceMs));
    EXPECT_FALSE(item("foldersExplanation"));
    EXPECT_FALSE(item("fileRow_notes.txt"));
    QQuickItem* kickRow = item("fileRow_kick.wav");
    QQuickItem* padRow = item("fileRow_Pad.AIFF.wav");
    ASSERT_TRUE(kickRow && padRow);
    // "P" sorts before "k" by scalar value (once the rows are laid out: they come in before that).
    EXPECT_TRUE(QTest::qWaitFor([&] { return padRow->y() < kickRow->y(); }, kPatienceMs))
        << padRow->y() << " vs " << kickRow->y();
    ASSERT_NO_FATAL_FAILURE(shoot("library-folders.png"));

    // A tap on a row while the store's file pool is held: the importing and dimmed states.
    QThreadPool& pool = rig.store->filePool();
    pool.setMaxThreadCount(1);
    // The held task shares the semaphore: it may still be waking when a failed check ends the test.
    const auto hold = std::make_shared<QSemaphore>();
    pool.start([hold] { hold->acquire(); });
    auto releaseHold = qScopeGuard([hold] { hold->release(); });
    const int hapticsBefore = qml.haptics().softImpactCount();
    ASSERT_NO_FATAL_FAILURE(click(kickRow));
    ImportPipeline& importer = *library->importer();
    ASSERT_TRUE(importer.running());
    EXPECT_EQ(importer.jobKey(), samples + "/kick.wav");
    // The other rows and IMPORT FILE dim over 0.15 s.
    QQuickItem* importFile = item("importFileButton");
    ASSERT_TRUE(importFile);
    EXPECT_TRUE(QTest::qWaitFor([&] { return padRow->opacity() == 0.4 && importFile->opacity() == 0.4; }, kPatienceMs));
    EXPECT_DOUBLE_EQ(kickRow->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(item("addFolderButton")->opacity(), 1.0);
    ASSERT_NO_FATAL_FAILURE(shoot("library-folders-importing.png"));
    // Another row ignores the tap; ADD FOLDER still opens the picker.
    ASSERT_NO_FATAL_FAILURE(click(padRow));
    EXPECT_EQ(importer.jobKey(), samples + "/kick.wav");
    ASSERT_NO_FATAL_FAILURE(click(item("importFileButton")));
    EXPECT_FALSE(library->showFileImporter());
    ASSERT_NO_FATAL_FAILURE(click(item("addFolderButton")));
    EXPECT_TRUE(library->showFolderPicker());
    QQuickItem* cancel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (cancel = itemWith("text", "Cancel")) != nullptr && popupOpened(cancel); }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(click(cancel));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library->showFolderPicker(); }, kPatienceMs));

    releaseHold.dismiss();
    hold->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !importer.running(); }, kPatienceMs));
    EXPECT_EQ(rig.store->recordings().size(), 2u); // the first appearance's sketch and the import
    EXPECT_GT(qml.haptics().softImpactCount(), hapticsBefore);
    EXPECT_TRUE(QTest::qWaitFor([&] { return padRow->opacity() == 1.0; }, kPatienceMs)) << padRow->opacity();

    // The folder goes away: a tap reports it on the status line; the next listing says so too.
    ASSERT_TRUE(QDir().rename(samples, samples + "-moved"));
    ASSERT_NO_FATAL_FAILURE(click(item("fileRow_snare.wav")));
    EXPECT_FALSE(importer.running());
    EXPECT_EQ(status(), "Folder access expired — re-add the folder.");
    rig.clock.advance(FoldersTab::kRelistSeconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("noAudioFiles") != nullptr; }, kPatienceMs));
    EXPECT_FALSE(item("fileRow_snare.wav"));
    ASSERT_NO_FATAL_FAILURE(shoot("library-folders-expired.png"));
    // Changing tabs clears the line.
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    EXPECT_EQ(status(), "");
}

TEST_F(LibraryTabs, TheFamilyTabShowsWhatAnotherFamilyAppRegistered)
{
    // Another app of the family, on the same shared folder, publishes three takes and the app
    // one of its own.
    PellimarShared sibling(group.path());
    std::vector<SuiteEntry> entries;
    const struct {
        const char* title;
        const char* owner;
        std::vector<QString> apps;
        double seconds;
    } published[] = {{"Night bus", "vindle", {"sorv", "vindle"}, 2.5},
                     {"Hum at the sink", "strofe", {}, 1.5},
                     {"Count-in", "hobb", {"vindle"}, 1.0},
                     {"My own", "sorv", {}, 1.0}};
    int age = 0;
    for (const auto& p : published) {
        SuiteEntry e;
        e.id = QUuid::createUuid();
        e.title = p.title;
        e.owner = p.owner;
        e.apps = p.apps;
        e.createdAt = Date{Date::now().seconds - 60 * ++age};
        e.durationSec = p.seconds;
        e.sampleRate = 48000;
        for (int i = 0; i < 60; ++i)
            e.waveform.push_back(float(0.15 + 0.8 * std::abs(std::sin(i * 0.23 + age)) * (0.4 + 0.6 * (i % 7) / 7.0)));
        e.wavName = PellimarShared::stagedAudioName(e.id);
        ASSERT_TRUE(writeToneWav(*sibling.audioFolder() + "/" + e.wavName, p.seconds));
        entries.push_back(e);
    }
    sibling.setEntries(entries);
    sibling.saveRegistry();

    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(clickTab(1)); // entering the tab reads the registry
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("suiteRow_2") != nullptr; }, kPatienceMs));
    EXPECT_FALSE(item("suiteRow_3"));
    EXPECT_EQ(item("filterLabel")->property("text").toString(), "FILTER");
    ASSERT_NO_FATAL_FAILURE(shoot("library-family.png"));

    // A playing entry shows where it is: its waveform's head follows the preview.
    QQuickItem* first = item("suiteRow_0");
    QQuickItem* wave = first->findChild<QQuickItem*>("suiteWave");
    ASSERT_TRUE(wave);
    ASSERT_NO_FATAL_FAILURE(click(first->findChild<QQuickItem*>("suitePlay")));
    ASSERT_TRUE(first->property("isPlaying").toBool());
    rig.play(0.5);
    EXPECT_NEAR(wave->property("progress").toDouble(), 0.5 / rig.previews.length, 0.05);
    ASSERT_NO_FATAL_FAILURE(click(first->findChild<QQuickItem*>("suitePlay")));
    EXPECT_EQ(wave->property("progress").toDouble(), 0.0);

    // The SAVED tab leaves the FILTER button and every duration in sight.
    ASSERT_NO_FATAL_FAILURE(expectSavedTabClearOf("filterButton"));
    ASSERT_NO_FATAL_FAILURE(expectSavedTabClearOf("durationText"));
    ASSERT_NO_FATAL_FAILURE(shoot("library-family-saved.png"));
    library->notices()->dismiss();

    // FILTER → VINDLE off.
    ASSERT_NO_FATAL_FAILURE(click(item("filterButton")));
    QQuickItem* vindle = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (vindle = item("filter_vindle")) != nullptr && popupOpened(vindle); }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(click(vindle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("suiteRow_2") == nullptr; }, kPatienceMs));
    EXPECT_EQ(item("filterLabel")->property("text").toString(), "FILTER · 2/3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("filter_vindle") == nullptr; }, kPatienceMs)); // the menu closed
    ASSERT_NO_FATAL_FAILURE(shoot("library-family-filtered.png"));

    // A tap on the first row links the entry into the library and opens it.
    const QUuid hum = entries[1].id;
    ASSERT_NO_FATAL_FAILURE(click(item("suiteRow_0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->selected() == hum; }, kPatienceMs));
    EXPECT_EQ(rig.store->find(hum)->name, "Hum at the sink");
}

// The SAVED tab lies over the list without narrowing or moving it, in a gap between the rows'
// durations, and keeps to the gaps as the list scrolls under it.
TEST_F(LibraryTabs, TheSavedTabLeavesEveryDurationInSight)
{
    for (int i = 0; i < 14; ++i)
        rig.add(QString("Sketch %1 with a name long enough to wrap if the row were narrower").arg(i), 60.0 * i,
                48000 * (i + 1));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("row_3") != nullptr; }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(expectSavedTabClearOf("durationText"));
    ASSERT_NO_FATAL_FAILURE(shoot("library-rows-saved.png"));
    QQuickItem* list = item("sketchList");
    ASSERT_TRUE(list);
    for (double contentY : {30.0, 61.0, 200.0}) {
        SCOPED_TRACE(contentY);
        list->setProperty("contentY", contentY);
        ASSERT_TRUE(nextFrame(*view)) << "no frame drawn at the new scroll"; // the tab follows first
        ASSERT_NO_FATAL_FAILURE(expectTabClearOf(item("saveTab"), "durationText"));
    }
}
