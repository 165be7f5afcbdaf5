#include "video/video_qml_types.h"

#include "video/frame_tap_item.h"

#include "platform/qml_singleton.h"
#include "video/video_capture.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace sorv {

void registerVideoQmlTypes(VideoCapture& capture)
{
    registerQmlSingleton("Sorv.Video", "VideoCapture", capture);
    FrameTapItem::registerQmlType();
}

} // namespace sorv
