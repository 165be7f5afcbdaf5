#pragma once

// The video's types as the module "Sorv.Video" shows them to QML: the app's one VideoCapture as the
// singleton VideoCapture, handed in by provideVideoToQml, and the window's frame tap (VideoFrameTap).

#include "platform/qml/qml_singleton.h"
#include "video/frame_tap_item.h"
#include "video/video_capture.h"

#include <QtQml/qqml.h>

namespace sorv {

struct VideoCaptureQml {
    Q_GADGET
    QML_FOREIGN(sorv::VideoCapture)
    QML_NAMED_ELEMENT(VideoCapture)
    QML_SINGLETON
public:
    static VideoCapture* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<VideoCapture>::create(qml, js); }
};

struct FrameTapItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::FrameTapItem)
    QML_NAMED_ELEMENT(VideoFrameTap)
};

// Hands the app's VideoCapture to QML. Main thread, before any engine loads a file that imports
// "Sorv.Video"; it must outlive every engine.
void provideVideoToQml(VideoCapture& capture);

} // namespace sorv
