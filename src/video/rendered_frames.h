#pragma once

// The pictures a Qt Quick window shows, for the screen video. Where the window's scene graph
// draws with OpenGL, a copy is read back on its render thread right after a frame is drawn (or,
// where the window holds a FrameTapItem, at the moment the drawing reaches it, so what stacks
// above the tap stays out), and only when one was asked for since the last: nothing is drawn for
// the copy, and the GUI thread never waits for it. A window still since the last copy is still
// that picture. Under the software scene graph, a window with a tap keeps a picture of its own up
// to date as each frame's drawing reaches the tap: what was drawn again beneath it is copied from
// the painter's device, the rest is as it was. Elsewhere (no tap, other APIs) the window is
// grabbed (QQuickWindow::grabWindow).
//
// Threads: made, asked and destroyed on the GUI thread; the copy is taken on the window's render
// thread and handed over under a lock.

#include <QImage>
#include <QMetaObject>
#include <QPointer>

#include <memory>

class QQuickWindow;

namespace sorv {

class FrameTapItem;

class RenderedFrames {
public:
    struct Shared;

    explicit RenderedFrames(QQuickWindow& window);
    ~RenderedFrames();
    RenderedFrames(const RenderedFrames&) = delete;
    RenderedFrames& operator=(const RenderedFrames&) = delete;

    // The newest copy of what the window shows, and a copy of the next frame asked for (the
    // window draws once more when it showed frames that were not copied). Grabs the window
    // while there is no copy yet, or where copies can't be taken.
    QImage grab();

private:
    // Hands the reading to the window's tap when it has one (a new one since the last grab).
    void followTap(QQuickWindow& window);
    QImage readBackCopy(QQuickWindow& window);
    QImage paintedCopy(QQuickWindow& window);

    QPointer<QQuickWindow> window_;
    QPointer<FrameTapItem> tap_;
    std::shared_ptr<Shared> shared_;
    QMetaObject::Connection rendered_;
};

} // namespace sorv
