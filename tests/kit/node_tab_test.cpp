// The node tab's notch and the discovery tab's 4.5 s life.

#include "kit/node_tab.h"
#include "manual_scheduler.h"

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

struct Discovery : ::testing::Test {
    test::ManualScheduler clock;
    DiscoveryTabModel tab;
    void SetUp() override { tab.setScheduler(&clock); }
};

TEST_F(Discovery, HidesAfterFourAndAHalfSeconds)
{
    tab.discover("make your first note");
    EXPECT_TRUE(tab.shown());
    EXPECT_EQ(tab.line(), "MAKE YOUR FIRST NOTE");
    clock.advance(4.49);
    EXPECT_TRUE(tab.shown());
    clock.advance(0.01);
    EXPECT_FALSE(tab.shown());
}

TEST_F(Discovery, NewerDiscoveryCancelsTheOlderHide)
{
    tab.discover("first");
    clock.advance(3);
    tab.discover("second");
    clock.advance(2); // the first hide would have fired here
    EXPECT_EQ(tab.line(), "SECOND");
    clock.advance(2.5);
    EXPECT_FALSE(tab.shown());
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(Discovery, TapHidesAndOpensTheTraining)
{
    QSignalSpy opens(&tab, &DiscoveryTabModel::openTraining);
    tab.discover("first");
    tab.tap();
    EXPECT_FALSE(tab.shown());
    EXPECT_EQ(opens.count(), 1);
    EXPECT_EQ(clock.pending(), 0u);
    // A later discovery is not hidden early by the cancelled hide.
    clock.advance(2);
    tab.discover("later");
    clock.advance(4);
    EXPECT_TRUE(tab.shown());
}

} // namespace
