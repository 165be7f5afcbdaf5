// J: a folder typed into the import picker, and a library too long for its window, by keys, in the
// real app. Ctrl+L opens the picker's path field; a folder that isn't there is refused with a word
// under the field, one that is goes into the list, and its files come in. The next launch's picker
// opens in that folder. In the library of 14 sketches, End, Home, Page Down and Page Up move the
// ringed row, each time in sight; rows the wheel scrolled away come back into sight when Down
// moves from them or Shift+F10 opens their menu.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_controller.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr int kSketches = 14;

// The import picker: a popup of the library screen, found from one of the screen's items.
QObject* openPicker(JourneyApp& app)
{
    showTab(app, 2);
    if (!app.click("importFileButton"))
        return nullptr;
    QObject* picker = nullptr;
    for (QQuickItem* item = app.item("tabs"); item && !picker; item = item->parentItem())
        picker = item->findChild<QObject*>("fileImporter");
    if (picker && !app.waitFor([&] { return picker->property("visible").toBool(); }))
        return nullptr;
    return picker;
}

// Whether row `index` of the list lies wholly inside the list's view.
bool inSight(QQuickItem* list, int index, JourneyApp& app)
{
    QQuickItem* row = app.item(QStringLiteral("row_%1").arg(index));
    if (!row)
        return false;
    const QRectF shown = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
    return shown.top() >= -0.5 && shown.bottom() <= list->height() + 0.5;
}

// Turns the mouse wheel over the list, a notch at a time, until row `index` is out of sight.
bool scrollAway(QQuickItem* list, int index, JourneyApp& app)
{
    for (int notch = 0; notch < 60 && inSight(list, index, app); ++notch) {
        app.wheel(list, 15);
        app.waitFor([&] { return !list->property("moving").toBool(); });
    }
    return !inSight(list, index, app);
}

int current(QQuickItem* list)
{
    return list->property("currentIndex").toInt();
}

} // namespace

