#include "video/frame_fit.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
int evenBelow(double v) { return std::max(0, int(std::floor(v / 2)) * 2); }
} // namespace

QRect fittedPictureRect(QSize picture, QSize frame)
{
    if (picture.isEmpty() || frame.isEmpty())
        return {};
    const double scale =
        std::min(double(frame.width()) / picture.width(), double(frame.height()) / picture.height());
    // Within half a pixel of the frame counts as filling it, so a picture of the frame's own
    // aspect gets no hairline bars from rounding.
    const auto side = [](double wanted, int whole) {
        return wanted >= whole - 1 ? whole & ~1 : std::max(2, evenBelow(wanted + 0.5));
    };
    const int width = side(picture.width() * scale, frame.width());
    const int height = side(picture.height() * scale, frame.height());
    return QRect(evenBelow((frame.width() - width) / 2.0), evenBelow((frame.height() - height) / 2.0), width, height);
}

} // namespace sorv
