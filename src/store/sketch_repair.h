#pragma once

// The repairs every sketch passes through when the store loads it, in this order: legacy layer
// files become one stereo tape, pending takes are confirmed or recorded as lost, a sketch with
// audio gets its overview waveform, and faint layer envelopes without a stored peak are scaled
// to full scale. Main thread, inside the store's load.

#include "store/sorv_recording.h"

#include <QString>

#include <vector>

namespace sorv {

class SorvStore;

class SketchRepair {
public:
    explicit SketchRepair(SorvStore& store) : store_(store) {}

    void migrateLegacyLayers(SorvRecording& recording);
    void recoverLostTake(SorvRecording& recording, const QString& readFolder);
    void backfillWaveform(SorvRecording& recording);
    void normalizeLayerPeaks(SorvRecording& recording);

    // The largest |sample| of the first channel over each of `bins` equal buckets of the file
    // (the last bucket runs to the end); empty when the file can't be read or has no frames.
    static std::vector<float> readWaveformPeaks(const QString& path, int bins);

private:
    void saveKeepingStored(SorvRecording& recording);

    SorvStore& store_;
};

} // namespace sorv
