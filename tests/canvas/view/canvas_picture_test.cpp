// The canvas item in a real window on an Xvfb display of the test's own, against the painter's
// picture of the same frame, for every style on scenes S and M at zoom 1 and 16:
//  - with Mesa's software OpenGL (llvmpipe) the row styles' layers and the scene styles are the
//    GPU's triangles (the strata paper its texture), and the event log says the scene graph
//    draws;
//  - with the software scene graph the window falls back to the painted path by itself, and the
//    log says so;
//  - left to choose, a window on llvmpipe draws the scene styles on the GPU and paints the row
//    styles (the processor fills their many translucent triangles slower than the strips), and
//    the log names the path per style, also when one window switches between them.
// Limits (test::withinCanvasTolerance): mean ≤ 3/255 per channel, any 8 × 8 block's mean ≤ 40/255.
// The block bound fails a missing, moved or recoloured shape or a wrong layer order; the edges
// of the GPU's triangles (the fading fringe the meshes antialias their edges with) may differ
// from the painter's antialiasing.
// The probe grabs each case right after setting its state (the grab syncs the items as they are
// then): a part that would take the new state only at a later frame or tick fails every time.
// A table of its own holds what lies over the canvas (overlayCases): leaf pops, loop region and
// bars, the gem with its halo or the plain cursor. On the GPU path the leaf pops' thin glints and
// sparks fade out through a one-pixel fringe rather than the painter's antialiasing, so their
// tips may differ.

#include "canvas/painters/canvas_render.h"
#include "canvas/view/canvas_picture_cases.h"
#include "look/palette.h"
#include "support/missing_server.h"
#include "support/picture_difference.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>

