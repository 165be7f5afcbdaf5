// A shape's soft shadow picture: a straight edge fades as the blurred edge does, at the colour's
// opacity, reaching the whole radius; a thin stroke's shadow is fainter than a solid's; the device
// pixel ratio keeps the fade in logical pixels.

#include "kit/blur_rings.h"
#include "kit/soft_shadow.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// The shadow's opacity at logical (x, y).
double alphaAt(const QImage& shadow, double x, double y)
{
    const double dpr = shadow.devicePixelRatio();
    return qAlpha(shadow.pixel(int(x * dpr), int(y * dpr))) / 255.0;
}

TEST(SoftShadow, AnEdgeFadesAsTheBlurredEdgeDoes)
{
    for (const double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        // The left half of an 80 px square, its edge at x = 40 (and the shape running on past the
        // picture's top, bottom and left); black at 0.65, blurred by 10.
        const QImage shadow = softShadow(QSizeF(80, 80), dpr, 10, QColor(0, 0, 0, 166), [](QPainter& p) {
            p.fillRect(QRectF(-40, -40, 80, 160), Qt::black);
        });
        ASSERT_EQ(shadow.size(), QSize(int(80 * dpr), int(80 * dpr)));
        for (double d : {-12.0, -6.0, -2.0, 0.0, 3.0, 6.0, 10.0, 14.0}) {
            SCOPED_TRACE(d);
            const int pixel = int((40 + d) * dpr);
            const double distance = (pixel + 0.5) / dpr - 40; // the pixel's centre
            EXPECT_NEAR(qAlpha(shadow.pixel(pixel, int(40 * dpr))) / 255.0, 0.65 * blurredEdgeCoverage(distance, 10),
                        0.012);
        }
        EXPECT_GT(alphaAt(shadow, 50.5, 40), 0.004) << "the fade stops short of the radius";
    }
}

TEST(SoftShadow, AThinStrokeCastsAFainterShadow)
{
    const auto peak = [](double width) {
        const QImage shadow = softShadow(QSizeF(60, 80), 1, 10, Qt::black,
                                         [&](QPainter& p) { p.fillRect(QRectF(30 - width / 2, -40, width, 160), Qt::black); });
        return alphaAt(shadow, 30, 40);
    };
    EXPECT_NEAR(peak(2), blurredBandCoverage(0, 2, 10), 0.02);
    EXPECT_LT(peak(2), peak(8));
    EXPECT_LT(peak(8), peak(40));
    // Nothing blurred: the shape as it is.
    const QImage sharp = softShadow(QSizeF(20, 20), 1, 0, Qt::black, [](QPainter& p) { p.fillRect(QRectF(0, 0, 10, 20), Qt::black); });
    EXPECT_EQ(qAlpha(sharp.pixel(5, 5)), 255);
    EXPECT_EQ(qAlpha(sharp.pixel(15, 5)), 0);
}

} // namespace
