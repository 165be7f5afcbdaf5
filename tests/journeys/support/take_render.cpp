/*
 * Reads a take back from the WAV the store keeps for a sketch and measures how strong one
 * frequency is in it. Both steps work on plain mono samples, so the caller carries the file's
 * sample rate from one to the other itself.
 */
#include "journeys/support/take_render.h"

#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "store/audio_files/audio_file.h"
#include "store/sketches/sorv_store.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorv::test {

std::vector<float> takeRender(JourneyApp& app, const QUuid& id)
{
    const SorvRecording* sketch = app.root().store().find(id);
    if (!sketch)
        return {};
    auto file = AudioFile::open(app.root().store().wavPath(*sketch));
    if (!file)
        return {};
    const int channels = (*file)->channelCount();
    std::vector<float> interleaved(std::size_t((*file)->length() * channels));
    const auto got = (*file)->read(interleaved.data(), (*file)->length());
    if (!got)
        return {};
    std::vector<float> out;
    // Counted in frames from what was really read: at 48000 Hz, 14400 go at each end, so 96000
    // frames leave 67200 samples. A take of 600 ms or less leaves none.
    const std::int64_t skip = std::int64_t(0.3 * (*file)->sampleRate());
    for (std::int64_t i = skip; i + skip < *got; ++i)
        out.push_back(interleaved[std::size_t(i * channels)]);
    return out;
}

namespace {

// A Goertzel filter's amplitude at `hz` over [first, last).
double goertzel(std::vector<float>::const_iterator first, std::vector<float>::const_iterator last, double hz,
                double rate)
{
    const double w = 2.0 * std::numbers::pi * hz / rate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (auto at = first; at != last; ++at) {
        const double s0 = *at + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared size of the signal's component at `hz`. Rounding can take it just below zero,
    // where the square root would give NaN.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(last - first);
}

} // namespace

double amplitudeAt(const std::vector<float>& x, double hz, double rate)
{
    const auto window = std::ptrdiff_t(rate / 10);
    if (window <= 0 || std::ptrdiff_t(x.size()) < window)
        return x.empty() ? 0 : goertzel(x.begin(), x.end(), hz, rate);
    std::vector<double> amplitudes;
    for (auto at = x.begin(); x.end() - at >= window; at += window)
        amplitudes.push_back(goertzel(at, at + window, hz, rate));
    // Only the middle element is needed, so no full sort; with ten windows it is the sixth
    // smallest.
    const auto middle = amplitudes.begin() + std::ptrdiff_t(amplitudes.size() / 2);
    std::nth_element(amplitudes.begin(), middle, amplitudes.end());
    return *middle;
}

} // namespace sorv::test
