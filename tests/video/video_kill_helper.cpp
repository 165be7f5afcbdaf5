// Records a small animated window into a kept-video folder until it is killed: the process the
// kill test shoots mid-capture. Arguments: <kept folder> <sketch UUID>. Prints "recording" once
// the capture runs.
#include "animated_window.h"
#include "video/video_capture.h"

#include <QGuiApplication>
#include <QUuid>

#include <cstdio>

using namespace sorv;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    test::AnimatedWindow window(320, 200);
    VideoCapture::Services s;
    s.recorder = std::make_unique<WindowScreenRecorder>(window.frames(), nullptr);
    s.keptFolder = QString::fromLocal8Bit(argv[1]);
    VideoCapture capture(std::move(s));
    capture.start(QUuid::fromString(QString::fromLocal8Bit(argv[2])), [](std::optional<CaptureError> e) {
        std::printf("%s\n", e ? "failed" : "recording");
        std::fflush(stdout);
    });
    return app.exec();
}
