#pragma once

// Reads what the render thread hands the main thread: the input's level for the meter, and while
// a take records its block peaks (pooled to at most maxLevels), the frames it recorded and the
// segments its playhead's jumps close (a loop wrap, a seek), each handed over once to the cut
// handlers.
//
// Threads: main thread only; it pops the render core's hand-off rings, whose other end the render
// thread pushes.

#include "audio/level_batch.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <functional>

namespace sorv {

class EngineRenderCore;
struct RenderHandOff;

class RenderHandOffReader final : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLevels = 4096;

    // Called at every jump of a take's playhead, once per jump: with the segment that the jump
    // closed (its level batch, which may be empty, and the frames it recorded) and the frame the
    // playhead jumped to; the batch and the frame count start again from nothing.
    using TakeCut = std::function<void(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo)>;

    explicit RenderHandOffReader(EngineRenderCore& core, QObject* parent = nullptr);

    float currentInputLevel() const { return currentInputLevel_; }
    // One peak per recorded block since the last cut.
    const QList<float>& levels() const { return levels_.values(); }
    qint64 elapsedSamples() const { return elapsedSamples_; }

    // One handler of each kind (a second replaces the first; nullptr takes it off).
    void setOnLoopWrap(TakeCut handler) { onLoopWrap_ = std::move(handler); }
    void setOnTakeSplit(TakeCut handler) { onTakeSplit_ = std::move(handler); }

    // Applies every hand-off waiting in the ring.
    void drain();
    // A take starts from nothing (after the render core was told of it).
    void beginTake();
    // The take ended: its frames since the last cut, which start again from nothing.
    std::int64_t endTake();

signals:
    void currentInputLevelChanged();
    void levelsChanged();
    void elapsedSamplesChanged();

private:
    void publish(const RenderHandOff& message, const QList<float>& batch);

    EngineRenderCore& core_;
    bool taking_ = false;
    bool takeHasSamples_ = false; // "engine.rec.first" was logged for this take
    float currentInputLevel_ = 0;
    LevelBatch levels_{maxLevels};
    qint64 elapsedSamples_ = 0;
    TakeCut onLoopWrap_;
    TakeCut onTakeSplit_;
};

} // namespace sorv
