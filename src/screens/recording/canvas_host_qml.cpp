/*
 * Registers the canvas host's two classes with QML as version 1.0 of the given uri: QML may create
 * the gesture item, but not the canvas.
 */
#include "screens/recording/canvas_host_qml.h"

#include "screens/recording/recording_canvas.h"
#include "screens/recording/zoom_pan_gesture_item.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerCanvasHostTypes(const char* uri)
{
    qmlRegisterUncreatableType<RecordingCanvas>(uri, 1, 0, "RecordingCanvas",
                                                QStringLiteral("The recording screen makes its canvas host"));
    qmlRegisterType<ZoomPanGestureItem>(uri, 1, 0, "ZoomPanGestureItem");
}

} // namespace sorv
