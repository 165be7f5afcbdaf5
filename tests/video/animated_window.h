#pragma once

// A window whose picture changes all the time (a box moving across stripes), for the screen
// video's tests, and the recorder's view of it: its pictures are taken at a tap over everything,
// as the app takes them.

#include "video/window_screen_recorder.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace sorv::test {

class AnimatedWindow {
public:
    AnimatedWindow(int width, int height);
    QQuickWindow* window() const { return window_.get(); }
    // What the recorder grabs: this window while it shows.
    std::function<std::optional<WindowFrames>()> frames() const;

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace sorv::test
