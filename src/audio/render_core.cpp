#include "audio/render_core.h"

#include "audio/input_fx_chain.h"
#include "audio/input_processor.h"
#include "platform/realtime/audio_tap.h"
#include "platform/base/wake_event.h"
#include "store/model/sorv_tape.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <type_traits>

namespace sorv {

namespace {
std::unique_ptr<float[]> zeroed(std::size_t n)
{
    return std::unique_ptr<float[]>(new float[n]());
}
} // namespace

EngineRenderCore::EngineRenderCore(InputFXChain* inputFX, InputProcessor& processor)
    : liveRing_(new std::atomic<float>[liveCap]()), inputFX_(inputFX), processor_(processor),
      inL_(zeroed(maxFrames)), inR_(zeroed(maxFrames)), procL_(zeroed(maxFrames)), procR_(zeroed(maxFrames)),
      routedScratch_(zeroed(maxFrames)), envScratch_(zeroed(maxFrames)), gainScratch_(zeroed(maxFrames)),
      playScratch_(zeroed(maxFrames)), beneathL_(zeroed(maxFrames)), beneathR_(zeroed(maxFrames))
{}

void EngineRenderCore::renderCallback(void* context, const AudioBlock& block) noexcept
{
    rt::RenderScope scope;
    static_cast<EngineRenderCore*>(context)->render(block);
}

int EngineRenderCore::copyLive(float* destination, int n) const
{
    if (n <= 0)
        return 0;
    const auto total = static_cast<std::int64_t>(liveTotal_.load(std::memory_order_acquire));
    const std::int64_t k = std::min<std::int64_t>({n, total, liveCap});
    const std::int64_t first = total - k;
    for (std::int64_t j = 0; j < k; ++j)
        destination[j] = liveRing_[static_cast<std::size_t>((first + j) % liveCap)].load(std::memory_order_relaxed);
    // Paired with the fence in feedLiveRing(): a sample of a block that began writing during the
    // copy makes that block's claim visible here, and every sample it may have overwritten is
    // dropped from the front.
    std::atomic_thread_fence(std::memory_order_acquire);
    const auto claimed = static_cast<std::int64_t>(liveClaim_.load(std::memory_order_relaxed));
    const std::int64_t lost = std::clamp<std::int64_t>(claimed - liveCap - first, 0, k);
    if (lost > 0)
        std::copy(destination + lost, destination + k, destination);
    return static_cast<int>(k - lost);
}

void EngineRenderCore::pullInput(const AudioBlock& block, std::uint32_t from, std::uint32_t n) noexcept
{
    const unsigned channels = block.in ? block.inputChannels : 0;
    if (channels == 0) {
        std::fill_n(inL_.get(), n, 0.0f);
        std::fill_n(inR_.get(), n, 0.0f);
        return;
    }
    std::copy_n(block.in[0] + from, n, inL_.get());
    std::copy_n((channels >= 2 ? block.in[1] : block.in[0]) + from, n, inR_.get());
}

void EngineRenderCore::processInput(std::uint32_t n) noexcept
{
    float* inL = inL_.get();
    float* inR = inR_.get();
    if (inputFX_)
        inputFX_->render(inL, inR, n, sampleTime_);
    // A misbehaving effect must never put NaN or infinity on the tape or the speakers.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!std::isfinite(inL[i]))
            inL[i] = 0.0f;
        if (!std::isfinite(inR[i]))
            inR[i] = 0.0f;
    }
    // The mono copy into inR for one-channel input already happened in pullInput, so "two or
    // more channels" below is about the device, which stereo12/summed/right ask about.
    float* outL = procL_.get();
    float* outR = procR_.get();
    switch (processor_.inputRouting()) {
    case InputRouting::stereo12:
        if (stereoInput_)
            processor_.processStereo(inL, inR, outL, outR, n);
        else
            processor_.processMono(inL, outL, outR, n);
        break;
    case InputRouting::summed:
        if (stereoInput_) {
            float* mix = routedScratch_.get();
            for (std::uint32_t i = 0; i < n; ++i)
                mix[i] = 0.5f * (inL[i] + inR[i]);
            processor_.processMono(mix, outL, outR, n);
        } else {
            processor_.processMono(inL, outL, outR, n);
        }
        break;
    case InputRouting::left:
        processor_.processMono(inL, outL, outR, n);
        break;
    case InputRouting::right:
        processor_.processMono(stereoInput_ ? inR : inL, outL, outR, n);
        break;
    }
}

