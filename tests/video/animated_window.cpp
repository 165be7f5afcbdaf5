/*
 * Shows a Qt Quick window whose box a QML timer keeps moving, and hands out a function that finds
 * its pictures while it shows. If the QML creates no window, the pointer stays null: the
 * constructor skips sizing and showing, and the function from frames() returns nothing.
 */
#include "animated_window.h"

#include "video/frame_tap_item.h"
#include "video/rendered_frames.h"

#include <QQmlComponent>

namespace sorv::test {

AnimatedWindow::AnimatedWindow(int width, int height)
{
    QQmlComponent component(&engine_);
    component.setData(QStringLiteral(R"(
import QtQuick
import QtQuick.Window
import Sorv.Video
Window {
    color: "#203040"
    Repeater {
        model: 8
        Rectangle { x: index * parent.width / 8; width: parent.width / 16; height: parent.height; color: "#305070" }
    }
    Rectangle {
        id: box
        width: 120; height: 120; y: (parent.height - height) / 2; color: "#f0c040"
    }
    // Moved by a timer on the event loop (not an animation): every grab sees a new place.
    Timer {
        interval: 15; repeat: true; running: true
        onTriggered: box.x = (box.x + 9) % (box.parent.width - box.width)
    }
    // Where the pictures are taken, as on the app's recording screen.
    VideoFrameTap { anchors.fill: parent; z: 1 }
}
)")
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/animated.qml")));
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (window_) {
        window_->resize(width, height);
        window_->show();
    }
}

std::function<std::optional<WindowFrames>()> AnimatedWindow::frames() const
{
    // The lambda keeps this bare pointer, so it must not be called once the AnimatedWindow is
    // gone.
    QQuickWindow* w = window_.get();
    return [w]() -> std::optional<WindowFrames> {
        if (!w || !w->isVisible())
            return std::nullopt;
        // As the app takes them: copies of what the render thread draws.
        auto frames = std::make_shared<RenderedFrames>(*w);
        // The grab function shares ownership of the RenderedFrames, which lives as long as any
        // copy of it. The size is in device pixels: 1280 × 800 at ratio 2 gives 2560 × 1600.
        return WindowFrames{[frames] { return frames->grab(); }, w->size() * w->devicePixelRatio()};
    };
}

} // namespace sorv::test
