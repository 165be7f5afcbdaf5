/*
 * Runs the wall in two halves: hit() turns a set of levels into knocks, each taking one brick off
 * a column and usually adding a piece to falling, while tick() moves those pieces, runs down the
 * cooldowns and grows bricks back. Both halves share intact, the number of bricks standing per
 * column. Heights are fractions with y growing downwards, so negative speeds rise.
 */
#include "canvas/scene_sim/block_wall.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

BlockWall::BlockWall(int columns_, int rows_)
    : columns(std::max(columns_, 1)), rows(std::max(rows_, 1)), intact(std::size_t(columns), rows),
      healAccum(std::size_t(columns), 0.0), cooldown(std::size_t(columns), 0.0)
{}

double BlockWall::nextUniform()
{
    // The state must not be zero, because these shifts would then yield zero forever.
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    // The upper 53 bits fill a double's precision, giving a value from 0 up to but not including
    // 1.
    return double(rng >> 11) * 0x1.0p-53;
}

void BlockWall::hit(const std::vector<float>& levels)
{
    const int n = int(levels.size());
    if (n == 0)
        return;
    for (int c = 0; c < columns; ++c) {
        if (cooldown[std::size_t(c)] > 0.0 || intact[std::size_t(c)] <= 0)
            continue;
        int k = c;
        if (n != columns) {
            // Spreads the levels so that the first and last columns get the first and last level;
            // with 4 levels on 8 columns, column 3 reads int(3 / 7 * 3) = 1.
            const double pos = double(c) / double(std::max(columns, 2) - 1) * double(n - 1);
            k = std::clamp(int(pos), 0, n - 1);
        }
        const float level = levels[std::size_t(k)];
        // A level that is not a number knocks nothing (the comparison is false).
        if (level >= hitThreshold) {
            knock(c, std::min(double(level), 1.0));
            // Louder hits may repeat sooner: level 0.5 waits 0.08 s, and 1.0 or more waits 0.03 s.
            cooldown[std::size_t(c)] = 0.13 - std::min(double(level) * 0.1, 0.1);
        }
    }
}

void BlockWall::knock(int c, double s)
{
    if (c < 0 || c >= columns || intact[std::size_t(c)] <= 0)
        return;
    const int k = intact[std::size_t(c)];
    intact[std::size_t(c)] = k - 1;
    // At the cap the brick is still gone from the column, but no piece flies and no random numbers
    // are drawn.
    if (int(falling.size()) >= maxDebris)
        return;
    const double u1 = nextUniform(), u2 = nextUniform(), u3 = nextUniform();
    Debris d;
    d.x = (double(c) + 0.5) / double(columns);
    // Centre of the removed brick: with 10 rows, brick 10 sits at 0.05 and brick 1 at 0.95.
    d.y = 1.0 - (double(k) - 0.5) / double(rows);
    d.vx = (-0.16 + 0.32 * u1) * (s + 0.4);
    d.vy = (-0.55 + 0.43 * u2) * (s + 0.4);
    d.vrot = -6.5 + 13.0 * u3;
    d.w = 0.86 / double(columns);
    d.h = 0.86 / double(rows);
    d.col = c;
    d.life = 3.0;
    falling.push_back(d);
}

void BlockWall::tick(double dt)
{
    // NaN needs its own test since clamp would let it through; the 0.1 s ceiling keeps a long
    // pause from throwing pieces far in one step.
    dt = std::isnan(dt) ? 0.0 : std::clamp(dt, 0.0, 0.1);
    for (double& cd : cooldown)
        if (cd > 0.0)
            cd = std::max(cd - dt, 0.0);
    if (healPerSec > 0.0) {
        for (int c = 0; c < columns; ++c) {
            int& n = intact[std::size_t(c)];
            double& acc = healAccum[std::size_t(c)];
            if (n >= rows)
                continue;
            acc += dt * healPerSec;
            // The fraction left over carries on to later ticks; at 0.6 bricks per second one brick
            // takes about 1.67 s.
            while (acc >= 1.0 && n < rows) {
                acc -= 1.0;
                ++n;
            }
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < falling.size(); ++i) {
        Debris d = falling[i];
        d.vy += dt * gravity;
        d.x += dt * d.vx;
        d.y += dt * d.vy;
        d.rot += dt * d.vrot;
        d.life -= dt;
        if (d.y > 1.3 || d.life <= 0.0)
            continue;
        // Compacts in place: out never passes i, so no piece is overwritten before it is read, and
        // the order stays.
        falling[out++] = d;
    }
    falling.resize(out);
}

bool BlockWall::settled() const
{
    return falling.empty() && std::all_of(intact.begin(), intact.end(), [this](int n) { return n >= rows; });
}

void BlockWall::reset()
{
    std::fill(intact.begin(), intact.end(), rows);
    std::fill(healAccum.begin(), healAccum.end(), 0.0);
    std::fill(cooldown.begin(), cooldown.end(), 0.0);
    falling.clear();
}

} // namespace sorv::sim
