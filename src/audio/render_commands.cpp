// The transport commands of EngineRenderCore: the main thread queues them and keeps what it asked
// for its own readers; the render thread carries them out at the top of each block, and while no
// stream runs the main thread carries them out itself, holding the render state.
#include "audio/render_core.h"

#include <algorithm>
#include <thread>
#include <type_traits>

namespace sorv {

// ---- Main thread ----

void EngineRenderCore::post(const TransportCommand& command) noexcept
{
    // posted_ is raised before the push, so a caller that reads it right after post() gets its own
    // command's number.
    const PostedCommand posted{++posted_, command};
    const bool queued = commands_.push(posted);
    // Read after the push: if the stream is seen stopped here, this thread carries the command out
    // instead of counting on a block that may not come.
    const bool streaming = alive_.load(std::memory_order_acquire) && unitPresent_.load(std::memory_order_acquire);
    if (queued && streaming)
        return;
    if (queued) {
        // No stream: carried out now, unless a last block is still finishing (it then does).
        carryOutHere(false);
        return;
    }
    // The queue is full (a stream that stopped calling back): what it holds and then this one are
    // carried out here, once the running block, if any, is done.
    carryOutHere(true, &posted);
}

// held_ works as a spin lock over the plain render fields: the acquire here pairs with the release
// store that frees it, so each holder sees what the previous one wrote. Without wait, a taken lock
// returns false at once and the queue stays as it is. last is a command that did not fit in the
// queue.
bool EngineRenderCore::carryOutHere(bool wait, const PostedCommand* last) noexcept
{
    while (held_.exchange(true, std::memory_order_acquire)) {
        if (!wait)
            return false;
        std::this_thread::yield();
    }
    carryOutQueued();
    // Runs after the queue is drained because it was posted after everything in it; its number is
    // the highest, so carriedOut_ still only moves forward.
    if (last) {
        carryOut(last->command);
        carriedOut_.store(last->number, std::memory_order_release);
    }
    held_.store(false, std::memory_order_release);
    return true;
}

void EngineRenderCore::setPlayPosition(std::int64_t frame) noexcept
{
    post(transport::Position{frame});
    asked_.position = frame;
    asked_.positionCommand = posted_;
}

// Until the latest Position command is carried out, the shared head still shows the old place, so
// the asked frame is returned: after setPlayPosition(48000) a reader gets 48000 at once.
std::int64_t EngineRenderCore::playPosition() const noexcept
{
    return commandCarriedOut(asked_.positionCommand) ? playPosition_.load(std::memory_order_acquire)
                                                     : asked_.position;
}

void EngineRenderCore::requestSeek(std::int64_t frame) noexcept
{
    post(transport::Seek{frame});
    asked_.seekCommand = posted_;
}

bool EngineRenderCore::seekPending() const noexcept
{
    // A seek has two stages: waiting in the queue, then waiting for takeSeek() to move the head.
    // carryOut() sets seekBusy_ before the command's number is published, so no gap between the
    // stages reads as finished.
    return !commandCarriedOut(asked_.seekCommand) || seekBusy_.load(std::memory_order_acquire);
}

void EngineRenderCore::setLoop(std::int64_t startFrame, std::int64_t endFrame, bool active) noexcept
{
    asked_.loopStart = startFrame;
    asked_.loopEnd = endFrame;
    asked_.loopActive = active;
    post(transport::Loop{startFrame, endFrame, active});
}

void EngineRenderCore::beginTake() noexcept
{
    // Beginning and ending a take both raise the same generation. pushPending() stamps it on each
    // hand-off, which tells batches from either side of the change apart.
    post(transport::Take{++asked_.take, true});
}

void EngineRenderCore::endTake() noexcept
{
    post(transport::Take{++asked_.take, false});
}

void EngineRenderCore::beginScrub(double frame) noexcept
{
    asked_.scrubTarget = frame;
    post(transport::ScrubBegin{frame});
    asked_.scrubBegin = frame;
    asked_.scrubBeginCommand = posted_;
}

void EngineRenderCore::setInertiaActive(bool active) noexcept
{
    post(transport::Inertia{active});
    asked_.inertia = active;
    asked_.inertiaCommand = posted_;
}

bool EngineRenderCore::inertiaActive() const noexcept
{
    return commandCarriedOut(asked_.inertiaCommand) ? inertiaShared_.load(std::memory_order_acquire)
                                                    : asked_.inertia;
}

double EngineRenderCore::scrubPosition() const noexcept
{
    return commandCarriedOut(asked_.scrubBeginCommand) ? scrubPositionShared_.load(std::memory_order_relaxed)
                                                       : asked_.scrubBegin;
}

double EngineRenderCore::scrubSpeed() const noexcept
{
    // Zero is also what ScrubBegin publishes, so the previous scrub's speed never shows while the
    // new one waits.
    return commandCarriedOut(asked_.scrubBeginCommand) ? scrubSmoothedShared_.load(std::memory_order_relaxed) : 0.0;
}

// ---- Whoever holds the render state ----

void EngineRenderCore::carryOutQueued() noexcept
{
    PostedCommand posted;
    // Zero stands for an empty queue, so command numbers must start above it. One store covers the
    // whole drain: after commands 5, 6 and 7 only 7 is published.
    std::uint64_t last = 0;
    while (commands_.pop(posted)) {
        carryOut(posted.command);
        last = posted.number;
    }
    // After what the commands published, so a reader who sees the number sees their effect.
    if (last != 0)
        carriedOut_.store(last, std::memory_order_release);
}

void EngineRenderCore::moveHead(std::int64_t frame) noexcept
{
    position_ = frame;
    // The fraction of a frame left from playing at a differing tape rate is dropped, so the head
    // lands exactly on the frame.
    playPhase_ = 0.0;
    playPosition_.store(frame, std::memory_order_relaxed);
}

void EngineRenderCore::carryOut(const TransportCommand& command) noexcept
{
    std::visit(
        [this](const auto& c) noexcept {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, transport::Position>) {
                moveHead(c.frame);
            } else if constexpr (std::is_same_v<C, transport::Seek>) {
                // Only notes the target; takeSeek() moves the head, and during a take it waits for
                // the recording envelope to fall quiet first. A second seek arriving before that
                // replaces the first.
                pendingSeek_ = c.frame;
                seekBusy_.store(true, std::memory_order_relaxed);
            } else if constexpr (std::is_same_v<C, transport::Playing>) {
                playing_ = c.on;
            } else if constexpr (std::is_same_v<C, transport::Recording>) {
                recording_ = c.on;
            } else if constexpr (std::is_same_v<C, transport::Take>) {
                seenTakeGen_ = c.generation;
                // Level entries already in the ring belong to the old take: the main thread drops them.
                const std::uint32_t discard = pending_.discardLevels + pending_.levelCount;
                pending_ = RenderHandOff{};
                pending_.discardLevels = discard;
                // Ending a take skips this, so the layer position and the meter's reference stay
                // where the take left them.
                if (c.begins) {
                    layerHead_ = 0;
                    observedPeak_ = 0.0f;
                    maxLevel_ = 1.0f;
                }
            } else if constexpr (std::is_same_v<C, transport::Loop>) {
                loopStart_ = c.start;
                loopEnd_ = c.end;
                loopActive_ = c.active;
            } else if constexpr (std::is_same_v<C, transport::Monitor>) {
                monitor_ = c.on;
            } else if constexpr (std::is_same_v<C, transport::Gain>) {
                gainTarget_ = c.gain;
                // The step starts from the present gain, not the old target, so a change in
                // mid-ramp bends the ramp without a jump. From 0.2 to 1.0 each frame adds 0.8 /
                // gainRampFrames.
                gainStep_ = (c.gain - gain_) / static_cast<float>(gainRampFrames);
                gainRampLeft_ = gainRampFrames;
            } else if constexpr (std::is_same_v<C, transport::Tape>) {
                tape_ = c.tape;
            } else if constexpr (std::is_same_v<C, transport::LayerTape>) {
                layerTape_ = c.tape;
            } else if constexpr (std::is_same_v<C, transport::ScrubBegin>) {
                // Target and position start equal, so the scrub has no distance to cover until a
                // ScrubTarget arrives.
                scrubTarget_ = c.frame;
                scrubPosition_ = c.frame;
                scrubSmoothedPerFrame_ = 0.0;
                scrubEnvelopeGain_ = 0.0f;
                inertiaPerFrame_ = 0.0;
                glideFading_ = false;
                releaseFading_ = false;
                // The shared copies are reset too, so scrubPosition() and scrubSpeed() give the
                // same answers when they switch from the asked values to these.
                scrubPositionShared_.store(c.frame, std::memory_order_relaxed);
                scrubSmoothedShared_.store(0.0, std::memory_order_relaxed);
            } else if constexpr (std::is_same_v<C, transport::ScrubTarget>) {
                scrubTarget_ = c.frame;
            } else if constexpr (std::is_same_v<C, transport::ScrubRate>) {
                scrubYScale_ = c.scale;
            } else if constexpr (std::is_same_v<C, transport::Scrubbing>) {
                // Must come before scrubbing_ is overwritten: only a change from on to off starts
                // the release fade, and a repeated off clears it.
                releaseFading_ = scrubbing_ && !c.on;
                scrubbing_ = c.on;
            } else if constexpr (std::is_same_v<C, transport::Glide>) {
                inertiaPerFrame_ = c.framesPerFrame;
                glideFading_ = false;
            } else if constexpr (std::is_same_v<C, transport::Inertia>) {
                inertia_ = c.on;
                // The render side's flag is plain, so inertiaActive() on the main thread reads
                // this atomic copy.
                inertiaShared_.store(c.on, std::memory_order_relaxed);
            } else {
                // The condition depends on C, so it fails the build only when a command type
                // reaches this branch, not whenever the template is parsed.
                static_assert(!sizeof(C), "every command is carried out");
            }
        },
        command);
}

// Writes one gain per frame into gainScratch_, so n must not exceed maxFrames. The ramp's state
// lives in members and carries on from one call to the next.
void EngineRenderCore::rampGain(std::uint32_t n) noexcept
{
    float* g = gainScratch_.get();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (gainRampLeft_ > 0) {
            // The last step takes the target itself, so rounding gathered over the additions does
            // not leave the gain slightly off.
            gain_ = --gainRampLeft_ == 0 ? gainTarget_ : gain_ + gainStep_;
        }
        g[i] = gain_;
    }
}

} // namespace sorv