namespace sorv {
namespace {

QImage painterPicture(const test::PictureCase& c)
{
    test::PictureScene scene(c);
    QImage img(test::kPictureWidth, test::kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(toQColor(Palette::of(vibeOf(c.style)).bg));
    QPainter p(&img);
    paintCanvas(p, scene.state, scene.now);
    return img;
}

struct ProbeRun {
    int exitCode = -1;
    QString output;
};

enum class Setup { emulatedGpu, softwareSceneGraph, realGpuOnly };

ProbeRun runProbe(const std::string& display, const QString& outDir, Setup setup, const QStringList& extra = {})
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("GALLIUM_DRIVER", "llvmpipe");
    env.insert("QSG_RHI_BACKEND", "opengl");
    if (setup == Setup::softwareSceneGraph)
        env.insert("QT_QUICK_BACKEND", "software");
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{outDir};
    if (setup == Setup::realGpuOnly)
        args << "real-gpu-only";
    args << extra;
    probe.start(SORV_CANVAS_PICTURE_PROBE, args);
    if (!probe.waitForFinished(120000))
        probe.kill();
    return {probe.exitCode(), QString::fromLocal8Bit(probe.readAll())};
}

// The "canvas.path" line a window of `setup` logs while it shows `style`, as a pattern.
QString pathLinePattern(Setup setup, WaveformStyle style)
{
    switch (setup) {
    case Setup::emulatedGpu:
        return R"(canvas\.path scene graph, OpenGL \(llvmpipe[^\n]*\)\n)";
    case Setup::softwareSceneGraph:
        return R"(canvas\.path painted\n)";
    case Setup::realGpuOnly:
        break;
    }
    const bool rowStyle =
        style == WaveformStyle::watercolor || style == WaveformStyle::grass || style == WaveformStyle::calm;
    return QString(rowStyle ? R"(canvas\.path painted \(llvmpipe[^\n]*\) for %1\n)"
                            : R"(canvas\.path scene graph, OpenGL \(llvmpipe[^\n]*\) for %1\n)")
        .arg(styleName(style));
}

// The output holds the path lines of `cases`' styles in their order (a line is logged again only
// where it changes).
void expectPathLines(const QString& output, Setup setup, const std::vector<test::PictureCase>& cases)
{
    QStringList patterns;
    for (const test::PictureCase& c : cases)
        if (patterns.isEmpty() || patterns.back() != pathLinePattern(setup, c.style))
            patterns << pathLinePattern(setup, c.style);
    const QRegularExpression lines(patterns.join(R"([\s\S]*)"));
    EXPECT_TRUE(lines.match(output).hasMatch()) << lines.pattern().toStdString() << "\n" << output.toStdString();
}

// The painter's picture on the left, the window's on the right, for a person to look at.
void saveSideBySide(const QImage& painted, const QImage& shown, const std::string& name,
                    const QString& prefix = "canvas-item-vs-painter-")
{
    QImage both(2 * test::kPictureWidth, test::kPictureHeight, QImage::Format_RGB32);
    QPainter bp(&both);
    bp.drawImage(0, 0, painted);
    bp.drawImage(test::kPictureWidth, 0, shown);
    bp.end();
    both.save(test::screenshotsPath() + "/" + prefix + QString::fromStdString(name) + ".png");
}

class CanvasPicture : public ::testing::TestWithParam<Setup> {
protected:
    // The probe's pictures of `cases` (the probe told `extra`) against the painter's, and the
    // paths the event log named. The pictures of `saveFor` are saved side by side too, their
    // names after `prefix`.
    // Returns what the probe printed.
    QString expectWindowMatchesPainter(const std::vector<test::PictureCase>& cases, const QStringList& extra,
                                       std::optional<sorv::Setup> saveFor,
                                       const QString& prefix = "canvas-item-vs-painter-")
    {
        test::XvfbServer xvfb;
        EXPECT_FALSE(xvfb.display().empty());
        test::TempDir dir;
        const QString out = dir.path();
        const ProbeRun run = runProbe(xvfb.display(), out, GetParam(), extra);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        if (xvfb.display().empty() || run.exitCode != 0)
            return run.output;
        expectPathLines(run.output, GetParam(), cases);

        for (const test::PictureCase& c : cases) {
            const QImage shown(QDir(out).filePath(QString::fromStdString(test::pictureName(c)) + ".png"));
            EXPECT_FALSE(shown.isNull()) << test::pictureName(c);
            if (shown.isNull())
                continue;
            const QImage painted = painterPicture(c);
            const auto d = test::pictureDifference(painted, shown);
            EXPECT_TRUE(test::withinCanvasTolerance(d)) << test::pictureName(c) << ": " << d.describe();
            RecordProperty(test::pictureName(c), d.describe());
            if (saveFor == GetParam())
                saveSideBySide(painted, shown, test::pictureName(c), prefix);
        }
        return run.output;
    }
};

TEST_P(CanvasPicture, WindowMatchesThePainterForEveryRowStyle)
{
    if (!test::XvfbServer::installed())
        SORV_MISSING_SERVER("Xvfb is not installed (Debian package xvfb)");
    // Saved side by side: the GPU's triangles, and the window that paints each frame off its frame path.
    const bool painted = GetParam() == Setup::softwareSceneGraph;
    expectWindowMatchesPainter(test::pictureCases(), {}, painted ? Setup::softwareSceneGraph : Setup::emulatedGpu,
                               painted ? "canvas-painted-off-frame-path-" : "canvas-item-vs-painter-");
}

// Drive, strata, wall and waterfall: on the GPU path the scene item's triangles and the strata
// paper's texture, with birds, falling bricks and the stirred ink at the same step as the painter's.
// The paper's texture is made again only when the ink has changed.
TEST_P(CanvasPicture, WindowMatchesThePainterForEverySceneStyle)
{
    if (!test::XvfbServer::installed())
        SORV_MISSING_SERVER("Xvfb is not installed (Debian package xvfb)");
    const QString output = expectWindowMatchesPainter(test::scenePictureCases(), {"scenes"}, Setup::emulatedGpu);
    const char* uploads = GetParam() == Setup::softwareSceneGraph ? "paper uploads: unchanged 0, changed 0"
                                                                  : "paper uploads: unchanged 0, changed 1";
    EXPECT_TRUE(output.contains(uploads)) << output.toStdString();
}

// One window from a scene style to a row style and back (left to choose on llvmpipe: from the
// scene item to the painted picture and back): each frame shows the style it was given, none
// keeps the other path's picture. Then a painted style's new pictures reuse their texture.
TEST_P(CanvasPicture, WindowFollowsTheStyleAcrossPaths)
{
    if (!test::XvfbServer::installed())
        SORV_MISSING_SERVER("Xvfb is not installed (Debian package xvfb)");
    const QString output =
        expectWindowMatchesPainter(test::styleSwitchCases(), {"switch"}, Setup::realGpuOnly, "canvas-path-llvmpipe-");
    // Calm is painted (left to choose, or on the software scene graph), frame after frame at one
    // size: on OpenGL each new picture goes into the texture already shown.
    if (GetParam() == Setup::emulatedGpu)
        return;
    const QRegularExpression painted(R"(painted pictures: (\d+) more shown, (\d+) textures made)");
    const QRegularExpressionMatch m = painted.match(output);
    ASSERT_TRUE(m.hasMatch()) << output.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 3);
    if (GetParam() == Setup::realGpuOnly) {
        EXPECT_EQ(m.captured(2).toInt(), 0) << output.toStdString();
    }
}

// What lies over the canvas: leaf pops (on the GPU path additive triangles, on the painted path
// the painted item), the loop region and bars, and the gem with its halo (a cached texture) or the
// plain cursor, against paintCanvas with the same limits.
TEST_P(CanvasPicture, LayersOverTheCanvasMatchThePainter)
{
    if (!test::XvfbServer::installed())
        SORV_MISSING_SERVER("Xvfb is not installed (Debian package xvfb)");
    test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    test::TempDir dir;
    const QString out = dir.path();
    const ProbeRun run = runProbe(xvfb.display(), out, GetParam(), {"overlays"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    for (const test::OverlayCase& c : test::overlayCases()) {
        const std::string name = test::overlayName(c);
        const QImage shown(QDir(out).filePath(QString::fromStdString(name) + ".png"));
        ASSERT_FALSE(shown.isNull()) << name;
        test::OverlayScene scene(c);
        QImage painted(test::kPictureWidth, test::kPictureHeight, QImage::Format_ARGB32_Premultiplied);
        painted.fill(toQColor(Palette::of(vibeOf(c.canvas.style)).bg));
        QPainter p(&painted);
        paintCanvas(p, scene.state, scene.now);
        p.end();
        const auto d = test::pictureDifference(painted, shown);
        EXPECT_TRUE(test::withinCanvasTolerance(d)) << name << ": " << d.describe();
        RecordProperty(name, d.describe());
        if (GetParam() == Setup::emulatedGpu)
            saveSideBySide(painted, shown, "pops-" + name.substr(std::string("overlays-").size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasPicture,
                         ::testing::Values(Setup::emulatedGpu, Setup::softwareSceneGraph, Setup::realGpuOnly),
                         [](const auto& info) {
                             return info.param == Setup::emulatedGpu       ? "OpenGL"
                                 : info.param == Setup::softwareSceneGraph ? "SoftwareSceneGraph"
                                                                           : "LlvmpipeLeftToChoose";
                         });

} // namespace
} // namespace sorv
