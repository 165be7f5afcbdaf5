// The canvas item in a real window on an Xvfb display of the test's own, against the painter's
// picture of the same frame, for every row style on scenes S and M at zoom 1 and 16:
//  - with Mesa's software OpenGL (llvmpipe) the layers are the GPU's triangles, and the event
//    log says the scene graph draws;
//  - with the software scene graph the window falls back to the painted path by itself, and the
//    log says so;
//  - left to choose, a window on llvmpipe paints too (an emulated GPU is slower than the strips).
// Limits (test::withinCanvasTolerance): mean ≤ 3/255 per channel, any 8 × 8 block's mean ≤ 40/255.
// The block bound fails a missing, moved or recoloured shape or a wrong layer order; the edges
// of the GPU's multisampled triangles may differ from the painter's antialiasing.

#include "canvas/canvas_render.h"
#include "canvas/view/canvas_picture_cases.h"
#include "look/palette.h"
#include "support/picture_difference.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>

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

ProbeRun runProbe(const std::string& display, const QString& outDir, Setup setup)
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
    probe.start(SORV_CANVAS_PICTURE_PROBE, args);
    if (!probe.waitForFinished(120000))
        probe.kill();
    return {probe.exitCode(), QString::fromLocal8Bit(probe.readAll())};
}

class CanvasPicture : public ::testing::TestWithParam<Setup> {};

TEST_P(CanvasPicture, WindowMatchesThePainterForEveryRowStyle)
{
    if (!test::XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    test::TempDir dir;
    const QString out = dir.path();
    const ProbeRun run = runProbe(xvfb.display(), out, GetParam());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const char* path = GetParam() == Setup::emulatedGpu ? "canvas.path scene graph, OpenGL (llvmpipe"
        : GetParam() == Setup::realGpuOnly              ? "canvas.path painted (llvmpipe"
                                                        : "canvas.path painted";
    EXPECT_TRUE(run.output.contains(path)) << run.output.toStdString();

    for (const test::PictureCase& c : test::pictureCases()) {
        const QImage shown(QDir(out).filePath(QString::fromStdString(test::pictureName(c)) + ".png"));
        ASSERT_FALSE(shown.isNull()) << test::pictureName(c);
        const auto d = test::pictureDifference(painterPicture(c), shown);
        EXPECT_TRUE(test::withinCanvasTolerance(d)) << test::pictureName(c) << ": " << d.describe();
        RecordProperty(test::pictureName(c), d.describe());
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
