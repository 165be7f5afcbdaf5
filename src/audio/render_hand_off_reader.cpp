#include "audio/render_hand_off_reader.h"

#include "audio/render_core.h"
#include "platform/base/event_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace sorv {

RenderHandOffReader::RenderHandOffReader(EngineRenderCore& core, QObject* parent) : QObject(parent), core_(core) {}

void RenderHandOffReader::drain()
{
    RenderHandOff message;
    QList<float> batch;
    while (core_.popHandOff(message)) {
        float dropped;
        for (std::uint32_t i = 0; i < message.discardLevels; ++i)
            core_.popLevel(dropped);
        batch.clear();
        batch.reserve(static_cast<qsizetype>(message.levelCount));
        float level;
        for (std::uint32_t i = 0; i < message.levelCount && core_.popLevel(level); ++i)
            batch.push_back(level);
        publish(message, batch);
    }
}

void RenderHandOffReader::beginTake()
{
    taking_ = true;
    if (std::exchange(elapsedSamples_, 0) != 0)
        emit elapsedSamplesChanged();
    takeHasSamples_ = false;
    if (!levels_.isEmpty()) {
        levels_.clear();
        emit levelsChanged();
    }
}

std::int64_t RenderHandOffReader::endTake()
{
    taking_ = false;
    const std::int64_t frames = std::exchange(elapsedSamples_, 0);
    if (frames != 0)
        emit elapsedSamplesChanged();
    return frames;
}

void RenderHandOffReader::publish(const RenderHandOff& message, const QList<float>& batch)
{
    if (currentInputLevel_ != message.level) {
        currentInputLevel_ = message.level;
        emit currentInputLevelChanged();
    }
    // Take data of an earlier take (stopped or restarted since) is dropped.
    if (!taking_ || message.takeGen != core_.currentTake())
        return;
    elapsedSamples_ += message.samples;
    if (message.samples != 0 && !takeHasSamples_) {
        takeHasSamples_ = true;
        // The samples reach this thread in batches, late when this thread was busy: the render
        // thread stamped when it recorded the first of them.
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        const double ageMs = message.firstRecordedAt > 0
                                 ? double(now - message.firstRecordedAt) / 1e6
                                 : double(message.samples) / std::max(core_.deviceRate(), 1.0) * 1000.0;
        char detail[64];
        std::snprintf(detail, sizeof detail, "samples=%lld recorded %.1fms ago", (long long)message.samples, ageMs);
        perfLog("engine.rec.first", detail);
    }
    for (float level : batch)
        levels_.append(level);
    // A batch ends at a jump of the playhead: everything in it was recorded before the jump, so
    // the segment it closes is handed over whole, even when it recorded nothing (the screen still
    // has to learn where the next segment starts).
    if (message.cut != HandOffCut::none) {
        const QList<float> cut = levels_.take();
        const std::int64_t frames = std::exchange(elapsedSamples_, 0);
        const auto& handler = message.cut == HandOffCut::wrap ? onLoopWrap_ : onTakeSplit_;
        if (handler)
            handler(cut, frames, message.jumpedTo);
    }
    if (message.samples != 0 || message.cut != HandOffCut::none)
        emit elapsedSamplesChanged();
    if (!batch.isEmpty() || message.cut != HandOffCut::none)
        emit levelsChanged();
}

} // namespace sorv
