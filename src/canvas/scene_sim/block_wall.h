#pragma once

// The wall scene's simulation: a wall of brick columns, one per frequency band. A loud band
// knocks its column's top brick off; the brick tumbles under gravity and the column regrows.

#include <cstdint>
#include <vector>

namespace sorv::sim {

class BlockWall {
public:
    struct Debris {
        double x = 0.0;
        double y = 0.0;
        double vx = 0.0;
        double vy = 0.0;
        double rot = 0.0;
        double vrot = 0.0;
        double w = 0.0;
        double h = 0.0;
        int col = 0;
        double life = 0.0;
    };

    BlockWall(int columns, int rows);

    // One level per band, low to high; any count is spread over the columns.
    void hit(const std::vector<float>& levels);
    // Removes column c's top brick (the caller makes sure there is one) and launches it.
    void knock(int c, double strength);
    void tick(double dt);
    // True when nothing falls and every column stands whole: ticks without hits change nothing.
    bool settled() const;
    // A whole wall again; the debris generator keeps its state.
    void reset();

    int columns;
    int rows;
    std::vector<int> intact;
    std::vector<Debris> falling;
    double gravity = 1.7;
    double healPerSec = 0.6;
    float hitThreshold = 0.33f;
    int maxDebris = 320;
    std::vector<double> healAccum;
    std::vector<double> cooldown;
    std::uint64_t rng = 0x9e3779b97f4a7c15ULL;

private:
    double nextUniform();
};

} // namespace sorv::sim
