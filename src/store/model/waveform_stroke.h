#pragma once

#include "platform/files/json_coding.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace sorv {

// One envelope value of a take's painted level curve (0 to 1 after normalisation).
struct WaveformStroke {
    float amplitude = 0.0f;

    // Cleans a raw envelope (negative and non-finite values become 0) and scales it so the
    // loudest value is 1. Returns the strokes and the peak they were divided by (0 when the
    // envelope is silent or empty; then every stroke is 0). Pure; any thread.
    static std::pair<std::vector<WaveformStroke>, float> normalized(const std::vector<float>& values);

    // {"amplitude": number}, required. fromJson throws JsonDecodeError.
    Json toJson() const;
    static WaveformStroke fromJson(const Json& json);

    std::size_t hashValue() const;
    friend bool operator==(const WaveformStroke& a, const WaveformStroke& b) { return a.amplitude == b.amplitude; }
};

} // namespace sorv

template <>
struct std::hash<sorv::WaveformStroke> {
    std::size_t operator()(const sorv::WaveformStroke& v) const { return v.hashValue(); }
};
