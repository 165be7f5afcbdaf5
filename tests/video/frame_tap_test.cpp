// The screen video's picture is taken where the window's tap stands in the drawing: what lies
// beneath shows, what stacks above it (the capture's own controls) does not, and no frame is
// drawn for the video alone. The window check needs Qt Quick's OpenGL scene graph, so this test
// runs it again in a child of its own on an Xvfb display (Mesa's llvmpipe).
#include "video/frame_tap_item.h"
#include "video/rendered_frames.h"
#include "support/xvfb_server.h"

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

// Blue stripes under a green box that moves; a red "stop control" above the tap in the corner.
constexpr char kWindow[] = R"(
import QtQuick
import QtQuick.Window
import Sorv.Video
Window {
    width: 400; height: 300
    color: "#0000ff"
    Rectangle { id: box; x: 0; y: 100; width: 80; height: 80; color: "#00ff00" }
    Timer { interval: 15; repeat: true; running: true; onTriggered: box.x = (box.x + 7) % 300 }
    Item {
        anchors.fill: parent
        z: 10
        VideoFrameTap { anchors.fill: parent }
        Rectangle { objectName: "control"; x: 330; y: 10; width: 60; height: 40; color: "#ff0000" }
    }
}
)";

struct TappedWindow {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    TappedWindow()
    {
        FrameTapItem::registerQmlType();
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

constexpr char kChildVariable[] = "SORV_FRAME_TAP_WINDOW";

TEST(FrameTap, TheVideoLeavesOutWhatStacksAboveTheTapAndKeepsWhatIsBeneath)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "the child runs only the window check";
    if (!test::XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(xvfb.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("GALLIUM_DRIVER", "llvmpipe");
    env.insert("QSG_RHI_BACKEND", "opengl");
    env.insert(kChildVariable, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FrameTapWindow.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(FrameTapWindow, CopiesLeaveOutTheControlAboveTheTap)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs in FrameTap's child, on its Xvfb display";
    TappedWindow w;
    ASSERT_TRUE(w.window);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    ASSERT_EQ(w.window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    RenderedFrames frames(*w.window);
    QImage picture;
    // The first pictures may be whole grabs; the copies the render thread takes follow.
    for (int i = 0; i < 20; ++i) {
        picture = frames.grab();
        QTest::qWait(30);
    }
    ASSERT_FALSE(picture.isNull());
    const qreal dpr = w.window->effectiveDevicePixelRatio();
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb underControl = rgb.pixel(int(360 * dpr), int(30 * dpr));
    EXPECT_FALSE(isRed(underControl)) << "the control above the tap is in the video";
    EXPECT_EQ(qBlue(underControl), 255) << "the window beneath the control is missing";

    // The window itself still shows the control.
    const QImage shown = w.window->grabWindow().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(isRed(shown.pixel(int(360 * dpr), int(30 * dpr))));

    // Moving content keeps coming: copies follow the box.
    const QImage later = frames.grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.grab() != later; }, 5000))
        << "the copies stopped following the window";
}

} // namespace
} // namespace sorv
