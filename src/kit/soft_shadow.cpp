#include "kit/soft_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorv {

namespace {

std::vector<float> gaussianKernel(double deviation)
{
    const int half = std::max(1, int(std::ceil(3 * deviation)));
    std::vector<float> kernel(std::size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double w = std::exp(-0.5 * (i * i) / (deviation * deviation));
        kernel[std::size_t(i + half)] = float(w);
        sum += w;
    }
    for (float& w : kernel)
        w = float(w / sum);
    return kernel;
}

// One pass of the separable blur over an alpha plane, along its rows or its columns.
void blurPass(std::vector<float>& plane, int width, int height, const std::vector<float>& kernel, bool rows)
{
    const int half = int(kernel.size() / 2);
    const int lines = rows ? height : width, length = rows ? width : height;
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
            const double a = std::clamp(double(plane[std::size_t(y * width + x)]), 0.0, 1.0) * qAlpha(ink) / 255.0;
            row[x] = qRgba(int(std::lround(qRed(ink) * a)), int(std::lround(qGreen(ink) * a)),
                           int(std::lround(qBlue(ink) * a)), int(std::lround(255 * a)));
        }
    }
    return out;
}

} // namespace sorv
