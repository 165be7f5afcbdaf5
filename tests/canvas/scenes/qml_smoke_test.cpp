// The scenes' and kit's QML files load from the source tree on the offscreen platform; Escape
// closes a sheet through the presenter's action when there is one; the strip reports drags.

#include "canvas/scene_qml_types.h"
#include "canvas/waterfall_timeline_item.h"

#include <QJSEngine>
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

// Paths resolve against SORV_SOURCE_DIR; with the variable unset the path starts at the filesystem
// root and the loads fail.
QUrl sourceFile(const char* relative)
{
    return QUrl::fromLocalFile(qEnvironmentVariable("SORV_SOURCE_DIR") + "/" + relative);
}

struct QmlFixture : ::testing::Test {
    // Runs once before the first test of the suite, so the C++ types are registered before any
    // engine loads a file.
    static void SetUpTestSuite() { registerSceneQmlTypes(); }
};

TEST_F(QmlFixture, EveryFileLoads)
{
    QQmlEngine engine;
    for (const char* file :
         {"src/look/SorvSheetChrome.qml", "src/look/SorvSectionHeader.qml", "src/look/QXToolButtonStyle.qml",
          "src/look/QXWorkBar.qml", "src/canvas/WaterfallTimeline.qml"}) {
        SCOPED_TRACE(file);
        QQmlComponent component(&engine, sourceFile(file));
        // create() hands ownership to the caller and returns null on failure. The object is
        // declared after the engine and component, so it is destroyed before them.
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
    }
}

TEST_F(QmlFixture, EscapeClosesASheet)
{
    // Each round builds a fresh view, so the action and object name set in one cannot leak into
    // the other.
    for (const bool presenterAction : {false, true}) {
        SCOPED_TRACE(presenterAction ? "presenter's action" : "dismiss");
        QQuickView view;
        view.setSource(sourceFile("src/look/SorvSheetChrome.qml"));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        QQuickItem* sheet = view.rootObject();
        sheet->setProperty("title", "AUDIO");
        if (presenterAction) {
            // The outer function captures the sheet as o and returns a function without arguments;
            // renaming the sheet is the trace that shows the action ran.
            QJSValue make =
                view.engine()->evaluate("(function (o) { return function () { o.objectName = 'closed' } })");
            const QJSValue action = make.call({view.engine()->newQObject(sheet)});
            // Wrapping the sheet for JavaScript may let the garbage collector claim it; C++
            // ownership leaves its lifetime with the view.
            QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
            sheet->setProperty("sheetClose", QVariant::fromValue(action));
        }
        QSignalSpy dismissed(sheet, SIGNAL(dismissRequested()));
        view.resize(400, 300);
        view.show();
        view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(&view, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // The two paths exclude each other: an action silences the signal, and without one the
        // signal fires once and the name stays as it was.
        EXPECT_EQ(dismissed.count(), presenterAction ? 0 : 1);
        EXPECT_EQ(sheet->objectName() == "closed", presenterAction);
    }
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
    // At 200 wide the region 0.2 to 0.3 puts the handles at x = 40 and x = 60, so the presses at
    // 60 land on the end handle.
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
    // Press and release at one point give a single scrub in total.
    EXPECT_EQ(scrubs.count(), 1);
    EXPECT_EQ(ends.count(), 0);
    // Loop on: the same drag moves the end handle.
    root->setProperty("regionActive", true);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(60, 15));
    QTest::mouseMove(&view, QPoint(100, 15));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 15));
    // The press may report a value as well as the move, so only the last one is checked: 100 / 200
    // = 0.5.
    ASSERT_GE(ends.count(), 1);
    EXPECT_DOUBLE_EQ(ends.last().at(0).toDouble(), 0.5);
}

} // namespace
