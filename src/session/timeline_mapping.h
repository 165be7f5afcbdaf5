#pragma once

// Where a sketch's takes and the take being recorded sit on the recording screen's timeline, which
// always has room for what is being recorded (at least 7.5 s, and one second past the record
// position). Pure functions of a snapshot of the screen and the engine; any thread.

#include "look/rgba.h"
#include "store/model/waveform_layer.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv {

struct TimelineInputs {
    // The sketch.
    std::int64_t lengthSamples = 0;
    const std::vector<WaveformLayer>* layers = nullptr;
    // The take.
    bool isOverdubbing = false;
    std::int64_t liveStartSample = 0;
    // The engine.
    bool isRecording = false;
    const QList<float>* levels = nullptr;
    std::int64_t elapsedSamples = 0;
    double sampleRate = 48000.0;
    bool recordLoopActive = false;
    std::int64_t loopStartSample = 0;
    std::int64_t loopEndSample = 0;
    double duration = 0.0;
    double currentTime = 0.0;
};

// The running take's strokes, made again only when the engine's levels have changed since the
// last call: a frame asks for the running take several times (the canvas, the columns' peaks, the
// ink's bands), and each gets the same shared strokes until the next block of levels comes.
// Knowing the levels again compares them with the kept ones (a few thousand at most, pooled by
// the engine); the strokes' normalising and their figures are worked out once per change.
// Threads: one thread at a time.
class LiveTakeStrokes {
public:
    const StrokeArray& of(const QList<float>& levels);

private:
    std::vector<float> levels_; // what strokes_ were made from
    StrokeArray strokes_;
};

// The running take as a layer: while the engine records and has levels since the last cut. With
// `kept`, its strokes are shared from call to call while the levels stay the same.
std::optional<WaveformLayer> liveTakeLayer(const TimelineInputs& in, Date now, LiveTakeStrokes* kept = nullptr);

// The timeline's length in frames (at least 1).
std::int64_t timelineFrames(const TimelineInputs& in);

// The play or record position as a fraction of the timeline; a looped take's position folded into
// the loop. Nothing when there is nothing to show.
std::optional<double> cursorFraction(const TimelineInputs& in);

// Folds a record position into [loopStart, loopEnd) while a take loops.
double foldIntoLoop(double position, const TimelineInputs& in);

// The highest stroke of any layer (the live one last) over each of `count` equal columns; the
// committed layers' read through their strokes' levels of maxima (stroke_peaks.h).
std::vector<float> columnPeaks(const TimelineInputs& in, int count, const std::optional<WaveformLayer>& live);

// One band of the strata vibe's ink: a layer's strokes on its lane.
struct InkBand {
    StrokeArray strokes; // the layer's own, shared
    Rgba color;
    double startFrac = 0.0;
    double endFrac = 0.0;
    double laneY = 0.5;
    bool live = false;
};

// The lane of the i-th layer: 0.5, 0.35, 0.65, 0.2, 0.8, 0.08, 0.92, 0.08 …
double inkLaneY(int index);

struct InkColors {
    Rgba firstLayer; // the sketch's display colour
    std::optional<Rgba> picked; // the take colour picked now, for the live band
};

std::vector<InkBand> inkBands(const TimelineInputs& in, const InkColors& colors,
                              const std::optional<WaveformLayer>& live);

} // namespace sorv
