/*
 * Checks that the bundled fonts are what text is really drawn with. They are registered once
 * before the first test, and each test then looks at what Qt resolved, from the matched family and
 * weight through glyph outlines to painted pixels, because Qt quietly substitutes another font
 * when it cannot find the one asked for.
 */
#include "look/sorv_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace sorv {
namespace {

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(registerBundledFonts()); }
};

TEST_F(FontTest, BundledFamiliesResolveByNameAtEveryWeight)
{
    // Light and Black are expected at 400 and 700, the ends of the axis; QFontInfo reports the
    // font that was matched, not the one requested.
    for (QFont::Weight w : {QFont::Light, QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold, QFont::Black}) {
        const QFont font = sorvFont(15, w);
        const QFontInfo info(font);
        EXPECT_TRUE(info.family().startsWith("Finlandica")) << info.family().toStdString();
        EXPECT_EQ(info.weight(), sorvFontAxisWeight(w)) << w;
    }
    QFont pixel(QString::fromLatin1(kPixelFontName));
    EXPECT_EQ(QFontInfo(pixel).family(), "Micro 5");
}

TEST_F(FontTest, WeightsUseDistinctStaticInstances)
{
    QSet<QByteArray> outlines;
    for (QFont::Weight w : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        QFont font = sorvFont(40, w);
        QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());

        const auto glyphs = raw.glyphIndexesForString("W");
        ASSERT_EQ(glyphs.size(), 1);
        QPainterPath path = raw.pathForGlyph(glyphs[0]);
        // The key joins the width of the W, to three decimals, with its number of path elements.
        // Two weights sharing one face would give equal keys and leave fewer than four.
        QByteArray key = QByteArray::number(path.boundingRect().width(), 'f', 3);
        outlines.insert(key + QByteArray::number(path.elementCount()));
    }
    EXPECT_EQ(outlines.size(), 4);
}

TEST_F(FontTest, CjkGlyphsRender)
{
    const QString text = QString::fromUtf8("静聞効ł"); // and a Latin Extended letter the bundled subset lacks
    QTextLayout layout(text, sorvFont(24, QFont::Normal));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    // Fallback fonts can split the text into several runs, and a glyph index means something only
    // within its own run's font.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 g : run.glyphIndexes()) {
            EXPECT_NE(g, 0u) << run.rawFont().familyName().toStdString(); // 0 is the missing glyph
            ++glyphs;
        }
    }
    EXPECT_EQ(glyphs, 4);

    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has a block of its own so that it has finished before the pixels are read.
        QPainter p(&image);
        p.setFont(sorvFont(24, QFont::Normal));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 120, 40), Qt::AlignCenter, text);
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 128;
    EXPECT_GT(inked, 100);
}

} // namespace
} // namespace sorv
