#pragma once

// The share sheets in an offscreen window: the app's QML types registered the way the
// composition root does, the sheet host stand-in loaded around a share controller, and clicks
// and typing delivered as synthetic input.

#include "kit/haptics.h"
#include "kit/kit_qml_types.h"
#include "kit/kit_scheduler.h"
#include "kit/kit_services.h"
#include "screens/share/share_controller.h"
#include "screens/share/share_qml_types.h"
#include "support/qml_theme.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace sorv::test {

struct QmlShare {
    Haptics& haptics;
    QString module; // a flat folder of the QML files, as the app's module is
};

inline QmlShare registerShareQml()
{
    registerTestQmlLook();
    static auto* haptics = new Haptics;
    static auto* scheduler = new QtKitScheduler;
    static auto* services = new KitServices(*haptics, *scheduler);
    static auto* module = new TempDir;
    static const bool registered = [] {
        registerKitQmlTypes(*services);
        registerShareQmlTypes();
        const QString src = qEnvironmentVariable("SORV_SOURCE_DIR");
        for (const QString folder :
             {src + "/src/kit", src + "/src/look", src + "/src/screens/share", src + "/tests/screens/share"}) {
            for (const QString& file : QDir(folder).entryList({"*.qml"}))
                QFile::link(folder + "/" + file, module->path() + "/" + file);
        }
        return true;
    }();
    (void)registered;
    return {*haptics, module->path()};
}

class SheetView {
public:
    explicit SheetView(QObject* controller)
    {
        const QmlShare qml = registerShareQml();
        view.setInitialProperties({{"controller", QVariant::fromValue(controller)}});
        view.setSource(QUrl::fromLocalFile(qml.module + "/ShareSheetHost.qml"));
        view.resize(520, 560);
        view.show();
    }

    // Searched through the visual tree: a Repeater's rows have no QObject parent.
    QQuickItem* find(const QString& name) const { return find(view.rootObject(), name); }
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
    bool click(const QString& name)
    {
        QCoreApplication::processEvents();
        QQuickItem* item = find(name);
        if (!item || !item->isVisible())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
        return true;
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
    QString sheet() const { return view.rootObject()->property("sheet").toString(); }
    // Writes the window to build/screenshots/<name>.png (the chosen ones are kept in docs/screenshots).
    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
        QDir().mkpath(out);
        EXPECT_TRUE(view.grabWindow().save(out + "/" + name + ".png"));
    }

    QQuickView view;
};

} // namespace sorv::test