TEST(Journey, ImportPathFieldAndALongLibraryByKeys)
{
    const QString music = QDir::homePath() + QStringLiteral("/Music/Riffs");
    ASSERT_TRUE(QDir().mkpath(music));
    const QStringList tone = makeToneFiles(music, QStringLiteral("riff"), {"wav"});
    ASSERT_EQ(tone.size(), 1) << "ffmpeg made no tone file";
    for (int i = 1; i < kSketches; ++i)
        ASSERT_TRUE(QFile::copy(tone[0], QStringLiteral("%1/riff-%2.wav").arg(music).arg(i, 2, 10, QChar('0'))));

    {
        JourneyApp app;
        ASSERT_TRUE(app.launch(QSize(420, 640)));
        ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
        QObject* picker = openPicker(app);
        ASSERT_TRUE(picker) << "IMPORT FILE showed no picker";
        EXPECT_EQ(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));

        // Ctrl+L: the path field, holding the folder shown.
        app.key(Qt::Key_L, Qt::ControlModifier);
        QQuickItem* field = app.waitForItem("filePickerPath");
        ASSERT_TRUE(field) << "Ctrl+L showed no path field";
        EXPECT_TRUE(field->hasActiveFocus());
        EXPECT_EQ(field->property("text").toString(), QDir::homePath());

        // A folder that isn't there: a word under the field, and the picker stays where it was.
        app.key(Qt::Key_A, Qt::ControlModifier);
        app.typeText(QStringLiteral("~/Music/Nowhere"));
        app.key(Qt::Key_Return);
        QQuickItem* error = app.waitForItem("filePickerPathError");
        ASSERT_TRUE(error) << "a folder that isn't there was refused without a word";
        EXPECT_EQ(error->property("text").toString(), "No folder at " + QDir::homePath() + "/Music/Nowhere");
        EXPECT_EQ(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
        EXPECT_TRUE(app.screenshot(QStringLiteral("import-path-error")));

        // The real folder: the list shows its files, the field goes, the keys are on the list.
        app.key(Qt::Key_A, Qt::ControlModifier);
        app.typeText(QStringLiteral("~/Music/Riffs"));
        app.key(Qt::Key_Return);
        EXPECT_EQ(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(music));
        ASSERT_TRUE(app.waitFor([&] { return app.item(QStringLiteral("filePickerRow%1").arg(kSketches - 1)); }))
            << "the picker never showed the typed folder";
        EXPECT_EQ(app.item("filePickerPath"), nullptr);
        EXPECT_EQ(app.item("filePickerPathError"), nullptr);
        EXPECT_TRUE(app.screenshot(QStringLiteral("import-path-typed")));
        app.key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(picker->property("selectedFiles").toList().size(), kSketches);
        app.key(Qt::Key_Return);
        ASSERT_TRUE(app.waitFor(
            [&] {
                return !app.root().library().importer()->running() &&
                       app.root().store().recordings().size() >= std::size_t(kSketches);
            },
            120000))
            << "the files did not all come in: " << app.log().toStdString();
        showTab(app, 0);

        // The long list by keys: the list gets them by Tab.
        QQuickItem* list = app.waitForItem("sketchList");
        ASSERT_TRUE(list);
        ASSERT_TRUE(app.waitFor([&] { return list->property("count").toInt() == kSketches; }));
        int presses = 0;
        do
            app.key(Qt::Key_Tab);
        while (!list->hasActiveFocus() && ++presses < 40);
        ASSERT_TRUE(list->hasActiveFocus()) << "Tab never reached the library's list";

        app.key(Qt::Key_End);
        EXPECT_EQ(current(list), kSketches - 1) << "End did nothing";
        EXPECT_TRUE(app.waitFor([&] { return inSight(list, kSketches - 1, app); })) << "the last row is out of sight";
        EXPECT_TRUE(app.screenshot(QStringLiteral("library-keys-end")));
        app.key(Qt::Key_Home);
        EXPECT_EQ(current(list), 0) << "Home did nothing";
        EXPECT_TRUE(app.waitFor([&] { return inSight(list, 0, app); }));
        app.key(Qt::Key_PageDown);
        const int page = current(list);
        EXPECT_GT(page, 1) << "Page Down went less than a page";
        EXPECT_LT(page, kSketches - 1) << "Page Down went to the end of a list longer than two pages";
        EXPECT_TRUE(app.waitFor([&] { return inSight(list, page, app); }));
        app.key(Qt::Key_PageUp);
        EXPECT_EQ(current(list), 0) << "Page Up did not go back a page";

        // The wheel scrolls the current row away; Down moves from it and brings the next in sight.
        app.key(Qt::Key_End);
        ASSERT_TRUE(scrollAway(list, kSketches - 1, app)) << "the wheel did not scroll";
        app.key(Qt::Key_Up);
        EXPECT_EQ(current(list), kSketches - 2);
        EXPECT_TRUE(app.waitFor([&] { return inSight(list, kSketches - 2, app); }))
            << "the row the keys moved to stayed out of sight";

        // Scrolled away again, Shift+F10 opens the current row's menu with the row in sight.
        ASSERT_TRUE(scrollAway(list, kSketches - 2, app)) << "the wheel did not scroll";
        app.key(Qt::Key_F10, Qt::ShiftModifier);
        QQuickItem* rename = nullptr;
        EXPECT_TRUE(app.waitFor([&] {
            return (rename = findButton(app.window()->contentItem(), "Rename")) != nullptr && popupOpened(rename);
        })) << "Shift+F10 opened no menu";
        EXPECT_TRUE(app.waitFor([&] { return inSight(list, kSketches - 2, app); }))
            << "the menu opened on a row out of sight";
        EXPECT_TRUE(app.screenshot(QStringLiteral("library-keys-menu")));
        app.key(Qt::Key_Escape);
        app.quit();
    }

    // The next launch's picker opens where the files came from.
    JourneyApp again;
    ASSERT_TRUE(again.launch(QSize(420, 640)));
    ASSERT_NO_FATAL_FAILURE(goToLibrary(again));
    QObject* picker = openPicker(again);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(music))
        << "the picker forgot the folder of the last import";
    again.quit();
}
