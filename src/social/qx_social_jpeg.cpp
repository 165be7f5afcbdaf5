/*
 * Searches for the first JPEG encoding of an image that fits a byte limit, then writes it to disk.
 * Each attempt is encoded in memory, so the target path is not touched until one fits.
 */
#include "social/qx_social_jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace sorv::QXSocial {
namespace {

std::optional<QByteArray> encode(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

// Redraws the image at a (fractional) size in points, one pixel per point.
QImage redraw(const QImage& image, QSizeF size)
{
    // Rounded up so that a fractional edge keeps its pixel: 700.7 points wide gives 701 pixels.
    QImage out(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    painter.end();
    return out;
}

} // namespace

std::optional<QString> fitJPEG(const QImage& image, const QString& path, std::int64_t maxBytes)
{
    constexpr int kPasses = 4;
    constexpr int kQualities[] = {85, 70, 55, 40};
    QImage working = image;
    QSizeF points = image.deviceIndependentSize();
    std::optional<QByteArray> taken;
    for (int pass = 0; pass < kPasses && !taken; ++pass) {
        for (const int quality : kQualities) {
            std::optional<QByteArray> jpeg = encode(working, quality);
            if (jpeg && jpeg->size() <= maxBytes) {
                taken = std::move(jpeg);
                break;
            }
        }
        if (taken || pass == kPasses - 1)
            break;
        const QSizeF next = points * 0.7;
        if (next.width() < 320)
            break;
        // Shrinks the previous pass's result, so widths run 1000, 700, 490, 343. A 400-wide image
        // stops after the first pass, as 280 is under the floor. The first pass uses the image's
        // own pixels; later ones have one per point.
        working = redraw(working, next);
        points = next;
    }
    if (!taken)
        return std::nullopt;

    // From here on a failed open or write no longer leaves the old file in place.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*taken) != taken->size() || !file.flush())
        return std::nullopt;
    return path;
}

} // namespace sorv::QXSocial
