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

// A rounded rectangle's soft shadow, for a shape whose size changes or is large: the rectangle
// (`radius` at its corners) stands softShadowReach(blur) in from every side of `target`, and is
// painted blurred into it, in `color`. Along each side the blurred edge is the same everywhere
// past the corners, so one small blurred rectangle (its corners, and a few pixels of each side)
// is stretched to the size: `picture` keeps it between calls and is made again only when it no
// longer fits.
struct RoundedShadowPicture {
    QImage image;
    double radius = -1, dpr = 0, blur = -1;
    QColor color;
    bool stretchX = false, stretchY = false;
};
void paintRoundedShadow(QPainter& painter, QSizeF target, double radius, double dpr, double blur, const QColor& color,
                        RoundedShadowPicture& picture);

} // namespace sorv
