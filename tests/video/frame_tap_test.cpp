// The screen video's picture is taken where the window's tap stands in the drawing: what lies
// beneath shows, what stacks above it (the capture's own controls) does not, and no frame is
// drawn for the video alone. The window check needs a real window with Qt Quick's OpenGL or
// software scene graph, so this test runs it again in a child of its own for each, on an Xvfb
// display (Mesa's llvmpipe).
#include "video/frame_tap_item.h"
#include "video/rendered_frames.h"
#include "support/xvfb_server.h"
#include "support/patience.h"
#include "support/missing_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

// Blue stripes under a green box that moves; a red "stop control" above the tap in the corner,
// rounded as the capture's own (the software scene graph draws nothing again beneath an opaque
// item, so what stacks above the tap is translucent to it).
constexpr char kWindow[] = R"(
import QtQuick
import QtQuick.Window
import Sorv.Video
Window {
    width: 400; height: 300
    color: "#0000ff"
    Rectangle { id: box; x: 0; y: 100; width: 80; height: 80; color: "#00ff00" }
    Timer { objectName: "mover"; interval: 15; repeat: true; running: true; onTriggered: box.x = (box.x + 7) % 300 }
    Item {
        anchors.fill: parent
        z: 10
        VideoFrameTap { anchors.fill: parent }
        Rectangle { objectName: "control"; x: 330; y: 10; width: 60; height: 40; radius: 6; color: "#ff0000" }
    }
}
)";
// The control's place, and a margin for its edge's antialiasing.
const QRect kControl(326, 6, 68, 48);

struct TappedWindow {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    TappedWindow()
    {
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/tapped.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            ADD_FAILURE() << component.errorString().toStdString();
    }
};

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

// Whether `picture` shows what `shown` shows, leaving out the control's place.
bool sameBesideControl(const QImage& picture, const QImage& shown, qreal dpr)
{
    const QImage a = picture.convertToFormat(QImage::Format_RGB32);
    const QImage b = shown.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return false;
    const QRect control(kControl.topLeft() * dpr, kControl.size() * dpr);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!control.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// The child's scene graph: "OpenGL" or "software".
constexpr char kChildVariable[] = "SORV_FRAME_TAP_WINDOW";

TEST(FrameTap, TheVideoLeavesOutWhatStacksAboveTheTapAndKeepsWhatIsBeneath)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the child runs only the window check";
    if (!test::XvfbServer::installed())
        SORV_MISSING_SERVER("Xvfb is not installed (Debian package xvfb)");
    test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    const struct {
        const char* sceneGraph;
        const char* variable;
        const char* value;
    } sceneGraphs[] = {
        {"OpenGL", "QSG_RHI_BACKEND", "opengl"},
        {"software", "QT_QUICK_BACKEND", "software"},
    };
    for (const auto& c : sceneGraphs) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(xvfb.display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.insert("GALLIUM_DRIVER", "llvmpipe");
        env.remove("QSG_RHI_BACKEND");
        env.remove("QT_QUICK_BACKEND");
        env.insert(c.variable, c.value);
        env.insert(kChildVariable, c.sceneGraph);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FrameTapWindow.*"});
        ASSERT_TRUE(child.waitForFinished(60000)) << c.sceneGraph;
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << c.sceneGraph << ": " << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << c.sceneGraph << ": " << output.toStdString();
    }
}

TEST(FrameTapWindow, CopiesLeaveOutTheControlAboveTheTap)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs in FrameTap's child, on its Xvfb display";
    TappedWindow w;
    ASSERT_TRUE(w.window);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    const bool software = qEnvironmentVariable(kChildVariable) == QLatin1String("software");
    ASSERT_EQ(w.window->rendererInterface()->graphicsApi(),
              software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);

    RenderedFrames frames(*w.window);
    const qreal dpr = w.window->effectiveDevicePixelRatio();
    QImage picture;
    // The first pictures may be whole grabs; the copies the render thread takes follow, however
    // late a busy machine runs it.
    const auto copied = [&] {
        picture = frames.grab();
        if (picture.isNull())
            return false;
        const QRgb pixel = picture.convertToFormat(QImage::Format_RGB32).pixel(int(360 * dpr), int(30 * dpr));
        return !isRed(pixel) && qBlue(pixel) == 255;
    };
    static_cast<void>(QTest::qWaitFor(copied, sorv::test::kPatienceMs)); // the checks below tell what is wrong
    ASSERT_FALSE(picture.isNull());
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb underControl = rgb.pixel(int(360 * dpr), int(30 * dpr));
    EXPECT_FALSE(isRed(underControl)) << "the control above the tap is in the video";
    EXPECT_EQ(qBlue(underControl), 255) << "the window beneath the control is missing";

    // The window itself still shows the control.
    const QImage shown = w.window->grabWindow().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(isRed(shown.pixel(int(360 * dpr), int(30 * dpr))));

    // Moving content keeps coming: copies follow the box.
    const QImage later = frames.grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.grab() != later; }, sorv::test::kPatienceMs))
        << "the copies stopped following the window";

    // Once the box stops, the picture is the window beside the control: no part of it left
    // behind where the box was.
    QObject* mover = w.window->findChild<QObject*>(QStringLiteral("mover"));
    ASSERT_TRUE(mover);
    mover->setProperty("running", false);
    const QImage still = w.window->grabWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameBesideControl(frames.grab(), still, dpr); }, sorv::test::kPatienceMs))
        << "the picture is not the window beneath the control";

    // A window made narrower (an odd width): the picture is the window's new size, every column
    // of it the window's own.
    w.window->resize(333, 300);
    const QSize pixels = w.window->size() * dpr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.grab().size() == pixels; }, sorv::test::kPatienceMs))
        << "the picture is " << frames.grab().width() << " × " << frames.grab().height() << ", the window "
        << pixels.width() << " × " << pixels.height();
    const QImage narrower = w.window->grabWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sameBesideControl(frames.grab(), narrower, dpr); }, sorv::test::kPatienceMs))
        << "the narrower window's picture is not the window";
}

} // namespace
} // namespace sorv
