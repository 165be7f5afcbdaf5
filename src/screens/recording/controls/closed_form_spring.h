#pragma once

// A damped spring solved in closed form, in the terms the views are tuned in: the response (the
// period of the undamped spring, in seconds) and the damping fraction (1 = critically damped).
// Evaluated at any time, so an animation's frames can be computed in virtual time.
//
// Threads: pure values and a pure function; any thread.

namespace sorv {

struct SpringParameters {
    double response = 0.5;
    double dampingFraction = 0.825;
};

struct SpringState {
    double value = 0;
    double velocity = 0; // per second
};

// Where a spring that was at `from` (moving at from.velocity) stands `t` seconds later, heading
// for `target`.
SpringState springAt(SpringParameters spring, SpringState from, double target, double t);

} // namespace sorv