// Every 8th frame only: the peak draws the meter and the take's level strip, which need no more,
// and the render thread reads an eighth of the block for it. Over a block of a few hundred frames
// the stride meets most sounds near their crest; a pure tone whose period is one or two 8-frame
// steps (6 kHz, 3 kHz at 48 kHz) meets it at the same phases every time and may read low.
float EngineRenderCore::blockPeak(std::uint32_t n) const noexcept
{
    float peak = 0.0f;
    for (std::uint32_t i = 0; i < n; i += 8)
        peak = std::max(peak, std::max(std::fabs(procL_[i]), std::fabs(procR_[i])));
    return peak;
}

void EngineRenderCore::feedLiveRing(std::uint32_t n) noexcept
{
    const std::uint64_t total = liveTotal_.load(std::memory_order_relaxed);
    liveClaim_.store(total + n, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::uint32_t i = 0; i < n; ++i) {
        liveRing_[static_cast<std::size_t>(liveWrite_)].store(0.5f * (procL_[i] + procR_[i]),
                                                              std::memory_order_relaxed);
        if (++liveWrite_ == liveCap)
            liveWrite_ = 0;
    }
    liveTotal_.store(total + n, std::memory_order_release);
}

void EngineRenderCore::render(const AudioBlock& block) noexcept
{
    float* outL = block.outputChannels > 0 ? block.out[0] : nullptr;
    float* outR = block.outputChannels > 1 ? block.out[1] : outL;
    if (!outL)
        return;
    if (block.xrun)
        xrunBlocks_.fetch_add(1, std::memory_order_relaxed);

    // A block holds the render state for its whole length. The main thread holds it only while
    // no stream runs, so a block finds it taken at most as its stream starts: that one is silent.
    if (!alive_.load(std::memory_order_acquire) || !unitPresent_.load(std::memory_order_acquire) ||
        held_.exchange(true, std::memory_order_acquire)) {
        std::fill_n(outL, block.frames, 0.0f);
        if (outR != outL)
            std::fill_n(outR, block.frames, 0.0f);
        return;
    }
    renderPasses_.fetch_add(1, std::memory_order_release);
    carryOutQueued();
    if (zeroEnvelope_.exchange(false, std::memory_order_acq_rel)) {
        recEnv_ = 0.0f;
        playFade_.cut();
    }
    stereoInput_ = block.in && block.inputChannels >= 2;
    // A device's block longer than the buffers is rendered in pieces that fit them.
    for (std::uint32_t from = 0; from < block.frames; from += maxFrames)
        renderPiece(block, from, std::min(block.frames - from, maxFrames), Output{outL + from, outR + from});
    held_.store(false, std::memory_order_release);
}

void EngineRenderCore::renderPiece(const AudioBlock& block, std::uint32_t from, std::uint32_t n, Output out) noexcept
{
    pullInput(block, from, n);
    processInput(n);

    const float peak = blockPeak(n);
    observedPeak_ = std::max(observedPeak_, peak);
    const float reference = observedPeak_ >= loudPeak ? observedPeak_ : 1.0f;
    maxLevel_ += (reference - maxLevel_) * peakRelaxRate;
    feedLiveRing(n);
    rampGain(n);

    // A pending seek, and the recording envelope's target and rate.
    const float target = takeSeek(peak);
    const float rate = (seekFading_ || seekResuming_) ? seekFadeRate : recordFadeRate;

    // A released scrub's fade gives way to playback or a take at once.
    const bool scrubs = scrub_.sounding(playing_ || recording_) && tape_;
    const bool idle = !scrubs && (!tape_ || (!playing_ && !recording_ && recEnv_ <= envelopeSilence));
    playFade_.follow(!scrubs && !idle && (playing_ || recording_));
    if (!scrubs && !idle)
        wrapLoop(peak);
    const Beneath beneath = mixBeneath(n);
    if (scrubs) {
        if (const auto rest =
                scrub_.render(*tape_, n, out.left, out.right, gainScratch_.get(), beneath.left, beneath.right)) {
            // The head is stored before the glide ends, for a reader who sees it over.
            moveHead(*rest);
            scrub_.endGlide();
        }
    } else if (idle) {
        renderIdle(n, out, beneath);
    } else {
        renderTape(*tape_, n, out, beneath, target, rate, peak);
    }
    recEnvShared_.store(recEnv_, std::memory_order_relaxed);
    sampleTime_ += n;
    feedTap(out, n, monitor_);
    handOff(peak, n);
}

