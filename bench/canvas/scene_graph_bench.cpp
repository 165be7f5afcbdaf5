// bench_canvas_scene_graph: the canvas item in a real 1920 × 1080 window, one frame after
// another, per style of scenes M and L at zoom 1 and 16: the mean wall time from a new frame of
// the canvas to the window's swap ("frame"), with whichever path the window chose (run it once
// with OpenGL and once with QT_QUICK_BACKEND=software; see scene_graph_bench.sh), and the time
// to work the layers out into triangles alone: on one thread at one date, into one mesh whose
// memory is kept ("mesh"), and as the canvas item does it, on the global pool with a new date
// each frame ("mesh_pool"). Also an empty canvas's frame. Leaf pops are left out there (their item repaints on its own). The
// scene styles (drive, strata, wall, waterfall) follow, with the time to hand a frame's shapes to
// a scene mesh ("scene_mesh"). Last "recording": a take records over scene M (watercolor, zoom 1)
// with everything over the canvas alive: the live take grows every frame and its new buckets pop,
// more flashes and sparks are kept alive, the gem cursor breathes and the loop region shows; the
// mean time from a canvas frame to the next swap. Prints "name: value ms" lines and the path the
// event log named. Where the canvas is painted, "frame" runs from the new date to the swap that
// shows its picture. With "mesh" after the frame count, only the mesh figures are measured (no
// window); with "painted", every style is painted, also on a GPU (the app does so on an emulated
// GPU for the styles whose GPU drawing does not pay there); with "recording", only the recording
// case is measured. With "continuous", watercolor, grass and calm of scenes M and L at zoom 1, on
// the path the app picks: the canvas's own 24 Hz timeline runs for `frames` of its steps while
// the window draws again after every swap (as while the gem breathes or a scrub moves), and the
// bench prints the window's mean and worst frame ("window_frame", "window_worst"), the canvas's
// pictures shown per second ("canvas_fps") and the time each took to paint ("canvas_paint").
//   bench_canvas_scene_graph [frames] [mesh|painted|recording|continuous]

#include "canvas/painters/canvas_mesh.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/layer_meshes.h"
#include "canvas/painters/scene_mesh.h"
#include "canvas/painters/synthetic_scene.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/canvas_frame_painter.h"
#include "canvas/view/canvas_mesh_item.h"
#include "canvas/view/canvas_scene_item.h"
#include "look/palette.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sorv;

