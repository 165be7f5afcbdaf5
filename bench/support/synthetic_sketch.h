/*
 * Builds a recording in memory whose name, dates, vibe and strokes are computed from the index
 * passed in; the id is a fresh random one each time.
 */
#pragma once

// A sketch of 60 s with four painted takes, as the store and library benchmarks save many of.

#include "store/model/sorv_recording.h"

#include <QUuid>

namespace sorv::bench {

inline SorvRecording syntheticSketch(int i)
{
    SorvRecording r;
    r.id = QUuid::createUuid();
    r.name = QStringLiteral("sketch %1").arg(i);
    r.createdAt = Date{1000.0 + i};
    r.sampleRate = 48000.0;
    r.lengthSamples = 48000 * 60;
    r.channels = 2;
    r.vibe = static_cast<SorvVibe>(i % 7);
    for (int l = 0; l < 4; ++l) {
        WaveformLayer layer;
        // At 48 kHz a take lasts 10 s, so the four start at 0, 10, 20 and 30 s and leave the last
        // 20 s empty.
        layer.startSample = l * 480000;
        layer.lengthSamples = 480000;
        layer.sampleRate = 48000.0;
        layer.createdAt = Date{1000.0 + i + l};
        layer.peak = 0.8f;
        std::vector<WaveformStroke> strokes;
        // 37 shares no factor with 100, so the levels visit each of 0.00 to 0.99 once per 100
        // strokes.
        for (int s = 0; s < 200; ++s)
            strokes.push_back(WaveformStroke{static_cast<float>((s * 37 + l) % 100) / 100.0f});
        layer.strokes = std::move(strokes);
        r.layerSnapshots.push_back(layer);
    }
    r.waveform = SorvRecording::flattenWaveform(r.layerSnapshots, r.lengthSamples, 96);
    return r;
}

} // namespace sorv::bench
