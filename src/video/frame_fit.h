#pragma once

// Where a picture goes in a video frame of another size: scaled by one factor for both axes to
// the largest size that fits, centred, the rest of the frame left as bars (letterbox or
// pillarbox). Whole, even pixels, as 4:2:0 video needs. Pure function; any thread.

#include <QRect>
#include <QSize>

namespace sorv {

// The rectangle of `frame` that shows a picture of `picture`'s size, keeping its aspect; the whole
// frame when the two have the same aspect. Empty when either size is empty.
QRect fittedPictureRect(QSize picture, QSize frame);

} // namespace sorv
