#pragma once

// The window's picture for the screen video, without the app's own capture controls: every item
// with a `hiddenFromVideo` property (the video's stop control) has it set for the grab only. A
// grab renders a frame of its own and never shows it, so the window on screen keeps the controls.
// Main thread.

#include <QImage>

class QQuickWindow;

namespace sorv {

QImage grabWindowForVideo(QQuickWindow& window);

} // namespace sorv
