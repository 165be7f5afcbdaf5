// Written by scripts/onboarding-texts; change the texts there, not here.
#include "onboarding/training_tracks.h"

namespace sorv {
// The first call builds the tracks and later calls return the same const object, so progress
// through the steps cannot be kept in it and has to live elsewhere.
const std::vector<QXTraining::Track>& trainingTracks()
{
    // A track is an id, a title and its steps; a step is an id, a title and a line of help. These
    // are filled by position and all are strings, so swapping two of them still compiles. The ids
    // differ across both tracks, and a new step needs one of its own to be told apart.
    static const std::vector<QXTraining::Track> tracks{
        {QStringLiteral("first-steps"),
         QStringLiteral("FIRST STEPS"),
         {
             {QStringLiteral("first-note"), QStringLiteral("make your first note"),
              QStringLiteral("talk, sing, hum. it's already catching the good part.")},
             {QStringLiteral("let-it-loop"), QStringLiteral("let one loop"),
              QStringLiteral("leave it running and play over yourself.")},
             {QStringLiteral("move-mid-take"), QStringLiteral("throw the cursor mid-take"),
              QStringLiteral("click anywhere while recording. don't stop the tape.")},
             {QStringLiteral("zoom-in"), QStringLiteral("ctrl+wheel or pinch into the detail"),
              QStringLiteral("the camera follows the cursor. past a third, the micro-biome shows up.")},
             {QStringLiteral("change-vibe"), QStringLiteral("try another vibe"),
              QStringLiteral("same tape, a whole different world. settings → VIBE.")},
         }},
        {QStringLiteral("going-out"),
         QStringLiteral("GOING OUT"),
         {
             {QStringLiteral("to-vindle"), QStringLiteral("send a take to vindle"),
              QStringLiteral("your voice, as pads.")},
             {QStringLiteral("first-drop"), QStringLiteral("post your first drop"),
              QStringLiteral("it lives in your own bluesky repo, tagged #pellimar.")},
             {QStringLiteral("midi-hands"), QStringLiteral("press record from a controller"),
              QStringLiteral("plug one in — the C1 row is the transport, no setup.")},
         }},
    };
    // The reference stays good until static destruction, so callers may hold on to it.
    return tracks;
}

} // namespace sorv
