// The preview fitter on images that compress badly (seeded noise) and well (flat colour),
// against byte budgets.
#include "social/qx_social_jpeg.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace sorv;
using namespace sorv::test;

namespace {

QImage noise(int width, int height, unsigned seed = 7)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (rng() & 0xffffffu);
    }
    return image;
}

qint64 jpegSize(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes.size();
}

QImage scaled(const QImage& image, QSizeF size)
{
    QImage out(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return out;
}

QSize sizeOf(const QString& path)
{
    return QImageReader(path).size();
}

} // namespace

TEST(FitJPEG, QualityBeforeSize)
{
    TempDir dir;
    const QString path = dir.file("preview.jpg");
    const QImage card = noise(1200, 630);

    // A budget the first quality meets: written at full size.
    ASSERT_EQ(QXSocial::fitJPEG(card, path, 50'000'000), path);
    EXPECT_EQ(QFile(path).size(), jpegSize(card, 85));
    EXPECT_EQ(sizeOf(path), QSize(1200, 630));

    // A budget only the lowest quality meets: still the full size.
    const qint64 at40 = jpegSize(card, 40);
    ASSERT_LT(at40, jpegSize(card, 55));
    ASSERT_EQ(QXSocial::fitJPEG(card, path, at40), path);
    EXPECT_EQ(QFile(path).size(), at40);
    EXPECT_EQ(sizeOf(path), QSize(1200, 630));
}

TEST(FitJPEG, ScalesDownPassByPass)
{
    TempDir dir;
    const QString path = dir.file("preview.jpg");
    const QImage card = noise(1200, 630);
    // A budget just below the third pass's smallest encoding (0.49 of the size, quality 0.4)
    // leaves only the fourth pass, at 0.343 of the size.
    const QImage third = scaled(scaled(card, QSizeF(840, 441)), QSizeF(588, 308.7));
    const qint64 budget = jpegSize(third, 40) - 1;
    ASSERT_LE(jpegSize(scaled(third, QSizeF(411.6, 216.09)), 40), budget);
    ASSERT_EQ(QXSocial::fitJPEG(card, path, budget), path);
    const QSize written = sizeOf(path);
    EXPECT_NEAR(written.width(), 411.6, 1.0);
    EXPECT_NEAR(written.height(), 216.1, 1.0);
    EXPECT_LE(QFile(path).size(), budget);
}

TEST(FitJPEG, GivesUpAndLeavesTheOldFile)
{
    TempDir dir;
    const QString path = dir.file("preview.jpg");
    writeFile(path, "old preview");

    // Four passes are not enough for a tiny budget.
    EXPECT_EQ(QXSocial::fitJPEG(noise(1200, 630), path, 1000), std::nullopt);
    // 450 wide: one pass only, since 450 × 0.7 is below 320.
    const QImage narrow = noise(450, 450);
    EXPECT_EQ(QXSocial::fitJPEG(narrow, path, jpegSize(narrow, 40) - 1), std::nullopt);
    EXPECT_EQ(readFile(path), "old preview");

    // A fitting call replaces it.
    QImage flat(800, 400, QImage::Format_RGB32);
    flat.fill(QColor(30, 90, 120));
    ASSERT_EQ(QXSocial::fitJPEG(flat, path, 950'000), path);
    EXPECT_EQ(sizeOf(path), QSize(800, 400));
}

TEST(FitJPEG, UnwritablePathGivesNothing)
{
    TempDir dir;
    EXPECT_EQ(QXSocial::fitJPEG(noise(500, 300), dir.file("missing-folder/preview.jpg"), 950'000), std::nullopt);
}
