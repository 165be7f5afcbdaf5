// How many of its frames the screen video keeps: a window that changes all the time (the screen
// video tests' animated window) at 1180 × 820 is recorded for SECONDS (12) and the recorder's
// figures are printed (pictures, ticks skipped, the share kept; goal ≥ 98 %). "grab" grabs the
// window on the GUI thread for every picture (the way pictures were taken before), instead of
// copying the frames as they are drawn (at the window's tap, as the app takes them).
//   bench_video_frames [grab] [seconds]      (under Xvfb: Mesa's llvmpipe; QT_QUICK_BACKEND=software
//                                             for the software scene graph, which the app draws
//                                             with there)

#include "animated_window.h"
#include "video/rendered_frames.h"
#include "video/window_screen_recorder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace sorv;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool grab = argc > 1 && std::strcmp(argv[1], "grab") == 0;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
    test::AnimatedWindow animated(1180, 820);
    QQuickWindow* window = animated.window();
    if (!window)
        return 1;
    QTemporaryDir dir;
    WindowScreenRecorder recorder(
        [window, grab]() -> std::optional<WindowFrames> {
            const QSize pixels = window->size() * window->devicePixelRatio();
            if (grab)
                return WindowFrames{[window] { return window->grabWindow(); }, pixels};
            auto frames = std::make_shared<RenderedFrames>(*window);
            return WindowFrames{[frames] { return frames->grab(); }, pixels};
        },
        nullptr);
    // The window settles before the capture starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        app.processEvents(QEventLoop::AllEvents, 50);
    bool done = false;
    recorder.start(dir.filePath("capture.mp4"), false, [](std::optional<QString> error) {
        if (error)
            std::fprintf(stderr, "start: %s\n", qPrintable(*error));
    });
    QTimer::singleShot(seconds * 1000, [&] {
        recorder.stop(dir.filePath("raw.mp4"), [&](std::optional<QString> error) {
            if (error)
                std::fprintf(stderr, "stop: %s\n", qPrintable(*error));
            done = true;
        });
    });
    while (!done)
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const int kept = recorder.picturesGrabbed();
    const int skipped = recorder.ticksSkipped();
    const char* how = grab ? "grabbed" : "copied";
    std::printf("video_frames_1180x820_%s_pictures: %d frames\n", how, kept);
    std::printf("video_frames_1180x820_%s_skipped: %d frames\n", how, skipped);
    std::printf("video_frames_1180x820_%s_kept: %.1f %%\n", how, 100.0 * kept / std::max(kept + skipped, 1));
    return 0;
}
