// canvas_picture_probe: shows the canvas item in a real window and saves what the window shows,
// for the picture test (which starts it on an Xvfb display of its own). For every row style,
// scenes S and M, zoom 1 and 16, writes OUT_DIR/<style>-<scene>-<zoom>.png; with `scenes`, the
// same for every scene style instead (and how often the strata paper was uploaded as a texture
// over frames of an unchanged and a changed paper); with `switch`, a scene style, a row style and
// the scene style again in one window, then calm frame after frame (and how many textures the
// painted pictures took); with `overlays`, the cases of what lies over the canvas
// instead (OUT_DIR/overlays-….png). The event log's lines go to standard output.
//
//   canvas_picture_probe OUT_DIR [real-gpu-only] [overlays|scenes|switch]
// Without real-gpu-only every style is drawn on an emulated GPU (llvmpipe) too; with it the view
// chooses per style.

#include "canvas/painters/synthetic_scene.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/canvas_mesh_item.h"
#include "canvas/view/canvas_picture_cases.h"
#include "canvas/view/canvas_scene_item.h"
#include "look/palette.h"
#include "support/patience.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <string>

using namespace sorv;

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4)
        return 2;
    bool realOnly = false, overlays = false, scenes = false, styleSwitch = false;
    for (int i = 2; i < argc; ++i) {
        realOnly = realOnly || std::string(argv[i]) == "real-gpu-only";
        overlays = overlays || std::string(argv[i]) == "overlays";
        scenes = scenes || std::string(argv[i]) == "scenes";
        styleSwitch = styleSwitch || std::string(argv[i]) == "switch";
    }
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));

    QQuickWindow window;
    window.resize(test::kPictureWidth, test::kPictureHeight);
    auto* view = new BrushWaveformView;
    view->setEventLog([](std::string_view e, std::string_view d) {
        std::printf("%.*s %.*s\n", int(e.size()), e.data(), int(d.size()), d.data());
        std::fflush(stdout);
    });
    if (!realOnly)
        view->setGpuUse(BrushWaveformView::GpuUse::evenEmulated);
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(test::kPictureWidth, test::kPictureHeight));
    window.show();

    int failures = 0;
    // A frame of the window, waited for as long as a busy machine may need: one that never comes
    // is a failure, not a frame skipped (what the frames count would then be left unseen).
    const auto swap = [&] {
        QEventLoop loop;
        bool swapped = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
            swapped = true;
            loop.quit();
        });
        QTimer::singleShot(test::kPatienceMs, &loop, &QEventLoop::quit);
        view->update();
        loop.exec();
        if (!swapped) {
            std::printf("no frame came\n");
            ++failures;
        }
    };
    const auto show = [&](const std::string& name, const BrushWaveformState& state, double now, WaveformStyle style) {
        window.setColor(toQColor(Palette::of(vibeOf(style)).bg));
        view->setBackdrop(window.color());
        view->setClock([now] { return now; });
        view->setState(state);
        view->mainFrame();
        // The grab syncs the scene graph with the items as they are now: what it shows is this
        // state, with no frame of the window (nor tick of a timeline) in between to catch up a
        // part that missed it.
        const QImage shown = window.grabWindow();
        const std::size_t triangles = view->drawsLayersOnGpu() ? view->meshItem()->lastTriangleCount()
            : view->drawsSceneOnGpu()                          ? view->sceneItem()->lastTriangleCount()
                                                               : 0;
        std::printf("%s: %zu triangles\n", name.c_str(), triangles);
        if (!shown.save(out.filePath(QString::fromStdString(name)) + ".png"))
            ++failures;
    };
    // The window's first frames: shown, and the view told what draws it.
    swap();
    swap();
    if (overlays) {
        for (const test::OverlayCase& c : test::overlayCases()) {
            test::OverlayScene scene(c);
            show(test::overlayName(c), scene.state, scene.now, c.canvas.style);
        }
    } else {
        const auto cases = scenes ? test::scenePictureCases()
            : styleSwitch         ? test::styleSwitchCases()
                                  : test::pictureCases();
        for (const test::PictureCase& c : cases) {
            test::PictureScene scene(c);
            show(test::pictureName(c), scene.state, scene.now, c.style);
        }
    }
    if (scenes) {
        // The strata paper frame after frame: unchanged, its texture is not made again; once the
        // ink has moved, it is made once.
        test::PictureScene paper({WaveformStyle::strata, SceneSize::M, 1.0});
        show("paper", paper.state, paper.now, WaveformStyle::strata);
        const auto uploads = [&] { return view->drawsSceneOnGpu() ? view->sceneItem()->textureUploads() : 0; };
        const std::size_t before = uploads();
        for (int i = 0; i < 3; ++i) {
            view->mainFrame();
            swap();
        }
        const std::size_t unchanged = uploads() - before;
        paper.scene.ink.step(true);
        view->mainFrame();
        swap();
        // The frame that swaps first may have been synced before the change: on the GPU the
        // changed paper's upload is waited for frame by frame (the count then says how many).
        QElapsedTimer waited;
        waited.start();
        while (view->drawsSceneOnGpu() && uploads() - before == unchanged && waited.elapsed() < test::kPatienceMs)
            swap();
        std::printf("paper uploads: unchanged %zu, changed %zu\n", unchanged, uploads() - before - unchanged);
    }
    if (styleSwitch) {
        // A painted style frame after frame at one size: each new picture is shown, and the
        // textures made for them counted.
        test::PictureScene calm({WaveformStyle::calm, SceneSize::M, 1.0});
        show("calm-frames", calm.state, calm.now, WaveformStyle::calm);
        swap();
        const std::uint64_t shown = view->picturesShown(), made = view->pictureTexturesMade();
        for (int i = 1; i <= 40 && view->picturesShown() - shown < 3; ++i) {
            const double now = calm.now + 0.05 * i;
            view->setClock([now] { return now; });
            view->mainFrame();
            swap();
        }
        std::printf("painted pictures: %llu more shown, %llu textures made for them\n",
                    (unsigned long long)(view->picturesShown() - shown),
                    (unsigned long long)(view->pictureTexturesMade() - made));
    }
    return failures == 0 ? 0 : 1;
}
