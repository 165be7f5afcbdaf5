// The node tab's notch, and the discovery tab over the training store.

#include "kit/discovery_tab_model.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/training_tracks.h"
#include "support/manual_scheduler.h"
#include "support/temp_dir.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

TEST(NotchedTab, NotchNeverPassesTheMiddle)
{
    struct Case {
        double width, depth, inset;
    };
    for (const Case& c : {Case{20, 13, 10}, Case{26, 13, 13}, Case{200, 13, 13}, Case{0, 13, 0}}) {
        EXPECT_DOUBLE_EQ(QXNotchedTab::notchInset(c.width, c.depth), c.inset) << c.width;
    }
    const QPainterPath p = QXNotchedTab::path(QRectF(10, 20, 100, 30), 13);
    ASSERT_EQ(p.elementCount(), 6);
    const QPointF expected[] = {{10, 20}, {110, 20}, {110, 50}, {10, 50}, {23, 35}, {10, 20}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QPointF(p.elementAt(i)), expected[i]) << i;
    EXPECT_FALSE(p.contains(QPointF(15, 35))); // inside the V
    EXPECT_TRUE(p.contains(QPointF(15, 22)));
}

// The tab only reflects the training store; the store's own clock hides it.
struct Discovery : ::testing::Test {
    test::TempDir dir;
    QSettings defaults{dir.path() + "/defaults.ini", QSettings::IniFormat};
    test::ManualScheduler clock;
    QXTrainingStore store{trainingTracks(), defaults, clock};
    DiscoveryTabModel tab;
    void SetUp() override { tab.setStore(&store); }
};

TEST_F(Discovery, ShowsTheStoresStepUntilItsHideFourAndAHalfSecondsLater)
{
    QSignalSpy changed(&tab, &DiscoveryTabModel::tabChanged);
    EXPECT_FALSE(tab.shown());
    store.mark("first-note");
    EXPECT_TRUE(tab.shown());
    EXPECT_EQ(tab.line(), "MAKE YOUR FIRST NOTE");
    EXPECT_EQ(changed.count(), 1);
    clock.advance(std::chrono::milliseconds(4499));
    EXPECT_TRUE(tab.shown());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(tab.shown());
    EXPECT_EQ(tab.line(), "");
}

TEST_F(Discovery, NewerDiscoveryCancelsTheOlderHide)
{
    store.mark("first-note");
    clock.advance(std::chrono::seconds(3));
    store.mark("zoom-in");
    clock.advance(std::chrono::seconds(2)); // the first hide would have fired here
    EXPECT_EQ(tab.line(), "CTRL+WHEEL OR PINCH INTO THE DETAIL");
    clock.advance(std::chrono::milliseconds(2500));
    EXPECT_FALSE(tab.shown());
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(Discovery, TapHidesAndOpensTheTraining)
{
    QSignalSpy opens(&tab, &DiscoveryTabModel::openTraining);
    store.mark("first-note");
    tab.tap();
    EXPECT_FALSE(tab.shown());
    EXPECT_TRUE(store.showing());
    EXPECT_EQ(opens.count(), 1);
    EXPECT_EQ(clock.pending(), 0u);
    // A later discovery is not hidden early by the cancelled hide.
    clock.advance(std::chrono::seconds(2));
    store.mark("zoom-in");
    clock.advance(std::chrono::seconds(4));
    EXPECT_TRUE(tab.shown());
}

TEST_F(Discovery, AStoreSetLaterOrGoneIsFollowed)
{
    store.mark("first-note");
    DiscoveryTabModel late;
    EXPECT_FALSE(late.shown());
    QSignalSpy changed(&late, &DiscoveryTabModel::tabChanged);
    late.setStore(&store);
    EXPECT_TRUE(late.shown());
    EXPECT_EQ(changed.count(), 1);
    late.setStore(nullptr);
    EXPECT_FALSE(late.shown());
    late.tap(); // without a store only the signal
}

TEST_F(Discovery, ASheetsTabCoversTheWindowsWhileTheSheetShows)
{
    store.mark("first-note");
    {
        QSignalSpy windowChanged(&tab, &DiscoveryTabModel::tabChanged);
        DiscoveryTabModel sheet;
        sheet.setStore(&store);
        EXPECT_TRUE(sheet.shown());
        EXPECT_FALSE(tab.shown());
        EXPECT_EQ(tab.line(), "");
        EXPECT_EQ(windowChanged.count(), 1);
    }
    // The sheet gone, the window's tab shows the step again for the rest of its time.
    EXPECT_TRUE(tab.shown());
    EXPECT_EQ(tab.line(), "MAKE YOUR FIRST NOTE");
}

} // namespace
