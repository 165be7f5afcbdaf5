#include "screens/recording/canvas_host_qml.h"

#include "screens/recording/recording_canvas.h"
#include "screens/recording/zoom_pan_gesture_item.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerCanvasHostTypes(const char* uri)
{
    qmlRegisterType<RecordingCanvas>(uri, 1, 0, "RecordingCanvas");
    qmlRegisterType<ZoomPanGestureItem>(uri, 1, 0, "ZoomPanGestureItem");
}

} // namespace sorv
