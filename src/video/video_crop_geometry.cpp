/*
 * Turns a crop request in window points into a pixel rectangle of the recording, and a nominal
 * frame rate into a whole one. videoCropRect refuses bad input before it divides, then scales,
 * rounds outward, clamps and trims to even sizes, in that order. Neither function keeps state.
 */
#include "video/video_crop_geometry.h"

#include <algorithm>
#include <cmath>

namespace sorv {

std::variant<VideoCropRect, CaptureError> videoCropRect(const VideoCropRequest& request, int naturalWidth,
                                                        int naturalHeight)
{
    const QRectF& r = request.rect;
    const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
        std::isfinite(r.height()) && std::isfinite(request.screenWidth) && std::isfinite(request.screenHeight);
    // NaN passes a <= 0 test, so finiteness is checked on its own; a zero size would divide by
    // zero below.
    if (!finite || request.screenWidth <= 0 || request.screenHeight <= 0)
        return CaptureError::exportFailed(QStringLiteral("the crop area isn't a finite size"));
    if (naturalWidth < 2 || naturalHeight < 2)
        return CaptureError::exportFailed(QStringLiteral("no video track"));

    const double sx = naturalWidth / request.screenWidth;
    const double sy = naturalHeight / request.screenHeight;
    const double x0 = r.x() * sx;
    const double y0 = r.y() * sy;
    const double x1 = x0 + std::fabs(r.width()) * sx;
    const double y1 = y0 + std::fabs(r.height()) * sy;
    // The integral rectangle, then only what lies inside the picture: reading beyond it would
    // read outside the recording's frame.
    const double left = std::clamp(std::floor(x0), 0.0, double(naturalWidth));
    const double top = std::clamp(std::floor(y0), 0.0, double(naturalHeight));
    const double right = std::clamp(std::ceil(x1), 0.0, double(naturalWidth));
    const double bottom = std::clamp(std::ceil(y1), 0.0, double(naturalHeight));
    VideoCropRect out;
    out.x = int(left);
    out.y = int(top);
    const int width = int(right - left);
    const int height = int(bottom - top);
    // An odd size loses its last column and the origin stays: at scale 3, x 10.5 and width 100
    // span 31.5 to 331.5, so 31 to 332, and 301 becomes 300.
    out.width = width - width % 2;
    out.height = height - height % 2;
    if (out.width < 2 || out.height < 2)
        return CaptureError::exportFailed(QStringLiteral("the crop area is empty"));
    return out;
}

int videoCropFrameRate(double nominalFrameRate)
{
    if (!std::isfinite(nominalFrameRate))
        return 24;
    const double rounded = std::round(nominalFrameRate); // halves away from zero
    // 29.97 gives 30 and 12 gives 24; the cap keeps the conversion to int in range.
    return rounded < 24 ? 24 : int(std::min(rounded, 1000.0));
}

} // namespace sorv
