/*
 * Passes the caller's capture to the QmlSingleton that VideoCaptureQml::create asks.
 */
#include "video/video_qml_types.h"

namespace sorv {

void provideVideoToQml(VideoCapture& capture)
{
    QmlSingleton<VideoCapture>::provide(capture);
}

} // namespace sorv
