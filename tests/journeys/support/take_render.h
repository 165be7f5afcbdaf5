#pragma once

// What a journey's takes hold, read as a user gets them: the sketch's WAV render.

#include <QUuid>

#include <vector>

namespace sorv::test {

class JourneyApp;

// The render of sketch `id`, its first channel, without the first and last 300 ms (fades,
// latency); empty when it can't be read.
std::vector<float> takeRender(JourneyApp& app, const QUuid& id);

// The amplitude of the component at `hz` (a Goertzel filter over the whole signal).
double amplitudeAt(const std::vector<float>& x, double hz, double rate);

} // namespace sorv::test
