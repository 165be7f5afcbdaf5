// J: the IMPORTED tab over the library. Two files imported through the picker → the tab shows at
// the trailing edge over the list of sketches and covers no row's duration, and over the family
// tab without covering FILTER; it narrows and moves nothing: FILTER lies where it lay before the
// tab, the list and its durations where they lie once the tab has gone.
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "support/frames.h"
#include "support/overlay_items.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace sorv::test;

TEST(Journey, LibrarySaveTab)
{
    TempDir folder;
    ASSERT_EQ(makeToneFiles(folder.path(), QStringLiteral("riff"), {"wav", "flac"}).size(), 2)
        << "ffmpeg made no tone files";
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    QQuickItem* screen = app.window()->contentItem();

    // FILTER on the family tab, before any tab shows.
    ASSERT_NO_FATAL_FAILURE(showTab(app, 1));
    QQuickItem* filter = app.waitForItem("filterButton");
    ASSERT_TRUE(filter) << "no FILTER on the family tab";
    const ItemPlaces filterBefore = placesOfNamedItems(screen, {"filterButton"});

    ASSERT_NO_FATAL_FAILURE(importThroughThePicker(app, folder.path(), 2));
    QQuickItem* tab = app.waitForItem("saveTab");
    ASSERT_TRUE(tab) << "no IMPORTED tab";
    EXPECT_TRUE(tab->property("kicker").toString().startsWith("IMPORTED")) << tab->property("kicker").toString().toStdString();

    // Over the list: every duration in sight.
    ASSERT_TRUE(app.waitFor([&] {
        return rowOf(app, sketchNamed(app, "riff-wav")) && rowOf(app, sketchNamed(app, "riff-flac"));
    })) << "no rows for the imported files";
    const ItemPlaces listWithTab = placesOfNamedItems(screen, {"sketchList", "durationText"});
    expectClearOf(tab, screen, QStringLiteral("durationText"));
    ASSERT_TRUE(tab->isVisible()) << "the tab went before the list was measured";
    EXPECT_TRUE(app.screenshot("library-imported-tab"));

    // Over the family tab: FILTER in sight, where it lay.
    ASSERT_NO_FATAL_FAILURE(showTab(app, 1));
    ASSERT_TRUE(app.waitForItem("filterButton"));
    expectInPlace(filterBefore, tab);
    expectClearOf(tab, screen, QStringLiteral("filterButton"));
    ASSERT_TRUE(tab->isVisible()) << "the tab went before FILTER was measured";

    // Once the tab has gone, the list and its durations lie where they lay under it.
    ASSERT_NO_FATAL_FAILURE(showTab(app, 0));
    ASSERT_TRUE(app.waitFor([&] { return app.item("saveTab") == nullptr; }, 60000)) << "the tab never went";
    EXPECT_TRUE(nextFrame(*app.window())) << "no frame drawn";
    expectInPlace(listWithTab, nullptr);
    EXPECT_EQ(placesOfNamedItems(screen, {"sketchList", "durationText"}).size(), listWithTab.size());
    app.quit();
}
