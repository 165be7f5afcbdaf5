/*
 * Keeps one side's still rows as an image and repaints it when the key, pixel size or ratio
 * changes; update() also returns true once when the picture goes away.
 */
#include "canvas/rows_still_picture.h"

#include <QPainter>

namespace sorv {

bool RowsStillPicture::update(const BrushWaveformState& s, QSize pixels, double dpr)
{
    if (!hasStillRows(s, m_side) || pixels.isEmpty()) {
        const bool was = shown();
        m_picture = QImage();
        return was;
    }
    const std::uint64_t key = stillRowsKey(s, m_side);
    // The empty branch drops the image but leaves `m_key` and `m_dpr`, so their matching alone
    // does not prove there is a picture.
    if (shown() && key == m_key && pixels == m_picture.size() && dpr == m_dpr)
        return false;
    m_key = key;
    m_dpr = dpr;
    if (m_picture.size() != pixels)
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(dpr);
    m_picture.fill(Qt::transparent);
    QPainter p(&m_picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    paintStillRows(p, s, m_side);
    ++m_paints;
    return true;
}

} // namespace sorv
