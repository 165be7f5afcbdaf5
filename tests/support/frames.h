#pragma once

// Waiting for a Qt Quick window's next frame, for tests of QML views. Main thread.

#include "support/patience.h"

#include <QQuickWindow>
#include <QSignalSpy>

namespace sorv::test {

// Asks `window` for a frame and waits until it is on screen: the bindings, layouts and polish due
// when the call began are in it, and Qt Quick has handed on the touch moves it held for it. False
// when no frame came within the ceiling.
inline bool nextFrame(QQuickWindow& window)
{
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    return swapped.wait(kPatienceMs);
}

} // namespace sorv::test
