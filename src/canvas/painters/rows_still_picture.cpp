/*
 * Compares key, pixel size and ratio before repainting, and also reports a change when a shown
 * picture is dropped.
 */
#include "canvas/painters/rows_still_picture.h"

#include <QPainter>

namespace sorv {

bool RowsStillPicture::update(const BrushWaveformState& s, QSize pixels, double dpr)
{
    if (!hasStillRows(s, side_) || pixels.isEmpty()) {
        const bool was = shown();
        picture_ = QImage();
        return was;
    }
    const std::uint64_t key = stillRowsKey(s, side_);
    if (shown() && key == key_ && pixels == picture_.size() && dpr == dpr_)
        return false;
    key_ = key;
    dpr_ = dpr;
    if (picture_.size() != pixels)
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that it draws in item units: at a ratio of 2, 200 pixels
    // span 100 units.
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::transparent);
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing, true);
    paintStillRows(p, s, side_);
    ++paints_;
    return true;
}

} // namespace sorv
