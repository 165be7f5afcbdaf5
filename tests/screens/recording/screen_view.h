#pragma once

// The recording screen's view as the app shows it, on an offscreen window: the objects the areas'
// QML reads handed in the way the composition root does, the files from the screen's module, the
// screen bound to a real controller, and clicks and keys delivered as synthetic input.

#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "screens/effects/effects_qml_types.h"
#include "screens/effects/effects_services.h"
#include "screens/recording/views/recording_qml_types.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "screens/settings/settings_environment.h"
#include "screens/settings/settings_qml_types.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace sorv::test {

// The kit's haptics the views fire (tests count them).
inline Haptics& screenQmlHaptics()
{
    static Haptics haptics;
    return haptics;
}

// Hands QML the objects the screen's view reads, once per process.
inline void registerScreenQml()
{
    static const bool handed = [] {
        registerTestQmlLook();
        Haptics& haptics = screenQmlHaptics();
        static QtKitScheduler scheduler;
        static KitServices services(haptics, scheduler);
        provideKitToQml(services);
        static auto* effectsScheduler = new TimerScheduler; // kept to the end of the process
        static EffectsServices effects(haptics, *effectsScheduler, nullptr);
        provideEffectsToQml(effects);
        static SorvStore store;
        static RecordingScreens screens(
            store, [](const SorvRecording&) { return nullptr; }, [] {});
        provideRecordingToQml(screens);
        static SettingsEnvironment settings(&registerTestQmlLook().tweaks, nullptr);
        provideSettingsToQml(settings);
        return true;
    }();
    (void)handed;
}

inline QUrl screenQmlFile(const QString& name)
{
    registerScreenQml();
    return qmlFile("Sorv.Recording", "screens/recording", name);
}

// The screen's view on a window of the given size, bound to `controller`.
struct ScreenView {
    QQuickView view;
    QQuickItem* root = nullptr;

    ScreenView(RecordingScreenController& controller, QSize size)
    {
        const QUrl file = screenQmlFile("RecordingScreen.qml");
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{"controller", QVariant::fromValue(&controller)}});
        view.setSource(file);
        root = view.rootObject();
        view.resize(size);
        view.show();
    }

    // Searched through the visual tree too: a Repeater's rows have no QObject parent.
    QQuickItem* find(const QString& name) const
    {
        if (auto* child = root->findChild<QQuickItem*>(name))
            return child;
        return findVisual(root, name);
    }
    static QQuickItem* findVisual(QQuickItem* item, const QString& name) { return findItem(item, name); }
    bool shows(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    bool clickAt(QPointF scenePoint)
    {
        QTest::mouseClick(&view, Qt::LeftButton, {}, scenePoint.toPoint());
        QCoreApplication::processEvents();
        return true;
    }
    void tap(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        clickAt(centreOf(item));
    }
    bool click(const QString& name)
    {
        QCoreApplication::processEvents();
        QQuickItem* item = find(name);
        if (!item || !item->isVisible())
            return false;
        return clickAt(centreOf(item));
    }
    bool type(const QString& name, const QString& text)
    {
        if (!click(name))
            return false;
        for (QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
        QCoreApplication::processEvents();
        return true;
    }
    // One wheel notch (angle delta) at a point of the window.
    void wheel(QPointF scenePoint, QPoint angle, Qt::KeyboardModifiers mods = {})
    {
        const QPoint p = scenePoint.toPoint();
        QWheelEvent e(p, view.mapToGlobal(p), {}, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &e);
        QCoreApplication::processEvents();
    }
    void key(Qt::Key key)
    {
        QTest::keyClick(&view, key);
        QCoreApplication::processEvents();
    }

    // Writes build/screenshots/recording-<name>.png (the chosen ones are kept in docs/screenshots).
    void shoot(const QString& name)
    {
        QTest::qWait(250); // the cards' fades
        const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(out);
        const QImage shot = view.grabWindow();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(out + "/recording-" + name + ".png"));
    }
};

} // namespace sorv::test
