// The timeline strip's QML file loads from the source tree on the offscreen platform and
// reports drags.

#include "canvas/canvas_qml_types.h"
#include "canvas/waterfall_timeline_item.h"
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

QUrl sourceFile(const char* relative)
{
    return QUrl::fromLocalFile(qEnvironmentVariable("SORV_SOURCE_DIR") + "/" + relative);
}

struct QmlFixture : ::testing::Test {
    static void SetUpTestSuite()
    {
        registerTestQmlLook();
        registerCanvasQmlTypes();
    }
};

TEST_F(QmlFixture, TimelineLoads)
{
    QQmlEngine engine;
    QQmlComponent component(&engine, sourceFile("src/canvas/WaterfallTimeline.qml"));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
}

TEST_F(QmlFixture, StripDragWithTheLoopOffScrubs)
{
    QQuickView view;
    view.setSource(sourceFile("src/canvas/WaterfallTimeline.qml"));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    QQuickItem* root = view.rootObject();
    auto* strip = root->property("strip").value<WaterfallTimelineItem*>();
    ASSERT_TRUE(strip);
    view.resize(200, 30);
    root->setWidth(200);
    root->setProperty("regionStart", 0.2);
    root->setProperty("regionEnd", 0.3);
    QSignalSpy scrubs(root, SIGNAL(scrub(double)));
    QSignalSpy ends(root, SIGNAL(regionEndChange(double)));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Loop off: a drag on the end handle scrubs.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(60, 15));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(scrubs.count(), 1);
    EXPECT_EQ(ends.count(), 0);
    // Loop on: the same drag moves the end handle.
    root->setProperty("regionActive", true);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(60, 15));
    QTest::mouseMove(&view, QPoint(100, 15));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 15));
    ASSERT_GE(ends.count(), 1);
    EXPECT_DOUBLE_EQ(ends.last().at(0).toDouble(), 0.5);
}

} // namespace
