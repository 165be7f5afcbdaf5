/*
 * Pins down the motion helpers and the style tokens by number. The generator must repeat its
 * sequence bit for bit; spring, pulse and approach must stay bounded when a time step is too long;
 * particles live in a fixed ring that update advances and draw paints. Painting is judged from the
 * pixels of a small black image, where added light shows up directly.
 */
#include "look/qx_motion.h"
#include "look/qx_style.h"
#include "look/sorv_font.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace sorv {
namespace {

TEST(KitMotion, RngSequencesAreBitExact)
{
    QXRng leaf(0x7E1D);
    const std::uint32_t expected[] = {4156089980u, 2241162023u, 918713535u, 1927330357u, 3512939558u};
    for (std::uint32_t s : expected) {
        const float v = leaf.next();
        EXPECT_EQ(leaf.state, s);
        // The low 24 bits over 16777215 give 0 to 1 with both ends included; 24 bits fit a float
        // exactly, so strict equality is possible.
        EXPECT_EQ(v, float(s & 0xFFFFFFu) / 16777215.0f);
    }
    // Seed 0 behaves as seed 74565, in its values and in the state it ends with.
    QXRng zero(0), same(74565);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zero.next(), same.next());
    EXPECT_EQ(zero.state, same.state);
}

TEST(KitMotion, SpringAndPulseClampTheirSteps)
{
    QXSpring a = QXSpring::make(0, 26, 0.5f);
    a.target = 1;
    QXSpring b = a;
    // A step of 0.1 must land exactly where 0.033 does, so a long frame counts for no more than
    // 0.033.
    a.step(0.1f);
    b.step(0.033f);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.vel, b.vel);
    EXPECT_GT(a.v, 0.0f);

    QXSpring r = QXSpring::make(5, 1, 1);
    r.reset(0.25f);
    EXPECT_EQ(r.target, 1.0f);
    EXPECT_EQ(r.omega, 26.0f);

    QXPulse p = QXPulse::make(0);
    p.fire();
    p.tick(0.15f);
    EXPECT_FLOAT_EQ(p.t, 0.5f);
    p.tick(1.0f);
    EXPECT_EQ(p.t, 0.0f);

    float value = 0;
    // Uncapped, a product of 100 would throw the value from 0 to 1000 instead of onto 10.
    qxApproach(value, 10, 100, 1); // rate × dt capped at 1
    EXPECT_EQ(value, 10.0f);
}

TEST(KitMotion, ParticleRingOverwritesTheOldestSlot)
{
    QXParticles ps;
    EXPECT_EQ(ps.rng.state, 0xBEEFu);
    // The ring has 512 slots, so the 513th particle, at x = 512, replaces the first in slot 0 and
    // the cursor moves on to 1; slot 1 still holds the second.
    for (int i = 0; i < 513; ++i)
        ps.emitParticles(1, float(i), 0, 0, 0, 10, 1, 2, Rgba::white(1));
    EXPECT_EQ(ps.cursor, 1);
    EXPECT_EQ(ps.p[0].x, 512.0f);
    EXPECT_EQ(ps.p[1].x, 1.0f);

    QXParticles one;
    one.emitParticles(1, 0, 0, 10, 0, 0, 1, 1, Rgba::white(1));
    const float life = one.p[0].life;
    one.update(0.1f);
    EXPECT_FLOAT_EQ(one.p[0].x, 1.0f); // old velocity
    EXPECT_FLOAT_EQ(one.p[0].vx, 10.0f * 0.88f); // then air drag
    EXPECT_FLOAT_EQ(one.p[0].vy, 26.0f); // and the downward pull
    // 0.1 has already gone by, so another full life is bound to pass the end.
    one.update(life);
    EXPECT_FALSE(one.p[0].alive);
}

int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qRed(image.pixel(x, y)) > 0;
    return lit;
}

TEST(KitMotion, GlowAndParticlesPaintAdditively)
{
    const auto paint = [](auto draw) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        draw(p);
        p.end();
        return image;
    };
    const QRectF r(15, 15, 10, 10);
    EXPECT_EQ(litPixels(paint([&](QPainter& p) { qxGlow(p, r, Rgba::white(1), 4, 8, 0.01f); })), 0);
    EXPECT_EQ(litPixels(paint([&](QPainter& p) { qxGlow(p, r, Rgba::white(1), 0, 8, 1.0f); })), 0);
    const QImage glow = paint([&](QPainter& p) { qxGlow(p, r, Rgba::white(1), 4, 8, 1.0f); });
    // The rectangle covers 100 pixels itself, so more than 100 means the light spills past its
    // edges.
    EXPECT_GT(litPixels(glow), 100);
    EXPECT_GT(qRed(glow.pixel(20, 20)), qRed(glow.pixel(12, 20))); // brighter toward the middle
    EXPECT_EQ(qRed(glow.pixel(2, 2)), 0); // nothing past the spread

    QXParticles ps;
    // One particle reaches about 0.5 * 255 = 128 in red, and so would two painted over each other;
    // only adding them gets above 200.
    ps.emitParticles(2, 20, 20, 0, 0, 0, 1, 4, Rgba::rgb(0.5, 0, 0));
    const QImage two = paint([&](QPainter& p) { ps.draw(p); });
    EXPECT_GT(qRed(two.pixel(20, 20)), 200); // two overlapping particles add up
}

TEST(KitTokens, AppAccentsByExactTag)
{
    EXPECT_EQ(qxAppAccent("tarnivell"), Rgba::rgb(0.227, 0.573, 1.0));
    EXPECT_EQ(qxAppAccent("sorv"), qxSorvAccent);
    EXPECT_EQ(qxAppAccent("hobb"), qxHobbAccent);
    EXPECT_EQ(qxAppAccent("Sorv"), qxMuted);
    EXPECT_EQ(qxAppAccent(""), qxMuted);
    EXPECT_EQ(qxFill, (Rgba{1, 1, 1, 0.07}));
}

TEST(KitTokens, FontWeightAxis)
{
    // Weights are held between 400 and 700, so ExtraBold and Black land on Bold's value, and Thin
    // and Light on Normal's.
    EXPECT_EQ(sorvFontAxisWeight(QFont::Bold), 700);
    EXPECT_EQ(sorvFontAxisWeight(QFont::Black), 700);
    EXPECT_EQ(sorvFontAxisWeight(QFont::ExtraBold), 700);
    EXPECT_EQ(sorvFontAxisWeight(QFont::DemiBold), 600);
    EXPECT_EQ(sorvFontAxisWeight(QFont::Medium), 500);
    EXPECT_EQ(sorvFontAxisWeight(QFont::Normal), 400);
    EXPECT_EQ(sorvFontAxisWeight(QFont::Light), 400);
    EXPECT_EQ(sorvFontAxisWeight(QFont::Thin), 400);
    EXPECT_EQ(sorvFont(15, QFont::Bold), sorvFont(15, QFont::Black));
    EXPECT_EQ(sorvFont(15, QFont::Light).weight(), 400);
    EXPECT_EQ(qxFont(18, QFont::Bold), sorvFont(18, QFont::Bold));
}

} // namespace
} // namespace sorv