float EngineRenderCore::takeSeek(float peak) noexcept
{
    const std::int64_t seek = pendingSeek_;
    if (seek < 0)
        return recording_ && !seekFading_ ? 1.0f : 0.0f;
    if (recording_ && recEnv_ > seekQuietLevel) {
        seekFading_ = true;
        return 0.0f;
    }
    moveHead(seek);
    pendingSeek_ = -1;
    seekFading_ = false;
    seekBusy_.store(false, std::memory_order_release);
    if (!recording_) {
        seekResuming_ = false;
        return 0.0f;
    }
    seekResuming_ = true;
    endBatchAtJump(HandOffCut::split, seek, peak);
    return 1.0f;
}

void EngineRenderCore::feedTap(Output out, std::uint32_t n, bool monitor) noexcept
{
    // The user count is raised before the pointer is read, so a detach that sees no users knows
    // no pass can still be writing into the tap it took away.
    tapUsers_.fetch_add(1, std::memory_order_seq_cst);
    if (AudioTap* t = tap_.load(std::memory_order_seq_cst)) {
        // The input goes in only when the speakers don't already carry it: never doubled.
        t->write(out.left, out.right, monitor ? nullptr : procL_.get(), monitor ? nullptr : procR_.get(), n,
                 deviceRate_.load(std::memory_order_relaxed));
    }
    tapUsers_.fetch_sub(1, std::memory_order_release);
}

void EngineRenderCore::attachTap(AudioTap* tap) noexcept
{
    tap_.store(tap, std::memory_order_seq_cst);
}

