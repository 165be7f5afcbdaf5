// sorv-render: paints the waveform canvas for a synthetic scene into a PNG, without a window.
//
//   sorv-render --style watercolor --scene M --size 1920x1080 --zoom 16 --time 2 --out m.png
//   sorv-render --style calm --scene S --gem-reveal 0.18 --out gem.png
//
// --time is seconds after the scene's start (the simulations are stepped up to it);
// --cursor is the playhead as a timeline fraction; --gem draws the gem cursor instead of the
// plain one, and --gem-reveal E draws it E seconds into its dither-in arrival; --strips paints the
// main canvas in strips on every core, as the window's painted path does.

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/strip_paint.h"
#include "canvas/painters/synthetic_scene.h"
#include "look/palette.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace sorv;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: sorv-render [--style S] [--scene S|M|L|M5|M30] [--size WxH] [--zoom Z] [--time T]\n"
                 "                   [--cursor F] [--gem] [--gem-reveal E] [--live] [--strips] --out FILE.png\n"
                 "styles: watercolor grass calm drive strata wall waterfall\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    WaveformStyle style = WaveformStyle::watercolor;
    SceneSize size = SceneSize::M;
    int width = 1920, height = 1080;
    double zoom = 1.0, time = 2.0, cursor = 0.35;
    double gemReveal = -1.0;
    bool gem = false, live = false, strips = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--style" && hasValue) {
            if (!parseStyle(argv[++i], style))
                return usage();
        } else if (a == "--scene" && hasValue) {
            if (!parseSceneSize(argv[++i], size))
                return usage();
        } else if (a == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 16384 ||
                height > 16384)
                return usage();
        } else if (a == "--zoom" && hasValue) {
            zoom = std::atof(argv[++i]);
        } else if (a == "--time" && hasValue) {
            time = std::atof(argv[++i]);
        } else if (a == "--cursor" && hasValue) {
            cursor = std::atof(argv[++i]);
        } else if (a == "--gem") {
            gem = true;
        } else if (a == "--gem-reveal" && hasValue) {
            gem = true;
            gemReveal = std::atof(argv[++i]);
        } else if (a == "--live") {
            live = true;
        } else if (a == "--strips") {
            strips = true;
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else {
            return usage();
        }
    }
    if (out.empty() || !(zoom > 0.0))
        return usage();
    // Parsed before the application exists, which would take some of the options for itself.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    const double start = SyntheticScene::referenceStart();
    SyntheticScene scene(size, start);
    const double now = start + time;
    scene.runTo(now, cursor, style, zoom);
    BrushWaveformState s = scene.state(style, width, height, zoom, cursor);
    if (live) {
        const double seconds = 8.0;
        s.liveLayer = SyntheticScene::makeLayer(cursor * double(s.totalSamples) / 48000.0, seconds, 99, now);
        s.paintCursorLevel = 0.7;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The vibe's background, which the screen lays under the canvas.
    const SorvVibe vibe = vibeOf(style);
    image.fill(toQColor(Palette::of(vibe).bg));
    if (gem) {
        s.cursorFeel = scene.feel.get();
        // The first overlay frame starts the gem's arrival; the picture is taken `gemReveal`
        // later, or once the arrival is over.
        QImage scratch(image.size(), image.format());
        QPainter sp(&scratch);
        paintCanvas(sp, s, now - (gemReveal >= 0.0 ? gemReveal : 1.0));
    }
    if (strips) {
        paintMainInStrips(image, s, now, *QThreadPool::globalInstance(), nullptr, false);
        QPainter p(&image);
        paintAboveMain(p, s, now);
    } else {
        QPainter p(&image);
        paintCanvas(p, s, now);
    }
    if (!image.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "sorv-render: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
