// J: the library by keyboard in the real app. A mouse user sees no focus ring; Tab brings the
// keyboard to the list with its current row ringed, Down moves the ring to the next row and Return
// opens that row's sketch. Coming back, the list has the keyboard without a Tab.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "support/qml_items.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

using namespace sorv;
using namespace sorv::test;

namespace {

// Whether the focus ring of the library's row `index` shows.
bool rowRinged(JourneyApp& app, int index)
{
    QQuickItem* row = app.item(QStringLiteral("row_%1").arg(index));
    auto* ring = row ? row->findChild<QQuickItem*>(QStringLiteral("rowFocusRing")) : nullptr;
    return ring && ring->isVisible();
}

// How many focus rings show in the window.
qsizetype ringsShown(QQuickItem* item)
{
    return visibleItemsWhere(item, [](const QQuickItem* at) {
        return at->objectName().endsWith(QStringLiteral("ocusRing"));
    }).size();
}

} // namespace

TEST(Journey, LibraryKeys)
{
    QTemporaryDir folder;
    ASSERT_EQ(makeToneFiles(folder.path(), QStringLiteral("riff"), {"wav", "flac"}).size(), 2)
        << "ffmpeg made no tone files";
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    ASSERT_NO_FATAL_FAILURE(importThroughThePicker(app, folder.path(), 2));
    QQuickItem* list = app.waitForItem("sketchList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(app.waitFor([&] { return app.item("row_1") != nullptr; }));

    // Clicks (the tabs were chosen by mouse) show no ring anywhere.
    EXPECT_EQ(ringsShown(app.window()->contentItem()), 0);

    // Tab walks the window's controls until the keyboard comes (back) to the list: its current row
    // is ringed.
    int presses = 0;
    do
        app.key(Qt::Key_Tab);
    while (!list->hasActiveFocus() && ++presses < 40);
    ASSERT_TRUE(list->hasActiveFocus()) << "Tab never reached the library's list";
    // The ring is on the current row, whichever it is once the imports' rows have settled.
    EXPECT_TRUE(app.waitFor([&] { return rowRinged(app, list->property("currentIndex").toInt()); }))
        << "the current row (" << list->property("currentIndex").toInt() << ") shows no focus ring";
    EXPECT_EQ(ringsShown(app.window()->contentItem()), 1);

    // Up and Down move the ring along the rows; Return opens the ringed row's sketch.
    for (int i = 0; i < 4; ++i)
        app.key(Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    EXPECT_TRUE(app.waitFor([&] { return rowRinged(app, 0); }));
    app.key(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    EXPECT_TRUE(app.waitFor([&] { return rowRinged(app, 1) && !rowRinged(app, 0); }));
    EXPECT_TRUE(app.screenshot(QStringLiteral("library-keys")));
    const QString wanted = app.item("row_1")->property("sketchId").toString();
    ASSERT_FALSE(wanted.isEmpty());
    app.key(Qt::Key_Return);
    EXPECT_TRUE(app.waitFor([&] {
        const RecordingScreenController* open = app.root().recordingScreens().current();
        return open && open->sketchId().toString(QUuid::WithoutBraces).compare(wanted, Qt::CaseInsensitive) == 0;
    })) << "Return did not open the ringed row's sketch";

    // Back in the library the list has the keyboard at once: Up and Down move along it with no Tab
    // first, and the ring shows where they went.
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    list = app.waitForItem("sketchList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(app.waitFor([&] { return app.item("row_1") != nullptr; }));
    for (int i = list->property("count").toInt(); i > 0; --i)
        app.key(Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    app.key(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1) << "Down did nothing in a library just opened";
    EXPECT_TRUE(app.waitFor([&] { return rowRinged(app, 1); })) << "the keys moved no ring";
    app.quit();
}