void EngineRenderCore::detachTap() noexcept
{
    // Both sequentially consistent, paired with feedTap(): either the pass counted itself in
    // before this store, and the count is seen, or it reads the pointer after it.
    tap_.store(nullptr, std::memory_order_seq_cst);
    while (tapUsers_.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

EngineRenderCore::Beneath EngineRenderCore::mixBeneath(std::uint32_t n) noexcept
{
    float* left = beneathL_.get();
    float* right = beneathR_.get();
    if (monitor_) {
        std::copy_n(procL_.get(), n, left);
        std::copy_n(procR_.get(), n, right);
    } else {
        std::fill_n(left, n, 0.0f);
        std::fill_n(right, n, 0.0f);
    }
    const double ratio = tape_ ? tape_->sampleRate() / std::max(deviceRate_.load(std::memory_order_relaxed), 1.0) : 1.0;
    const bool tail = tape_ && playFade_.mixTail(*tape_, n, ratio, gainScratch_.get(), left, right);
    if (!monitor_ && !tail)
        return {nullptr, nullptr};
    return {left, right};
}

void EngineRenderCore::wrapLoop(float peak) noexcept
{
    if (!loopActive_ || loopStart_ >= loopEnd_ || position_ < loopEnd_)
        return;
    // What played past the loop's end fades out under the loop's start fading in.
    playFade_.wrapped();
    moveHead(loopStart_);
    if (recording_)
        endBatchAtJump(HandOffCut::wrap, loopStart_, peak);
}

void EngineRenderCore::renderIdle(std::uint32_t n, Output out, Beneath beneath) noexcept
{
    for (std::uint32_t i = 0; i < n; ++i) {
        const float l = beneath.left ? rt::softClip(beneath.left[i]) : 0.0f;
        const float r = beneath.right ? rt::softClip(beneath.right[i]) : 0.0f;
        out.left[i] = l;
        if (out.right != out.left)
            out.right[i] = r;
    }
    recEnv_ = 0.0f;
}

void EngineRenderCore::renderTape(SorvTape& t, std::uint32_t n, Output out, Beneath beneath, float target,
                                  float rate, float peak) noexcept
{
    const bool recording = recording_;
    // The tape sounds while it plays or a take runs, not in a take's tail after both stopped.
    float* gain = playScratch_.get();
    if (playing_ || recording) {
        playFade_.rampIn(n, gain);
        for (std::uint32_t i = 0; i < n; ++i)
            gain[i] *= gainScratch_[i];
    } else {
        std::fill_n(gain, n, 0.0f);
    }
    // Positions are tape frames. When the tape's rate differs from the device's, the head moves
    // `ratio` tape frames per device frame: reads interpolate between tape frames, and the input
    // is interpolated onto every tape frame the block passes.
    const double ratio = t.sampleRate() / std::max(deviceRate_.load(std::memory_order_relaxed), 1.0);
    const double start = static_cast<double>(position_) + playPhase_;
    const std::int64_t e0 = t.writeEnd();
    const std::int64_t capacity = t.capacity();
    float* buf = t.buffer();

    float* env = envScratch_.get();
    for (std::uint32_t i = 0; i < n; ++i) {
        recEnv_ += rate * (target - recEnv_);
        env[i] = recEnv_;
        float tL = 0.0f, tR = 0.0f;
        readTapeFrame(buf, e0, start + static_cast<double>(i) * ratio, tL, tR);
        const float l = rt::softClip(gain[i] * tL + (beneath.left ? beneath.left[i] : 0.0f));
        const float r = rt::softClip(gain[i] * tR + (beneath.right ? beneath.right[i] : 0.0f));
        out.left[i] = l;
        if (out.right != out.left)
            out.right[i] = r;
    }

    // Overdub onto every tape frame k in [start, end) and write the take alone into the layer.
    const double end = start + static_cast<double>(n) * ratio;
    const auto firstK = static_cast<std::int64_t>(std::ceil(start));
    const auto endK = static_cast<std::int64_t>(std::ceil(end));
    SorvTape* layer = recording ? layerTape_ : nullptr;
    std::int64_t highest = -1, layerHighest = -1;
    bool clamped = false;
    const float* pL = procL_.get();
    const float* pR = procR_.get();
    for (std::int64_t k = firstK; k < endK; ++k) {
        const double x = (static_cast<double>(k) - start) / ratio;
        auto i0 = static_cast<std::uint32_t>(x);
        if (i0 >= n)
            i0 = n - 1;
        const std::uint32_t i1 = i0 + 1 < n ? i0 + 1 : i0;
        const auto f = static_cast<float>(x - static_cast<double>(i0));
        const float e = env[i0];
        if (e <= envelopeSilence)
            continue;
        const float sL = e * (pL[i0] + (pL[i1] - pL[i0]) * f);
        const float sR = e * (pR[i0] + (pR[i1] - pR[i0]) * f);
        if (k >= 0) {
            if (k < capacity) {
                buf[2 * k] += sL;
                buf[2 * k + 1] += sR;
                highest = k;
            } else {
                clamped = true;
            }
        }
        if (layer) {
            const std::int64_t lp = layerHead_ + (k - firstK);
            if (lp >= 0 && lp < layer->capacity()) {
                layer->buffer()[2 * lp] = sL;
                layer->buffer()[2 * lp + 1] = sR;
                layerHighest = lp;
            }
        }
    }
    if (highest >= 0)
        t.raiseWriteEnd(highest + 1);
    if (layerHighest >= 0)
        layer->raiseWriteEnd(layerHighest + 1);
    // Input that fell past the end of the tape is lost: say so, so the screen shows the tape as full.
    if (clamped && !t.didClampAtCapacity())
        t.setDidClampAtCapacity(true);

    playFade_.played(end);
    const auto newWhole = static_cast<std::int64_t>(std::floor(end));
    position_ = newWhole;
    playPhase_ = end - static_cast<double>(newWhole);
    playPosition_.store(newWhole, std::memory_order_relaxed);

    if (seekResuming_ && recEnv_ > seekResumedLevel)
        seekResuming_ = false;
    if (recording) {
        const std::int64_t frames = endK - firstK;
        layerHead_ += frames;
        // Reading the clock neither blocks nor allocates (vDSO).
        if (pending_.samples == 0 && frames > 0)
            pending_.firstRecordedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count();
        pending_.samples += frames;
        if (levelRing_.push(peak))
            ++pending_.levelCount;
    }
}

void EngineRenderCore::handOff(float peak, std::uint32_t n) noexcept
{
    framesSinceHandOff_ += n;
    const double rateNow = std::max(deviceRate_.load(std::memory_order_relaxed), 1.0);
    if (static_cast<double>(framesSinceHandOff_) < handOffSeconds * rateNow)
        return;
    pushPending(peak);
}

void EngineRenderCore::endBatchAtJump(HandOffCut cut, std::int64_t jumpedTo, float peak) noexcept
{
    // With the ring full (the main thread is not draining) the batch keeps gathering and carries
    // the newest jump only; the main thread then sees several segments as one.
    pending_.cut = cut;
    pending_.jumpedTo = jumpedTo;
    pushPending(peak);
}

bool EngineRenderCore::pushPending(float peak) noexcept
{
    pending_.level = peak / std::max(maxLevel_, minMeterReference);
    pending_.takeGen = seenTakeGen_;
    // A full ring keeps the counts for the next try.
    if (!handOffs_.push(pending_))
        return false;
    if (pending_.level >= stillLevel)
        wakeMain();
    framesSinceHandOff_ = 0;
    pending_ = RenderHandOff{};
    return true;
}

// ---- The main thread's wake-up ----

void EngineRenderCore::markMainAsleep() noexcept
{
    mainAsleep_.store(true);
    // Paired with the fence after a hand-off: either the render thread sees the mark, or the
    // drain that follows this call sees its hand-off.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void EngineRenderCore::wakeMain() noexcept
{
    // Paired with the fence in markMainAsleep().
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (mainAsleep_.load(std::memory_order_relaxed) && mainAsleep_.exchange(false))
        if (WakeEvent* wake = mainWake_.load(std::memory_order_acquire))
            wake->notify();
}

// ---- Transport commands ----
//
// The main thread queues them and keeps what it asked for its own readers; the render thread
// carries them out at the top of each block, and while no stream runs the main thread carries
// them out itself, holding the render state.

// ---- Main thread ----

void EngineRenderCore::post(const TransportCommand& command) noexcept
{
    const PostedCommand posted{++posted_, command};
    const bool queued = commands_.push(posted);
    const bool streaming = alive_.load(std::memory_order_acquire) && unitPresent_.load(std::memory_order_acquire);
    if (queued && streaming)
        return;
    if (queued) {
        // No stream: carried out now. A last block still finishing has drained the queue at its top
        // already, so the command then waits in the queue for the next carry-out: the next post here,
        // or the first block of the next stream.
        carryOutHere(false);
        return;
    }
    // The queue is full (a stream that stopped calling back): what it holds and then this one are
    // carried out here, once the running block, if any, is done.
    carryOutHere(true, &posted);
}

bool EngineRenderCore::carryOutHere(bool wait, const PostedCommand* last) noexcept
{
    while (held_.exchange(true, std::memory_order_acquire)) {
        if (!wait)
            return false;
        std::this_thread::yield();
    }
    carryOutQueued();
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
    return commandCarriedOut(asked_.inertiaCommand) ? scrub_.inertiaActive() : asked_.inertia;
}

double EngineRenderCore::scrubPosition() const noexcept
{
    return commandCarriedOut(asked_.scrubBeginCommand) ? scrub_.position() : asked_.scrubBegin;
}

double EngineRenderCore::scrubSpeed() const noexcept
{
    return commandCarriedOut(asked_.scrubBeginCommand) ? scrub_.speed() : 0.0;
}

// ---- Whoever holds the render state ----

void EngineRenderCore::carryOutQueued() noexcept
{
    PostedCommand posted;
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
                gainStep_ = (c.gain - gain_) / static_cast<float>(gainRampFrames);
                gainRampLeft_ = gainRampFrames;
            } else if constexpr (std::is_same_v<C, transport::Tape>) {
                // A tail of the tape going away must not read it once it may be released.
                if (c.tape != tape_)
                    playFade_.cut();
                tape_ = c.tape;
            } else if constexpr (std::is_same_v<C, transport::LayerTape>) {
                layerTape_ = c.tape;
            } else if constexpr (std::is_same_v<C, transport::ScrubBegin>) {
                scrub_.begin(c.frame);
            } else if constexpr (std::is_same_v<C, transport::ScrubTarget>) {
                scrub_.setTarget(c.frame);
            } else if constexpr (std::is_same_v<C, transport::ScrubRate>) {
                scrub_.setRateScale(c.scale);
            } else if constexpr (std::is_same_v<C, transport::Scrubbing>) {
                scrub_.setScrubbing(c.on);
            } else if constexpr (std::is_same_v<C, transport::Glide>) {
                scrub_.glide(c.framesPerFrame);
            } else if constexpr (std::is_same_v<C, transport::Inertia>) {
                scrub_.setInertia(c.on);
            } else {
                static_assert(!sizeof(C), "every command is carried out");
            }
        },
        command);
}

void EngineRenderCore::rampGain(std::uint32_t n) noexcept
{
    float* g = gainScratch_.get();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (gainRampLeft_ > 0) {
            gain_ = --gainRampLeft_ == 0 ? gainTarget_ : gain_ + gainStep_;
        }
        g[i] = gain_;
    }
}

} // namespace sorv
