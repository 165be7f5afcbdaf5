#pragma once

// The timeline of one open sketch as the canvas and its frame tick read it every frame: the
// sketch's layers and length, the take being recorded and the engine's position and loop, mapped
// to frames, the cursor, the columns' peaks and the ink's bands (see timeline_mapping.h).
//
// Threads: main thread only. It belongs to a RecordingSession and reads its sketch and engine, the
// take it is given and the look's picked colour; with the engine gone it reads the sketch alone.

#include "session/timeline_mapping.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv {

class RecordingLook;
class RecordingSession;
class TakeRecorder;

class SessionTimeline {
public:
    SessionTimeline(const RecordingSession& session, const TakeRecorder& take, const RecordingLook& look)
        : session_(session), take_(take), look_(look)
    {}

    TimelineInputs inputs() const;
    std::optional<WaveformLayer> liveTakeLayer() const;
    std::int64_t frames() const;
    // frames() in seconds at the engine's rate (at 1 Hz with the engine gone).
    double seconds() const;
    std::optional<double> cursorFraction() const;
    std::vector<float> columnPeaks(int count) const;
    std::vector<InkBand> inkBands() const;

private:
    const RecordingSession& session_;
    const TakeRecorder& take_;
    const RecordingLook& look_;
    // The running take's strokes, kept while the engine's levels stay the same (a cache too).
    mutable LiveTakeStrokes live_;
};

} // namespace sorv
