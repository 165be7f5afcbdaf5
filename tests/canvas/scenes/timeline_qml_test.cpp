// The timeline strip's QML file loads from the source tree on the offscreen platform and
// reports drags.

#include "canvas/view/waterfall_timeline_item.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sorv;

namespace {

struct QmlFixture : ::testing::Test {
    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite, so the registration is done before an
        // engine here loads the strip's QML.
        registerTestQmlLook();
    }
};

TEST_F(QmlFixture, TimelineLoads)
{
    QQmlEngine engine;
    QQmlComponent component(&engine, test::qmlFile("Sorv.Canvas", "canvas", "WaterfallTimeline.qml"));
    // create() returns null when the file doesn't load, and the component's error text then
    // becomes the failure message. The object is declared last, so it is destroyed before its
    // component and engine.
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
}

TEST_F(QmlFixture, StripHandlesAreGrabbedWithTheLoopOnOrOff)
{
    QQuickView view;
    view.setSource(test::qmlFile("Sorv.Canvas", "canvas", "WaterfallTimeline.qml"));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    QQuickItem* root = view.rootObject();
    auto* strip = root->property("strip").value<WaterfallTimelineItem*>();
    ASSERT_TRUE(strip);
    view.resize(200, 30);
    // A QQuickView by default follows its root item's size and doesn't resize the root, so the
    // width that pixel positions are measured against is set on the root itself.
    root->setWidth(200);
    // The signals are looked up by signature string because they are reached through a plain
    // QQuickItem pointer, which has no such members.
    QSignalSpy scrubs(root, SIGNAL(scrub(double)));
    QSignalSpy starts(root, SIGNAL(regionStartChange(double)));
    QSignalSpy ends(root, SIGNAL(regionEndChange(double)));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto drag = [&](int from, int to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(from, 15));
        QTest::mouseMove(&view, QPoint(to, 15));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(to, 15));
    };
    // Loop off: the screen passes 0 and 1, and the handles at the strip's ends are grabbed.
    root->setProperty("regionStart", 0.0);
    root->setProperty("regionEnd", 1.0);
    // On a strip 200 wide, a release at x = 50 is the fraction 50 / 200 = 0.25, and one at 150 is
    // 0.75.
    drag(4, 50);
    ASSERT_GE(starts.count(), 1);
    EXPECT_DOUBLE_EQ(starts.last().at(0).toDouble(), 0.25);
    drag(196, 150);
    ASSERT_GE(ends.count(), 1);
    EXPECT_DOUBLE_EQ(ends.last().at(0).toDouble(), 0.75);
    EXPECT_EQ(scrubs.count(), 0);
    drag(100, 120);
    EXPECT_GE(scrubs.count(), 1);
    // Loop on: a drag on the end handle moves it.
    root->setProperty("regionStart", 0.2);
    root->setProperty("regionEnd", 0.3);
    root->setProperty("regionActive", true);
    ends.clear();
    // The end handle at 0.3 lies at x = 60, and x = 100 gives 0.5. The spy was cleared first so
    // that the earlier end drag can't satisfy the count.
    drag(60, 100);
    ASSERT_GE(ends.count(), 1);
    EXPECT_DOUBLE_EQ(ends.last().at(0).toDouble(), 0.5);
}

} // namespace
