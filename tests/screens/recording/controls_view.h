#pragma once

// The controls' QML in a window of their own: the look's and the kit's objects handed to QML once
// per process, the controls from the screen's module, and the harness that lays the controls out
// as the screen does. Input goes through the window as a user's would.

#include "audio/sorv_audio_engine.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "session/recording_session.h"
#include "support/frames.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorv::test {

struct ControlsQml {
    Haptics haptics;
    QtKitScheduler scheduler;
    KitServices services{haptics, scheduler};

    static ControlsQml& instance()
    {
        static auto* shared = new ControlsQml;
        return *shared;
    }

    QUrl file(const QString& name) const { return qmlFile("Sorv.Recording", "screens/recording", name); }

private:
    ControlsQml()
    {
        registerTestQmlLook();
        provideKitToQml(services);
    }
};

struct ControlsWindow {
    QQuickView view;
    QQuickItem* root = nullptr;

    ControlsWindow(QObject* session, QObject* engine, QSize size = {390, 844})
    {
        view.setInitialProperties({{"session", QVariant::fromValue(session)}, {"engine", QVariant::fromValue(engine)}});
        view.setSource(ControlsQml::instance().file("ControlsHarness.qml"));
        root = view.rootObject();
        view.resize(size);
        if (root) {
            root->setWidth(size.width());
            root->setHeight(size.height());
        }
        view.show();
    }
    QString errors() const
    {
        QString all;
        for (const auto& e : view.errors())
            all += e.toString() + "\n";
        return all;
    }
    // The first shown item of that name, through the visual tree (delegates and loaded items too).
    QQuickItem* item(const char* name) const { return findVisibleItem(root, QString::fromLatin1(name)); }
    QObject* object(const char* property) const { return root->property(property).value<QObject*>(); }
    void click(const char* name, Qt::MouseButton button = Qt::LeftButton)
    {
        if (QQuickItem* target = item(name))
            clickCentre(&view, target, button);
    }
    // Press, move by `by` in steps, release.
    void drag(QQuickItem* target, QPoint by, bool release = true)
    {
        const QPoint from = centreOf(target);
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&view, from + by * i / 4);
        if (release)
            QTest::mouseRelease(&view, Qt::LeftButton, {}, from + by);
    }
    // Waits for a frame drawn with what the test changed: laid out, polished and on screen.
    void settle() { ASSERT_TRUE(nextFrame(view)) << "no frame drawn"; }
};

} // namespace sorv::test
