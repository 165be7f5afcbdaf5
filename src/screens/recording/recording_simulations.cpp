#include "screens/recording/recording_simulations.h"

namespace sorv {

RecordingSimulations::RecordingSimulations(double now)
    : wakeField(240, 0.18f, now), particleField(260), leafJuice(now), beeSwarm(3), sorvShipSwarm(3),
      shipPuffTrail(60, 3, 14, 24), blockWall(40, 14), starfield(0xC0FFEE), birdSwarm(3, 4), inkEngine(192, 108),
      gnatSwarm(9)
{
    // The cursor rests at full breath with its arrival armed; the spectrum's gain control and the
    // waterfall's gate start at their own defaults (peak 0.01, release 0.99, floor 0.0004; gate
    // 0.03, pop decay 3 a second).
    cursorFeel = CursorFeel{};
    waterfall.levelGate = 0.03f;
    waterfall.popDecayPerSec = 3.0f;
}

} // namespace sorv
