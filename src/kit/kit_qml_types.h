#pragma once

// The kit's types as the module "Sorv.Kit" shows them to QML (declared here, QML_FOREIGN, so the
// classes stay free of QML): the app's services as the singleton KitServices, handed in by
// provideKitToQml, with the Haptics it holds; the controllers QML creates (JoystickModel,
// SwipeToDeleteModel, SegmentedModel, WordmarkModel, DiscoveryTabModel, QXShareSheetModel, QXAudioImporter);
// the drawn items (QXIcon, QXTextShadow, RoundedShadow, QXDiamondItem, QXNotchedTab, SketchPreview); the
// keyboard focus watch (KeyboardFocus); and a call put off to the next turn (LaterCall).

#include "kit/discovery_tab_model.h"
#include "kit/haptics/haptics.h"
#include "kit/joystick_model.h"
#include "kit/keyboard_focus.h"
#include "kit/keyed_rows_model.h"
#include "kit/later_call.h"
#include "kit/kit_services.h"
#include "kit/qx_audio_importer.h"
#include "kit/qx_diamond_item.h"
#include "kit/qx_icon_item.h"
#include "kit/qx_notched_tab_item.h"
#include "kit/qx_share_sheet_model.h"
#include "kit/qx_text_shadow_item.h"
#include "kit/rounded_shadow_item.h"
#include "kit/segmented_model.h"
#include "kit/sketch_preview_item.h"
#include "kit/soft_shadow_item.h"
#include "kit/swipe_to_delete_model.h"
#include "kit/wordmark_model.h"
#include "onboarding/qx_training_store.h"
#include "platform/qml/qml_singleton.h"

#include <QtQml/qqml.h>

namespace sorv {

struct KitServicesQml {
    Q_GADGET
    QML_FOREIGN(sorv::KitServices)
    QML_NAMED_ELEMENT(KitServices)
    QML_SINGLETON
public:
    static KitServices* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<KitServices>::create(qml, js); }
};

struct HapticsQml {
    Q_GADGET
    QML_FOREIGN(sorv::Haptics)
    QML_NAMED_ELEMENT(Haptics)
    QML_UNCREATABLE("the app's haptics come from KitServices")
};

struct JoystickModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::JoystickModel)
    QML_NAMED_ELEMENT(JoystickModel)
};

struct SwipeToDeleteModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::SwipeToDeleteModel)
    QML_NAMED_ELEMENT(SwipeToDeleteModel)
};

struct SegmentedModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::SegmentedModel)
    QML_NAMED_ELEMENT(SegmentedModel)
};

struct WordmarkModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::WordmarkModel)
    QML_NAMED_ELEMENT(WordmarkModel)
};

struct DiscoveryTabModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::DiscoveryTabModel)
    QML_NAMED_ELEMENT(DiscoveryTabModel)
};

struct QXShareSheetModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXShareSheetModel)
    QML_NAMED_ELEMENT(QXShareSheetModel)
};

struct QXAudioImporterQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXAudioImporter)
    QML_NAMED_ELEMENT(QXAudioImporter)
};

struct QXIconItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXIconItem)
    QML_NAMED_ELEMENT(QXIcon)
};

// What the drawn shadows share (no name: QML makes only its kinds).
struct SoftShadowItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::SoftShadowItem)
    QML_ANONYMOUS
};

struct RoundedShadowItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::RoundedShadowItem)
    QML_NAMED_ELEMENT(RoundedShadow)
};

struct QXTextShadowItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXTextShadowItem)
    QML_NAMED_ELEMENT(QXTextShadow)
};

struct QXDiamondItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXDiamondItem)
    QML_NAMED_ELEMENT(QXDiamondItem)
};

struct QXNotchedTabItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXNotchedTabItem)
    QML_NAMED_ELEMENT(QXNotchedTab)
};

struct SketchPreviewItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::SketchPreviewItem)
    QML_NAMED_ELEMENT(SketchPreview)
};

struct KeyboardFocusQml {
    Q_GADGET
    QML_FOREIGN(sorv::KeyboardFocus)
    QML_NAMED_ELEMENT(KeyboardFocus)
};

struct LaterCallQml {
    Q_GADGET
    QML_FOREIGN(sorv::LaterCall)
    QML_NAMED_ELEMENT(LaterCall)
};

// The rows the screens' lists show, keyed so a row keeps its delegate (no name: QML never makes one).
struct KeyedRowsModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::KeyedRowsModel)
    QML_ANONYMOUS
};

// The training's progress the training tab shows (the app's one store is Sorv.App's Training).
struct QXTrainingStoreAsValueQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXTrainingStore)
    QML_ANONYMOUS
};

// Hands the app's services to QML and registers the kit's icons (compiled into this static
// library). Main thread, once, before any engine loads a file that imports "Sorv.Kit"; the services
// must outlive every engine.
void provideKitToQml(KitServices& services);

} // namespace sorv
