#pragma once

// What a journey's takes hold, read as a user gets them: the sketch's WAV render.

#include <QUuid>

#include <vector>

namespace sorv::test {

class JourneyApp;

// The render of sketch `id`, its first channel, without the first and last 300 ms (fades,
// latency); empty when it can't be read.
std::vector<float> takeRender(JourneyApp& app, const QUuid& id);

// The amplitude of the component at `hz`: the median of a Goertzel filter's over each 100 ms of
// the signal. Cycles the server skipped the app in (xruns on a busy machine) are missing from a
// take, so the tone's phase jumps there; over the whole signal the parts on either side of a jump
// would cancel.
double amplitudeAt(const std::vector<float>& x, double hz, double rate);

} // namespace sorv::test
