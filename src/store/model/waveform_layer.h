#pragma once

#include "platform/files/json_coding.h"
#include "store/model/waveform_color.h"
#include "store/model/stroke_array.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorv {

// One recorded pass (take) as the canvas paints it: its level envelope spread evenly over
// [startSample, startSample + lengthSamples) of the tape.
struct WaveformLayer {
    std::int64_t startSample = 0;
    std::int64_t lengthSamples = 0;
    double sampleRate = 0.0;
    StrokeArray strokes; // shared by the layer's copies
    Date createdAt;
    std::optional<double> explicitY; // pinned height in paint mode
    std::optional<WaveformColor> explicitColor; // colour paint mode painted it in
    std::optional<std::vector<float>> spectral;
    std::optional<float> peak; // what `normalized` divided the strokes by
    std::optional<bool> pending; // true until the take's audio is on disk
    // The keys this version doesn't read (a newer version's, a sibling app's), with their values,
    // in the order they came; null when there are none. Written back after the keys it knows.
    Json otherFields;

    // Keys in declaration order; optionals only when present; then otherFields.
    Json toJson() const;
    // The first five keys are required. Throws JsonDecodeError.
    static WaveformLayer fromJson(const Json& json);

    std::size_t hashValue() const;
    friend bool operator==(const WaveformLayer&, const WaveformLayer&) = default;
};

} // namespace sorv

template <>
struct std::hash<sorv::WaveformLayer> {
    std::size_t operator()(const sorv::WaveformLayer& v) const { return v.hashValue(); }
};
