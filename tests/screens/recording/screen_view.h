#pragma once

// The recording screen's view as the app shows it, on an offscreen window: the areas' QML types
// registered the way the composition root does, the files linked into one flat module, the
// screen bound to a real controller, and clicks and keys delivered as synthetic input.

#include "canvas/canvas_qml_types.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_services.h"
#include "screens/effects/effects_qml_types.h"
#include "screens/effects/effects_services.h"
#include "screens/recording/recording_qml_types.h"
#include "screens/recording/recording_screen_controller.h"
#include "screens/recording/recording_screens.h"
#include "screens/settings/settings_environment.h"
#include "screens/settings/settings_qml_types.h"
#include "screens/share/share_qml_types.h"
#include "video/frame_tap_item.h"
#include "store/sorv_store.h"
#include "support/qml_items.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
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

// Registers every type the screen's view uses, once per process, and returns the module folder.
inline QString registerScreenQml()
{
    static QTemporaryDir* module = [] {
        registerTestQmlLook();
        registerCanvasQmlTypes();
        Haptics& haptics = screenQmlHaptics();
        static QtKitScheduler scheduler;
        static KitServices services(haptics, scheduler);
        registerKitQmlTypes(services);
        static auto* effectsScheduler = new TimerScheduler; // kept to the end of the process
        static EffectsServices effects(haptics, *effectsScheduler, nullptr);
        registerEffectsQmlTypes(effects);
        static SorvStore store;
        static RecordingScreens screens(
            store, [](const SorvRecording&) { return nullptr; }, [] {});
        registerRecordingQmlTypes(screens);
        static SettingsEnvironment settings(&registerTestQmlLook().tweaks, nullptr);
        registerSettingsQmlTypes(settings);
        registerShareQmlTypes();
        FrameTapItem::registerQmlType();
        auto* dir = new QTemporaryDir;
        const QString src = qEnvironmentVariable("SORV_SOURCE_DIR") + "/src/";
        linkQmlFiles({src + "screens/recording", src + "screens/settings", src + "screens/effects",
                      src + "screens/share", src + "screens/video", src + "look", src + "kit", src + "store", src + "canvas"},
                     dir->path());
        return dir;
    }();
    return module->path();
}

inline QUrl screenQmlFile(const QString& name)
{
    return QUrl::fromLocalFile(registerScreenQml() + "/" + name);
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
