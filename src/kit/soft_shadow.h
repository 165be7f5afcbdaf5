#pragma once

// A shape's soft shadow as a picture, for the drawn items that cast one (QXIcon's shadow, the
// text shadow): the shape, drawn in opaque ink into a mask, blurred by `blur` (a Gaussian of
// deviation blur / 2, as the shadows' radius means everywhere in the kit) and filled with `color`.
//
// Threads: pure functions, any thread.

#include <QColor>
#include <QImage>
#include <QSizeF>

#include <functional>

class QPainter;

namespace sorv {

// How far a blur of `blur` reaches beyond the shape: three deviations, where all but a trace has
// faded.
double softShadowReach(double blur);

// A picture of `size` logical px at `dpr` device px each: `shape` draws into it (logical
// coordinates, any opaque colour), and the picture is its outline blurred, in `color`.
QImage softShadow(QSizeF size, double dpr, double blur, const QColor& color,
                  const std::function<void(QPainter&)>& shape);

} // namespace sorv
