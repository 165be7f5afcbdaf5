#pragma once

#include "platform/files/json_coding.h"

#include <cstddef>

namespace sorv {

// An sRGB colour without alpha, components 0 to 1. JSON: {"r":…,"g":…,"b":…}, all required.
struct WaveformColor {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    Json toJson() const;
    // Throws JsonDecodeError.
    static WaveformColor fromJson(const Json& json);

    std::size_t hashValue() const;
    friend bool operator==(const WaveformColor&, const WaveformColor&) = default;
};

} // namespace sorv

template <>
struct std::hash<sorv::WaveformColor> {
    std::size_t operator()(const sorv::WaveformColor& v) const { return v.hashValue(); }
};
