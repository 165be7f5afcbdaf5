/*
 * Makes a blurred shadow picture and lays it onto a painter. softShadow() draws the shape into an
 * alpha mask, blurs that along rows and then columns, and tints the result. paintRoundedShadow()
 * asks it for the smallest picture that holds the corners, then stretches the uniform middle
 * across the target. The caller keeps that picture between calls, so a repaint, or a resize along
 * a stretched axis, needs no new blur.
 */
#include "kit/soft_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorv {

namespace {

std::vector<float> gaussianKernel(double deviation)
{
    // Three deviations to each side, so a deviation of 5 gives 31 weights. The deviation must be
    // above zero, as it is divided by below.
    const int half = std::max(1, int(std::ceil(3 * deviation)));
    std::vector<float> kernel(std::size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double w = std::exp(-0.5 * (i * i) / (deviation * deviation));
        kernel[std::size_t(i + half)] = float(w);
        sum += w;
    }
    // Dividing by the sum makes the weights add up to 1, so the inside of a large shape keeps its
    // full opacity although the tails are cut off.
    for (float& w : kernel)
        w = float(w / sum);
    return kernel;
}

// One pass of the separable blur over an alpha plane, along its rows or its columns.
void blurPass(std::vector<float>& plane, int width, int height, const std::vector<float>& kernel, bool rows)
{
    const int half = int(kernel.size() / 2);
    const int lines = rows ? height : width, length = rows ? width : height;
    // A copy of the line being blurred: the loop writes its results into the plane while
    // neighbouring pixels still need the old values.
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            return rows ? plane[std::size_t(l * width + i)] : plane[std::size_t(i * width + l)];
        };
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = at(i);
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            for (int k = -half; k <= half; ++k) {
                const int j = i + k;
                // Pixels past the border count as transparent, so a shape drawn closer to it than
                // the blur's reach has its shadow cut off there.
                if (j >= 0 && j < length)
                    sum += kernel[std::size_t(k + half)] * line[std::size_t(j)];
            }
            at(i) = sum;
        }
    }
}

} // namespace

double softShadowReach(double blur)
{
    // Three deviations, as the deviation is half the blur: blur 10 reaches 15.
    return 1.5 * std::max(blur, 0.0);
}

QImage softShadow(QSizeF size, double dpr, double blur, const QColor& color,
                  const std::function<void(QPainter&)>& shape)
{
    const QSize pixels = (size * dpr).toSize();
    if (pixels.isEmpty())
        return {};
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The scope ends the painter before the mask's pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        shape(painter);
    }
    const int width = pixels.width(), height = pixels.height();
    std::vector<float> plane(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            plane[std::size_t(y * width + x)] = row[x] / 255.0f;
    }
    if (blur > 0) {
        // The blur is in logical pixels and the plane in device pixels: blur 10 at a ratio of 2
        // gives a deviation of 10.
        const std::vector<float> kernel = gaussianKernel(blur / 2 * dpr);
        blurPass(plane, width, height, kernel, true);
        blurPass(plane, width, height, kernel, false);
    }
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    const QRgb ink = color.rgba();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Float rounding can carry a sum slightly past 1, which would overflow a channel.
            const double a = std::clamp(double(plane[std::size_t(y * width + x)]), 0.0, 1.0) * qAlpha(ink) / 255.0;
            // The format wants colours already multiplied by alpha: red 200 at half coverage of an
            // opaque colour is stored as 100.
            row[x] = qRgba(int(std::lround(qRed(ink) * a)), int(std::lround(qGreen(ink) * a)),
                           int(std::lround(qBlue(ink) * a)), int(std::lround(255 * a)));
        }
    }
    return out;
}

namespace {

// What one axis of the target takes from the picture: the whole of it, or its corners at their
// size with the few pixels between them stretched over the rest.
struct Span {
    double from, to; // in the picture, logical px
    double at, length; // in the target
};

// The picture's length along an axis: the target's, unless it is long enough to stretch.
constexpr double kStretchedMiddle = 4;

double cornerLength(double reach, double radius)
{
    // Past the rounding and a whole reach (and a pixel for the kernel's rounding up), the edge's
    // blur no longer sees the corner.
    return 2 * reach + radius + 1;
}

std::vector<Span> spans(double target, double corner, bool stretch)
{
    if (!stretch)
        return {{0, target, 0, target}};
    // For a target of 300 and a corner of 43, picture 0–43 stays in place, 43–47 is stretched over
    // 43–257, and 47–90 lands at 257.
    return {{0, corner, 0, corner},
            {corner, corner + kStretchedMiddle, corner, target - 2 * corner},
            {corner + kStretchedMiddle, 2 * corner + kStretchedMiddle, target - corner, corner}};
}

} // namespace

void paintRoundedShadow(QPainter& painter, QSizeF target, double radius, double dpr, double blur, const QColor& color,
                        RoundedShadowPicture& picture)
{
    const double reach = softShadowReach(blur);
    const QSizeF shape = target - QSizeF(2 * reach, 2 * reach);
    if (shape.width() <= 0 || shape.height() <= 0)
        return;
    // A radius can't exceed half the shorter side. The limited value is also the one compared
    // below, so larger radii share a picture.
    const double rounding = std::clamp(radius, 0.0, std::min(shape.width(), shape.height()) / 2);
    const double corner = cornerLength(reach, rounding);
    // Each axis decides for itself. With blur 10 and radius 12 the corner is 2 × 15 + 12 + 1 = 43,
    // so a side of 90 or more is stretched and a shorter one is drawn at its own length.
    const bool stretchX = target.width() >= 2 * corner + kStretchedMiddle;
    const bool stretchY = target.height() >= 2 * corner + kStretchedMiddle;
    const QSizeF size(stretchX ? 2 * corner + kStretchedMiddle : target.width(),
                      stretchY ? 2 * corner + kStretchedMiddle : target.height());
    // A stretched axis has a picture length that follows from radius and blur, so the size is
    // compared only along an axis that isn't stretched, and in device pixels.
    const bool fits = picture.radius == rounding && picture.dpr == dpr && picture.blur == blur &&
        picture.color == color && picture.stretchX == stretchX && picture.stretchY == stretchY &&
        (stretchX || picture.image.width() == qRound(size.width() * dpr)) &&
        (stretchY || picture.image.height() == qRound(size.height() * dpr));
    if (!fits) {
        picture = {softShadow(size, dpr, blur, color,
                              [&](QPainter& p) {
                                  p.setPen(Qt::NoPen);
                                  // Only the alpha reaches the mask; the shadow's colour is
                                  // applied after the blur.
                                  p.setBrush(Qt::black);
                                  p.drawRoundedRect(QRectF(QPointF(reach, reach), size - QSizeF(2 * reach, 2 * reach)),
                                                    rounding, rounding);
                              }),
                   rounding,
                   dpr,
                   blur,
                   color,
                   stretchX,
                   stretchY};
    }
    // A size that rounds to no pixels leaves a null picture.
    if (picture.image.isNull())
        return;
    // One piece when neither axis is stretched, three when one is, nine when both are. Source
    // rectangles are in the image's own pixels, hence the factor `dpr`.
    for (const Span& x : spans(target.width(), corner, stretchX))
        for (const Span& y : spans(target.height(), corner, stretchY))
            painter.drawImage(QRectF(x.at, y.at, x.length, y.length), picture.image,
                              QRectF(x.from * dpr, y.from * dpr, (x.to - x.from) * dpr, (y.to - y.from) * dpr));
}

} // namespace sorv