namespace {

constexpr int kW = 1920, kH = 1080;

bool waitForSwap(QQuickWindow& window)
{
    QEventLoop loop;
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return swapped;
}

// Swaps until the window shows the canvas's picture of `date` (at once where nothing is painted).
bool waitForPicture(QQuickWindow& window, const BrushWaveformView& view, double date)
{
    do {
        if (!waitForSwap(window))
            return false;
    } while (!view.drawsLayersOnGpu() && !view.drawsSceneOnGpu() && view.shownPictureDate() != date);
    return true;
}

double meshMs(const BrushWaveformState& s, double now, int frames)
{
    CanvasMesh mesh;
    QElapsedTimer t;
    for (int i = -1; i < frames; ++i) {
        if (i == 0)
            t.start(); // after a first frame that sizes the mesh's memory
        const RowsFrame rows = prepareRows(s, now, 0.0);
        mesh.reset(cameraTransform(rows.camera), 1.0);
        for (const DrawItem& item : rows.items)
            layerShapes(mesh, s, item, rows.frame);
    }
    return double(t.nsecsElapsed()) / 1e6 / frames;
}

// As the canvas item does it: the same meshes frame after frame, each frame at a new date.
double meshOnPoolMs(const BrushWaveformState& s, double now, int frames)
{
    LayerMeshes meshes;
    QElapsedTimer t;
    for (int i = -1; i < frames; ++i) {
        if (i == 0)
            t.start(); // after a first frame, as a window's first frame builds the pipeline
        const RowsFrame rows = prepareRows(s, now + i / 24.0, 0.0);
        meshes.build(s, rows, cameraTransform(rows.camera), 1.0, *QThreadPool::globalInstance());
    }
    return double(t.nsecsElapsed()) / 1e6 / frames;
}

// A frame's scene shapes handed to a scene mesh, as the scene item does on the render thread.
double sceneMeshMs(const BrushWaveformState& s, double now, int frames)
{
    SceneMesh mesh;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i) {
        mesh.reset(QRectF(0.0, 0.0, kW, kH), 1.0);
        sceneShapes(s.style)(mesh, s, now);
    }
    return double(t.nsecsElapsed()) / 1e6 / frames;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 20;
    const bool meshOnly = argc > 2 && std::string(argv[2]) == "mesh";
    const bool painted = argc > 2 && std::string(argv[2]) == "painted";
    const bool recordingOnly = argc > 2 && std::string(argv[2]) == "recording";
    const bool continuous = argc > 2 && std::string(argv[2]) == "continuous";
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QQuickWindow window;
    window.resize(kW, kH);
    auto* view = new BrushWaveformView;
    view->setEventLog([](std::string_view e, std::string_view d) {
        std::printf("%.*s: %.*s\n", int(e.size()), e.data(), int(d.size()), d.data());
        std::fflush(stdout);
    });
    view->setGpuUse(painted          ? BrushWaveformView::GpuUse::never
                        : continuous ? BrushWaveformView::GpuUse::realOnly
                                     : BrushWaveformView::GpuUse::evenEmulated);
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(kW, kH));
    if (!meshOnly)
        window.show();

    const double start = SyntheticScene::referenceStart();
    const auto measure = [&](const std::string& name, BrushWaveformState s, double now) {
        if (meshOnly)
            return;
        window.setColor(toQColor(Palette::of(vibeOf(s.style)).bg));
        double date = now;
        view->setClock([&date] { return date; });
        view->setState(s);
        view->mainFrame();
        waitForSwap(window); // the first frame builds the pipeline
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i) {
            date += 1.0 / 24.0; // a new date: the canvas moves (sway) and is drawn again
            view->mainFrame();
            if (!waitForPicture(window, *view, date)) {
                std::printf("%s: no frame\n", name.c_str());
                return;
            }
        }
        std::printf("%s_frame: %.3f ms\n", name.c_str(), double(t.nsecsElapsed()) / 1e6 / frames);
        if (view->drawsLayersOnGpu())
            std::printf("%s_triangles: %zu\n", name.c_str(), view->meshItem()->lastTriangleCount());
        if (view->drawsSceneOnGpu())
            std::printf("%s_triangles: %zu\n", name.c_str(), view->sceneItem()->lastTriangleCount());
        std::fflush(stdout);
    };

    // A take recording with pops alive (see the head of the file).
    const auto recording = [&] {
        SyntheticScene scene(SceneSize::M, start);
        double date = start + 4.0;
        const double cursor = 0.4, takeStart = cursor * double(scene.totalSamples) / 48000.0 - 6.0;
        scene.runTo(date, cursor, WaveformStyle::watercolor, 1.0);
        window.setColor(toQColor(Palette::of(vibeOf(WaveformStyle::watercolor)).bg));
        view->setClock([&date] { return date; });
        const auto frameState = [&] {
            BrushWaveformState s = scene.state(WaveformStyle::watercolor, kW, kH, 1.0, cursor);
            s.liveLayer = SyntheticScene::makeLayer(takeStart, 6.0 + (date - start - 4.0), 7, start - 2.0);
            s.cursorFeel = scene.feel.get();
            s.paintCursorLevel = 0.6;
            // A handful of pops on top of the live take's own, alive for the whole run.
            const CanvasCamera cam = canvasCamera(s);
            for (int i = 0; i < 8; ++i)
                scene.juice->flashAtTip((kW * (0.1 + 0.1 * i) - cam.tx) / cam.sx, (kH * 0.5 - cam.ty) / cam.sy, 0.9f,
                                        cam.sx, cam.sy, date, i % 2 == 0, true, Rgba::rgb(0.4, 0.8, 0.9));
            return s;
        };
        view->setState(frameState());
        view->mainFrame();
        waitForSwap(window);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i) {
            date += 1.0 / 24.0;
            view->setState(frameState());
            view->mainFrame();
            if (!waitForSwap(window)) {
                std::printf("recording: no frame\n");
                return;
            }
        }
        std::printf("M_watercolor_recording_frame: %.3f ms (%d flashes, %d sparks alive)\n",
                    double(t.nsecsElapsed()) / 1e6 / frames, scene.juice->flashCount, scene.juice->sparkCount);
        std::fflush(stdout);
    };
    if (recordingOnly) {
        recording();
        return 0;
    }

    // The canvas's timeline on a real clock while the window draws after every swap.
    const auto running = [&](const std::string& name, const BrushWaveformState& s, double from) {
        window.setColor(toQColor(Palette::of(vibeOf(s.style)).bg));
        QElapsedTimer clock;
        clock.start();
        view->setClock([&clock, from] { return from + double(clock.nsecsElapsed()) / 1e9; });
        view->setState(s);
        view->mainFrame();
        waitForSwap(window);
        // The view's own timeline steps it; each step with a new date is counted.
        int steps = 0;
        QEventLoop loop;
        const QMetaObject::Connection onStep = QObject::connect(view, &BrushWaveformView::frameTick, &loop, [&] {
            if (++steps >= frames)
                loop.quit();
        });
        std::vector<double> swaps;
        QElapsedTimer sinceSwap;
        double lastShown = view->shownPictureDate();
        int pictures = 0;
        double paintMs = 0.0;
        int paints = 0;
        std::uint64_t painted = view->frames().framesPainted();
        const QMetaObject::Connection onSwap = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
            if (sinceSwap.isValid())
                swaps.push_back(double(sinceSwap.nsecsElapsed()) / 1e6);
            sinceSwap.start();
            if (view->shownPictureDate() != lastShown) {
                lastShown = view->shownPictureDate();
                ++pictures;
            }
            if (view->frames().framesPainted() != painted) {
                painted = view->frames().framesPainted();
                paintMs += view->frames().lastFrameMs();
                ++paints;
            }
            window.update();
        });
        QElapsedTimer t;
        t.start();
        window.update();
        loop.exec();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        QObject::disconnect(onSwap);
        QObject::disconnect(onStep);
        view->setClock([from] { return from; });
        if (swaps.empty()) {
            std::printf("%s: no frame\n", name.c_str());
            return;
        }
        double sum = 0.0;
        for (const double ms : swaps)
            sum += ms;
        std::printf("%s_window_frame: %.3f ms\n", name.c_str(), sum / double(swaps.size()));
        std::printf("%s_window_worst: %.3f ms\n", name.c_str(), *std::max_element(swaps.begin(), swaps.end()));
        std::printf("%s_canvas_fps: %.1f\n", name.c_str(), double(pictures) / seconds);
        if (paints > 0)
            std::printf("%s_canvas_paint: %.3f ms\n", name.c_str(), paintMs / double(paints));
        std::fflush(stdout);
    };
    if (continuous) {
        const double start = SyntheticScene::referenceStart();
        for (const SceneSize size : {SceneSize::M, SceneSize::L}) {
            for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm}) {
                SyntheticScene scene(size, start);
                scene.runTo(start + 2.0, 0.4, style, 1.0);
                BrushWaveformState s = scene.state(style, kW, kH, 1.0, 0.4);
                s.leafJuice = nullptr;
                running(std::string(size == SceneSize::M ? "M_" : "L_") + styleName(style), s, start + 2.0);
            }
        }
        return 0;
    }

    if (!meshOnly) {
        // The floor: the same window with nothing in it, drawn again and shown (clear, swap and
        // the copy to the display), for the empty canvas's frame to be read against.
        view->setVisible(false);
        window.update();
        waitForSwap(window);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < frames; ++i) {
            window.update();
            waitForSwap(window);
        }
        std::printf("bare_window_frame: %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / frames);
        view->setVisible(true);
    }
    {
        BrushWaveformState empty;
        empty.style = WaveformStyle::calm;
        measure("empty", empty, start);
    }
    for (const SceneSize size : {SceneSize::M, SceneSize::L}) {
        for (const WaveformStyle style :
             {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm, WaveformStyle::drive,
              WaveformStyle::strata, WaveformStyle::wall, WaveformStyle::waterfall}) {
            for (const double zoom : {1.0, 16.0}) {
                SyntheticScene scene(size, start);
                const double now = start + 2.0;
                scene.runTo(now, 0.4, style, zoom);
                BrushWaveformState s = scene.state(style, kW, kH, zoom, 0.4);
                // Without leaf pops: their own item repaints at the display's rate, and each of
                // its swaps would be counted as a canvas frame.
                s.leafJuice = nullptr;
                const std::string name = std::string(size == SceneSize::M ? "M_" : "L_") + styleName(style) + "_zoom" +
                    std::to_string(int(zoom));
                measure(name, s, now);
                if (sceneShapes(style)) {
                    std::printf("%s_scene_mesh: %.3f ms\n", name.c_str(), sceneMeshMs(s, now, frames));
                } else {
                    std::printf("%s_mesh: %.3f ms\n", name.c_str(), meshMs(s, now, frames));
                    std::printf("%s_mesh_pool: %.3f ms\n", name.c_str(), meshOnPoolMs(s, now, frames));
                }
                std::fflush(stdout);
            }
        }
    }
    if (!meshOnly)
        recording();
    return 0;
}
