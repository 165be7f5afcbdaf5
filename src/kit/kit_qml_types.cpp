#include "kit/kit_qml_types.h"

#include "kit/joystick_model.h"
#include "kit/keyboard_focus.h"
#include "kit/kit_services.h"
#include "kit/library_item.h"
#include "kit/node_tab.h"
#include "kit/qx_diamond_item.h"
#include "kit/qx_icon_item.h"
#include "kit/qx_notched_tab_item.h"
#include "kit/segmented_model.h"
#include "kit/share_sheet.h"
#include "kit/sketch_preview_item.h"
#include "kit/swipe_to_delete_model.h"
#include "platform/qml_singleton.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

// The icons are compiled into a static library, so their resources are registered by hand.
static void initKitIcons()
{
    Q_INIT_RESOURCE(kit_icons);
}

namespace sorv {

void registerKitQmlTypes(KitServices& services)
{
    initKitIcons();
    constexpr const char* uri = "Sorv.Kit";
    registerQmlSingleton(uri, "KitServices", services);
    qmlRegisterUncreatableType<Haptics>(uri, 1, 0, "Haptics",
                                        QStringLiteral("the app's haptics come from KitServices"));
    qmlRegisterType<JoystickModel>(uri, 1, 0, "JoystickModel");
    qmlRegisterType<SwipeToDeleteModel>(uri, 1, 0, "SwipeToDeleteModel");
    qmlRegisterType<SegmentedModel>(uri, 1, 0, "SegmentedModel");
    qmlRegisterType<WordmarkModel>(uri, 1, 0, "WordmarkModel");
    qmlRegisterType<DiscoveryTabModel>(uri, 1, 0, "DiscoveryTabModel");
    qmlRegisterType<QXShareSheetModel>(uri, 1, 0, "QXShareSheetModel");
    qmlRegisterType<QXAudioImporter>(uri, 1, 0, "QXAudioImporter");
    qmlRegisterType<QXIconItem>(uri, 1, 0, "QXIcon");
    qmlRegisterType<QXDiamondItem>(uri, 1, 0, "QXDiamondItem");
    qmlRegisterType<QXNotchedTabItem>(uri, 1, 0, "QXNotchedTab");
    qmlRegisterType<SketchPreviewItem>(uri, 1, 0, "SketchPreview");
    qmlRegisterType<KeyboardFocus>(uri, 1, 0, "KeyboardFocus");
}

} // namespace sorv
