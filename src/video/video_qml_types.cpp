#include "video/video_qml_types.h"

#include "video/video_capture.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace sorv {

void registerVideoQmlTypes(VideoCapture& capture)
{
    qmlRegisterSingletonType<VideoCapture>("Sorv.Video", 1, 0, "VideoCapture", [&capture](QQmlEngine*, QJSEngine*) {
        QQmlEngine::setObjectOwnership(&capture, QQmlEngine::CppOwnership);
        return &capture;
    });
}

} // namespace sorv
