#pragma once

// The recording screen's types as the module "Sorv.Recording" shows them to QML: the open screen's
// navigation as the singleton RecordingScreens, handed in by provideRecordingToQml; the objects the
// screen hands out, which QML holds but never creates (RecordingScreenController, RecordingSession,
// SketchClearing, RecordingLook, SheetPresenter, RecordingStatus, RecordingCanvas, and the engine,
// whose name is Sorv.Effects'); the canvas host's gesture item (ZoomPanGestureItem) and the
// controls' controllers (MoonMenuState, MoonPickerModel, MoonMenus, TransportControls,
// SpatialOverlayModel, TopBarModel).

#include "audio/sorv_audio_engine.h"
#include "platform/qml/qml_singleton.h"
#include "screens/recording/canvas/canvas_input.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "screens/recording/canvas/zoom_pan_gesture_item.h"
#include "screens/recording/controls/moon_menus.h"
#include "screens/recording/controls/moon_picker_model.h"
#include "screens/recording/controls/spatial_overlay_model.h"
#include "screens/recording/controls/top_bar_model.h"
#include "screens/recording/controls/transport_controls.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "screens/recording/shell/recording_status.h"
#include "screens/recording/shell/sheet_presenter.h"
#include "session/recording_look.h"
#include "session/recording_session.h"
#include "session/sketch_clearing.h"

#include <QtQml/qqml.h>

namespace sorv {

struct RecordingScreensQml {
    Q_GADGET
    QML_FOREIGN(sorv::RecordingScreens)
    QML_NAMED_ELEMENT(RecordingScreens)
    QML_SINGLETON
public:
    static RecordingScreens* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<RecordingScreens>::create(qml, js); }
};

struct RecordingScreenControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::RecordingScreenController)
    QML_NAMED_ELEMENT(RecordingScreenController)
    QML_UNCREATABLE("made by RecordingScreens")
};

struct RecordingSessionQml {
    Q_GADGET
    QML_FOREIGN(sorv::RecordingSession)
    QML_NAMED_ELEMENT(RecordingSession)
    QML_UNCREATABLE("made by RecordingScreens")
};

struct SketchClearingQml {
    Q_GADGET
    QML_FOREIGN(sorv::SketchClearing)
    QML_NAMED_ELEMENT(SketchClearing)
    QML_UNCREATABLE("made by RecordingScreens")
};

struct RecordingLookQml {
    Q_GADGET
    QML_FOREIGN(sorv::RecordingLook)
    QML_NAMED_ELEMENT(RecordingLook)
    QML_UNCREATABLE("made by RecordingScreens")
};

struct SheetPresenterQml {
    Q_GADGET
    QML_FOREIGN(sorv::SheetPresenter)
    QML_NAMED_ELEMENT(SheetPresenter)
    QML_UNCREATABLE("made by RecordingScreens")
};

struct RecordingStatusQml {
    Q_GADGET
    QML_FOREIGN(sorv::RecordingStatus)
    QML_NAMED_ELEMENT(RecordingStatus)
    QML_UNCREATABLE("made by RecordingScreens")
};

// The screen's engine as this module's types read it (QML names it from Sorv.Effects).
struct SorvAudioEngineAsValueQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvAudioEngine)
    QML_ANONYMOUS
};

struct RecordingCanvasQml {
    Q_GADGET
    QML_FOREIGN(sorv::RecordingCanvas)
    QML_NAMED_ELEMENT(RecordingCanvas)
    QML_UNCREATABLE("The recording screen makes its canvas host")
};

struct ZoomPanGestureItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::ZoomPanGestureItem)
    QML_NAMED_ELEMENT(ZoomPanGestureItem)
};

struct MoonMenuStateQml {
    Q_GADGET
    QML_FOREIGN(sorv::MoonMenuState)
    QML_NAMED_ELEMENT(MoonMenuState)
};

struct MoonPickerModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::MoonPickerModel)
    QML_NAMED_ELEMENT(MoonPickerModel)
};

struct MoonMenusQml {
    Q_GADGET
    QML_FOREIGN(sorv::MoonMenus)
    QML_NAMED_ELEMENT(MoonMenus)
};

struct TransportControlsQml {
    Q_GADGET
    QML_FOREIGN(sorv::TransportControls)
    QML_NAMED_ELEMENT(TransportControls)
};

struct SpatialOverlayModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::SpatialOverlayModel)
    QML_NAMED_ELEMENT(SpatialOverlayModel)
};

struct TopBarModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::TopBarModel)
    QML_NAMED_ELEMENT(TopBarModel)
};

// What the canvas host's gestures, strip and keys drive (the canvas's `input`; no name: QML never
// makes one).
struct CanvasInputQml {
    Q_GADGET
    QML_FOREIGN(sorv::CanvasInput)
    QML_ANONYMOUS
};

// Hands the screen's navigation to QML. Main thread, before any engine loads a file that imports
// "Sorv.Recording"; it must outlive every engine.
void provideRecordingToQml(RecordingScreens& screens);

} // namespace sorv
