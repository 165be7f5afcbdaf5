/*
 * Scales a raw level envelope to its own peak and carries single strokes to and from JSON and a
 * hash. The peak is returned beside the strokes because the division loses the original level.
 */
#include "store/model/waveform_stroke.h"

#include "store/model/model_hash.h"

#include <algorithm>
#include <cmath>

namespace sorv {

std::pair<std::vector<WaveformStroke>, float> WaveformStroke::normalized(const std::vector<float>& values)
{
    std::vector<float> kept(values.size());
    float peak = 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float v = values[i];
        // NaN fails the first test, +∞ the second; either would otherwise spoil the peak and with
        // it all the strokes.
        kept[i] = (v >= 0.0f && std::isfinite(v)) ? v : 0.0f;
        peak = std::max(peak, kept[i]);
    }
    std::vector<WaveformStroke> strokes(values.size());
    // Also keeps an all-zero envelope from dividing 0 by 0.
    if (!(peak > 0.0f))
        return {std::move(strokes), 0.0f};
    // For example {-1, 0.5, 0.25} is kept as {0, 0.5, 0.25} with peak 0.5, giving 0, 1, 0.5.
    for (std::size_t i = 0; i < kept.size(); ++i)
        strokes[i].amplitude = std::min(kept[i] / peak, 1.0f);
    return {std::move(strokes), peak};
}

Json WaveformStroke::toJson() const
{
    Json json = Json::object();
    json["amplitude"] = jsonFloat(amplitude);
    return json;
}

WaveformStroke WaveformStroke::fromJson(const Json& json)
{
    expectObject(json, "stroke");
    return WaveformStroke{decodeField(json, "amplitude", decodeFloat)};
}

std::size_t WaveformStroke::hashValue() const
{
    std::size_t seed = 0;
    modelhash::add(seed, amplitude);
    return seed;
}

} // namespace sorv
