// The status line's QML over a real take saver: a lost take shows its row in the theme's danger
// colour and a tap acknowledges it. Rendered offscreen to <build>/screenshots/.
#include "store/save_status/take_save_status_model.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "suite/pellimar_shared.h"

#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_theme.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace sorv;

namespace {

// The status line on the palette's surface, as the recording screen lays it.
QUrl statusLine(const test::TempDir& dir)
{
    test::writeFile(dir.path() + "/Line.qml", R"(import QtQuick
import Sorv.Look
import Sorv.Store
Rectangle {
    width: 420; height: 60; color: SorvTheme.surface
    TakeSaveStatus {
        objectName: "status"
        anchors.fill: parent; anchors.topMargin: 12
        model: statusModel
        accent: SorvTheme.currentAccent; danger: SorvTheme.danger; background: SorvTheme.bg
    }
}
)");
    return QUrl::fromLocalFile(dir.path() + "/Line.qml");
}

} // namespace

TEST(TakeSaveStatusView, LostTakeRowShowsAndAcknowledges)
{
    const SorvTheme& theme = registerTestQmlLook().theme;
    test::TempDir dir;
    PellimarShared suite{std::optional<QString>()};
    SorvStore store(dir.path() + "/Sorv", &suite);
    const QUuid sketch = QUuid::createUuid();
    store.takeSaver().recordLost({sketch, "0:07", "WRITE FAILED", Date::now()}, store.folder(sketch), false);

    TakeSaveStatusModel model(&store.takeSaver());
    model.setSketchID(sketch);
    QSignalSpy acknowledged(&model, &TakeSaveStatusModel::lostAcknowledged);

    QQuickView view;
    view.rootContext()->setContextProperty("statusModel", &model);
    view.setSource(statusLine(dir));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* status = view.rootObject()->findChild<QQuickItem*>("status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->property("shown").toBool());
    auto* row = status->childItems().value(0);
    ASSERT_TRUE(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->opacity() == 1.0; }, sorv::test::kPatienceMs)); // the fade-in
    ASSERT_TRUE(test::nextFrame(view)); // drawn at full opacity

    const QImage image = view.grabWindow();
    image.save(test::screenshotsPath() + "/take_save_status_lost.png");
    // The text is drawn in the danger colour (antialiased: near it, not exactly it).
    const QColor want = theme.danger();
    bool danger = false;
    for (int y = 0; y < image.height() && !danger; ++y)
        for (int x = 0; x < image.width() && !danger; ++x) {
            const QColor c = image.pixelColor(x, y);
            danger =
                std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) <
                40;
        }
    EXPECT_TRUE(danger);

    test::clickCentre(&view, row);
    EXPECT_EQ(acknowledged.count(), 1);
    EXPECT_EQ(acknowledged.value(0).value(0).toUuid(), sketch) << acknowledged.value(0).value(0).typeName();
}
