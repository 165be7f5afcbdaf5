/*
 * Animates short-lived sparks in a fixed ring of slots and paints additive glows. emitParticles
 * fills slots, update ages and moves the live ones, and draw derives size and opacity from the
 * share of life left.
 */
#include "look/qx_motion.h"

#include <QPainter>
#include <QRectF>

namespace sorv {

void QXParticles::emitParticles(int n, float x, float y, float vx, float vy, float spread, float life, float size,
                                Rgba color)
{
    for (int i = 0; i < n; ++i) {
        const float r1 = rng.next();
        const float r2 = rng.next();
        const float r3 = rng.next();
        const float r4 = rng.next();
        P& q = p[std::size_t(cursor)];
        q.x = x;
        q.y = y;
        // r1 from 0…1 becomes an offset from -spread to +spread; life and size below are scaled by
        // 0.5 to 1.5.
        q.vx = vx + (2 * r1 - 1) * spread;
        q.vy = vy + (2 * r2 - 1) * spread;
        q.life = q.maxLife = (r3 + 0.5f) * life;
        q.size = (r4 + 0.5f) * size;
        q.color = color;
        q.alive = true;
        // The ring wraps without looking at alive, so a new particle replaces the oldest slot even
        // if that one is still live.
        cursor = (cursor + 1) % kCapacity;
    }
}

void QXParticles::update(float dt)
{
    for (P& q : p) {
        if (!q.alive)
            continue;
        q.life -= dt;
        if (q.life > 0) {
            q.x += q.vx * dt;
            q.y += q.vy * dt;
            q.vx *= 1 - 1.2f * dt;
            q.vy += 260 * dt;
        } else {
            q.alive = false;
        }
    }
}

void QXParticles::draw(QPainter& painter) const
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setPen(Qt::NoPen);
    for (const P& q : p) {
        if (!q.alive)
            continue;
        const float f = q.life / q.maxLife;
        // At half life a particle of size 10 is 7 wide with opacity 0.46, which replaces the
        // opacity of its own colour.
        const double s = (0.6 * f + 0.4) * q.size;
        painter.fillRect(QRectF(q.x - s / 2, q.y - s / 2, s, s), toQColor(q.color.withOpacity(0.92 * f)));
    }
    painter.restore();
}

void qxGlow(QPainter& painter, const QRectF& rect, Rgba color, int rings, double spread, float intensity)
{
    if (intensity <= 0.01f)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int i = 1; i <= rings; ++i) {
        const double f = double(i) / rings;
        const double grow = f * spread;
        // The filled rectangles overlap, so the centre adds up all of them. With 4 rings the
        // opacities are 0.165, 0.11, 0.055 and 0 times the intensity.
        painter.fillRect(rect.adjusted(-grow, -grow, grow, grow),
                         toQColor(color.withOpacity(intensity * 0.22 * (1 - f))));
    }
    painter.restore();
}

} // namespace sorv
