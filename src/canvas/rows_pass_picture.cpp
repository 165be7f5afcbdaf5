/*
 * Keeps a still image and, when something moves, a second image holding a copy of it with the
 * moving rows on top. Each update() compares size, ratio, key and frame with the remembered ones
 * and repaints only the parts that differ. The still image is brought up to date first, because
 * the moving one starts from its pixels.
 */
#include "canvas/rows_pass_picture.h"

#include <QPainter>

#include <cstring>

namespace sorv {

namespace {

void clearTo(QImage& image, QSize pixels, double dpr)
{
    if (image.size() != pixels)
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A reused image still holds its last painting.
    image.fill(Qt::transparent);
}

} // namespace

bool RowsPassPicture::update(const BrushWaveformState& s, QSize pixels, double dpr, std::uint64_t frame)
{
    const bool still = hasStillRows(s, m_side) && !pixels.isEmpty();
    const bool moving = hasMovingRows(s, m_side) && !pixels.isEmpty();
    // Reports a change once, when the picture disappears; further empty updates return false.
    if (!still && !moving) {
        const bool was = m_shown;
        m_still = m_moving = QImage();
        m_hasStill = m_hasMoving = m_shown = false;
        return was;
    }
    const bool resized = pixels != m_pixels || dpr != m_dpr;
    m_pixels = pixels;
    m_dpr = dpr;
    const std::uint64_t key = still ? stillRowsKey(s, m_side) : 0;
    const bool stillChanged = resized || still != m_hasStill || key != m_stillKey;
    if (stillChanged) {
        m_stillKey = key;
        m_hasStill = still;
        if (still) {
            clearTo(m_still, pixels, dpr);
            QPainter p(&m_still);
            p.setRenderHint(QPainter::Antialiasing, true);
            paintStillRows(p, s, m_side);
            ++m_stillPaints;
        } else {
            m_still = QImage();
        }
    }
    // A changed still part forces this too, since the moving image contains a copy of it.
    const bool movingChanged = moving != m_hasMoving || (moving && (resized || stillChanged || frame != m_frame));
    m_hasMoving = moving;
    m_frame = frame;
    if (!stillChanged && !movingChanged && m_shown)
        return false;
    if (moving) {
        // The moving part over the still one, which is copied rather than painted again.
        if (still && m_moving.size() == pixels && m_moving.sizeInBytes() == m_still.sizeInBytes()) {
            // Reuses the moving image's storage instead of allocating a new one each frame; the
            // equal byte counts checked above keep the copy within both buffers.
            std::memcpy(m_moving.bits(), m_still.constBits(), std::size_t(m_still.sizeInBytes()));
            m_moving.setDevicePixelRatio(dpr);
        } else if (still) {
            m_moving = m_still.copy();
        } else {
            clearTo(m_moving, pixels, dpr);
        }
        QPainter p(&m_moving);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintMovingRows(p, s, m_side);
    } else {
        m_moving = QImage();
    }
    m_shown = true;
    return true;
}

} // namespace sorv
