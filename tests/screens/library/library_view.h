#pragma once

// The library screen on an offscreen window over a rig's store, as the app loads it, for the
// screen's tests: shown at a size the test picks and back at the list from the sketch its first
// appearance opened. Main thread.

#include "library_fixture.h"
#include "library_qml_rig.h"

#include "support/frames.h"
#include "support/qml_items.h"
#include "support/screenshots.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace sorv::test {

class LibraryViewTest : public ::testing::Test {
protected:
    LibraryRig rig;
    LibraryQml& qml = LibraryQml::instance();
    std::unique_ptr<QQuickView> view;

    // Shows LibraryScreen.qml for `library` on a window `size` big, then goes back to the list and
    // waits until the list is drawn.
    void showScreen(LibraryController& library, QSize size)
    {
        qml.setCurrent(library);
        view = std::make_unique<QQuickView>();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(qml.file("LibraryScreen.qml"));
        ASSERT_TRUE(view->rootObject()) << view->errors().value(0).toString().toStdString();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        library.closeRecording();
        ASSERT_TRUE(nextFrame(*view)) << "the list was never drawn";
    }

    // The first visible item named `name`.
    QQuickItem* item(const QString& name) const { return findVisibleItem(view->contentItem(), name); }
    // The first visible item whose property `key` holds `value`.
    QQuickItem* itemWith(const char* key, const QVariant& value) const
    {
        return withProperty(view->contentItem(), key, value);
    }
    void shoot(const QString& name, int settleMs = 60) { EXPECT_TRUE(saveScreenshot(view.get(), name, settleMs)); }
};

} // namespace sorv::test
