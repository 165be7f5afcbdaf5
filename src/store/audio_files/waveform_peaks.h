#pragma once

// Reduces an audio file to a fixed number of peak values for an overview: the file is read in
// chunks, never whole, so any thread may call it for a file of any length (the store runs it on
// its file pool). Only the first channel counts; the peaks are raw magnitudes, not normalised.

#include <QString>

#include <vector>

namespace sorv {

struct WaveformPeaks {
    static constexpr double kDefaultRate = 48000.0;
    std::vector<float> peaks;
    double duration = 0.0; // seconds
    double sampleRate = kDefaultRate;
};

// `bins` buckets of f / bins frames each (1 when the file has fewer frames than bins), f being
// the frames actually read; frames past bins × step are not looked at, and with fewer frames
// than bins the remaining peaks stay 0. A file that does not open gives no peaks, duration 0
// and 48000 Hz; a read that fails or finds no frames gives no peaks with the file's duration and
// rate. `bins` below 1 gives no peaks.
WaveformPeaks readWaveformPeaks(const QString& path, int bins);

} // namespace sorv
