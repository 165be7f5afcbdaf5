#pragma once

// The audio render callback's state and pass. render() runs one hardware block (an offline harness
// calls it directly, block by block); it runs the input's effect chain first, which the engine
// owns and the main thread sets on its own atomics (input_fx_chain.h), not through this core.
//
// Threads: the render thread runs render() and owns every plain member under "Render thread only".
// The main thread changes the transport only through the calls under "Transport" and "Scrub",
// which queue commands (transport_command.h) that the render thread carries out at the top of its
// next block, so the render thread is the only writer of the head, the loop, the take and the
// scrub; what it did comes back through atomics and the hand-off rings. While no stream runs, a
// call carries its command out on the main thread instead, holding the render state (`held_`),
// which a block that starts meanwhile finds taken and renders as silence. The engine's lifecycle
// queue sets the lifecycle flags; the screen video's tap and the live ring have calls of their own.

#include "audio/render_play_fade.h"
#include "audio/render_scrub.h"
#include "audio/transport_command.h"
#include "platform/audio/audio_device.h"
#include "platform/realtime/realtime.h"
#include "platform/realtime/spsc_ring.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sorv {

class AudioTap;
class InputFXChain;
class WakeEvent;
class InputProcessor;
class SorvTape;

// Where the take's playhead jumped at the end of a batch: back to the loop start, or to a seek's
// target. A batch never spans a jump, so what it recorded lies wholly before it.
enum class HandOffCut : std::uint8_t { none, wrap, split };

// One batch of render results for the main thread, at most every 0.033 s of audio, and at once
// when the take's playhead jumps.
struct RenderHandOff {
    float level = 0; // block peak / max(maxLevel, 0.1) of the newest block
    std::int64_t samples = 0; // tape frames recorded since the previous hand-off
    std::uint32_t discardLevels = 0; // level entries of an older take to drop first
    std::uint32_t levelCount = 0; // block peaks that belong to this batch
    HandOffCut cut = HandOffCut::none; // the jump that ended the batch
    std::int64_t jumpedTo = -1; // the frame the playhead jumped to
    std::uint32_t takeGen = 0; // the take the batch belongs to
    // When the render thread recorded the batch's first frame (steady clock, nanoseconds since
    // its epoch); 0 while the batch has recorded nothing.
    std::int64_t firstRecordedAt = 0;
};

class EngineRenderCore {
public:
    // The longest piece rendered at once; a device's longer block is rendered in pieces.
    static constexpr std::uint32_t maxFrames = 4096;
    static constexpr std::int64_t liveCap = 48000;
    static constexpr float normalizationTarget = 0.95f;
    static constexpr float maxNormalizationGain = 16.0f;
    static constexpr double handOffSeconds = 0.033;
    // Input below this level (of the hand-off's scale) shows as silence: it neither keeps the main
    // thread's timer running nor wakes it.
    static constexpr float stillLevel = 0.01f;

    // Meter: the reference level the block peaks are shown against relaxes towards the loudest
    // peak seen in the take, once that peak is loud enough to stand for the input's level.
    static constexpr float peakRelaxRate = 0.02f;
    static constexpr float loudPeak = 0.15f;
    static constexpr float minMeterReference = 0.1f;

    // Recording envelope, eased towards its target by a rate per frame: a take fades in and out
    // with a time constant of some 14 ms at 48 kHz; a seek while recording fades out faster until
    // quiet, jumps, and fades back in as fast until nearly full. Under envelopeSilence nothing is
    // written, and a stopped head renders idle.
    static constexpr float recordFadeRate = 0.0015f;
    static constexpr float seekFadeRate = 0.02f;
    static constexpr float seekQuietLevel = 0.02f;
    static constexpr float seekResumedLevel = 0.9f;
    static constexpr float envelopeSilence = 0.0005f;
    // A new playback gain is reached by a straight ramp over this many frames.
    static constexpr std::uint32_t gainRampFrames = 480;
    // Commands the main thread may queue between two blocks; more are carried out on the main
    // thread once the running block is done.
    static constexpr std::size_t commandCapacity = 1024;

    // Scrub tuning (RenderScrub has the rest).
    static constexpr double scrubSilenceThreshold = RenderScrub::silenceThreshold;
    static constexpr float scrubEnvelopeFadeAlpha = RenderScrub::envelopeFadeAlpha;

    EngineRenderCore(InputFXChain* inputFX, InputProcessor& processor);

    // The device's render entry (context = this core).
    SORV_RT static void renderCallback(void* context, const AudioBlock& block) noexcept;
    // One block: input pull, effect chain, input processor, meters, tape, output.
    SORV_RT void render(const AudioBlock& block) noexcept;

    // Newest min(n, liveTotal, 48000) samples of the live ring, oldest first. Main thread. Samples
    // the render thread overwrote during the copy are left out (fewer come back).
    int copyLive(float* destination, int n) const;

    // ---- The stream's life (lifecycle queue) ----
    // Rendering happens only while the stream is alive and has a unit; otherwise blocks are silent.
    void setAlive(bool alive) noexcept { alive_.store(alive, std::memory_order_release); }
    bool alive() const noexcept { return alive_.load(); }
    void setUnitPresent(bool present) noexcept { unitPresent_.store(present, std::memory_order_release); }
    bool unitPresent() const noexcept { return unitPresent_.load(); }
    void setDeviceRate(double rate) noexcept { deviceRate_.store(rate); }
    double deviceRate() const noexcept { return deviceRate_.load(); }
    // The next block starts the recording envelope from silence (a unit about to start).
    void zeroEnvelopeAtNextBlock() noexcept { zeroEnvelope_.store(true, std::memory_order_release); }
    // Blocks rendered so far, and those the device said came after an over- or underflow.
    std::uint64_t renderPasses() const noexcept { return renderPasses_.load(); }
    std::uint64_t xrunBlocks() const noexcept { return xrunBlocks_.load(std::memory_order_relaxed); }

    // ---- The main thread's wake-up (main thread) ----
    // While the main thread drains the hand-offs only now and then (nothing moves on screen), the
    // first hand-off that carries a signal clears the mark and notifies `wake`, once. The wake
    // outlives the render stream.
    void setMainWake(WakeEvent* wake) noexcept { mainWake_.store(wake, std::memory_order_release); }
    // Marks the main thread asleep; a hand-off pushed before the render thread could see the mark
    // is still in the ring, so drain the hand-offs after this call.
    void markMainAsleep() noexcept;
    void markMainAwake() noexcept { mainAsleep_.store(false); }

    // ---- Transport (main thread) ----
    // Each call queues one command; the readers answer what was asked until the render thread
    // has carried it out, then what the render thread did since.
    void setPlaying(bool playing) noexcept { post(transport::Playing{playing}); }
    void setRecording(bool recording) noexcept { post(transport::Recording{recording}); }
    void setMonitor(bool on) noexcept { ask<transport::Monitor>(asked_.monitor, on); }
    bool monitor() const noexcept { return asked_.monitor; }
    // The playback gain; the render thread ramps to a new one over gainRampFrames.
    void setNormalizationGain(float gain) noexcept { ask<transport::Gain>(asked_.gain, gain); }
    float normalizationGain() const noexcept { return asked_.gain; }
    // The tapes the render thread plays and records into; a replaced one is in use until the
    // command that replaced it is carried out (commandCarriedOut()).
    void setTape(SorvTape* tape) noexcept { post(transport::Tape{tape}); }
    void setLayerTape(SorvTape* tape) noexcept { post(transport::LayerTape{tape}); }
    // The play head in tape frames; the render thread moves it while playing or recording.
    void setPlayPosition(std::int64_t frame) noexcept;
    std::int64_t playPosition() const noexcept;
    // A seek the render thread carries out at its next block, fading a take out and in around it.
    void requestSeek(std::int64_t frame) noexcept;
    bool seekPending() const noexcept;
    void setLoop(std::int64_t startFrame, std::int64_t endFrame, bool active) noexcept;
    std::int64_t loopStart() const noexcept { return asked_.loopStart; }
    std::int64_t loopEnd() const noexcept { return asked_.loopEnd; }
    bool loopActive() const noexcept { return asked_.loopActive; }
    // The recording envelope after the newest block.
    float recordEnvelope() const noexcept { return recEnvShared_.load(); }
    // A take starts (its counters, meter reference and layer head reset at the next block) or
    // ends (its pending counts are dropped); hand-offs carry the take they belong to.
    void beginTake() noexcept;
    void endTake() noexcept;
    std::uint32_t currentTake() const noexcept { return asked_.take; }
    // The number of the newest command queued, and whether the render thread has carried out
    // the one numbered `command` (and all before it).
    std::uint64_t lastCommand() const noexcept { return posted_; }
    bool commandCarriedOut(std::uint64_t command) const noexcept
    {
        return carriedOut_.load(std::memory_order_acquire) >= command;
    }

    // ---- Scrub and inertia (main thread) ----
    // The head starts following the finger from `frame` at the next block.
    void beginScrub(double frame) noexcept;
    void setScrubbing(bool scrubbing) noexcept { post(transport::Scrubbing{scrubbing}); }
    void setScrubTarget(double frame) noexcept { ask<transport::ScrubTarget>(asked_.scrubTarget, frame); }
    double scrubTarget() const noexcept { return asked_.scrubTarget; }
    void setScrubYScale(double scale) noexcept { ask<transport::ScrubRate>(asked_.scrubYScale, scale); }
    double scrubYScale() const noexcept { return asked_.scrubYScale; }
    // After a flick: the head glides on from `framesPerFrame`, slowing down by itself, and clears
    // the inertia flag when it stops.
    void startGlide(double framesPerFrame) noexcept { post(transport::Glide{framesPerFrame}); }
    void setInertiaActive(bool active) noexcept;
    bool inertiaActive() const noexcept;
    // Where the scrubbing head is and its smoothed speed (frames per frame), after the newest block.
    double scrubPosition() const noexcept;
    double scrubSpeed() const noexcept;
    // The scrub's fade gain: the render thread's own, for a test to read between blocks.
    float scrubEnvelopeGain() const noexcept { return scrub_.envelopeGain(); }

    // ---- Results (main thread) ----
    bool popHandOff(RenderHandOff& message) noexcept { return handOffs_.pop(message); }
    bool popLevel(float& level) noexcept { return levelRing_.pop(level); }

    // The screen video's tap on the output; attach and detach from the main thread only.
    void attachTap(AudioTap* tap) noexcept;
    // After this returns, no render pass touches the tap any more.
    void detachTap() noexcept;

private:
    struct Output {
        float* left;
        float* right;
    };
    // What sounds beneath the block's own path before the soft clip: the monitored input and the
    // playback's fading tail; null when nothing does.
    struct Beneath {
        const float* left;
        const float* right;
    };
    // Frames [from, from + n) of the device's block, n at most maxFrames.
    SORV_RT void renderPiece(const AudioBlock& block, std::uint32_t from, std::uint32_t n, Output out) noexcept;
    SORV_RT void pullInput(const AudioBlock& block, std::uint32_t from, std::uint32_t n) noexcept;
    SORV_RT void processInput(std::uint32_t n) noexcept;
    SORV_RT float blockPeak(std::uint32_t n) const noexcept;
    SORV_RT void feedLiveRing(std::uint32_t n) noexcept;
    SORV_RT Beneath mixBeneath(std::uint32_t n) noexcept;
    SORV_RT void renderTape(SorvTape& tape, std::uint32_t n, Output out, Beneath beneath, float target, float rate,
                            float peak) noexcept;
    // Tested once a block, at its start: a head at or past the loop's end goes back to its start.
    SORV_RT void wrapLoop(float peak) noexcept;
    SORV_RT void renderIdle(std::uint32_t n, Output out, Beneath beneath) noexcept;
    SORV_RT float takeSeek(float peak) noexcept;
    // Queues a command, or carries it out here while no stream runs or the queue is full.
    void post(const TransportCommand& command) noexcept;
    // Notes what was asked for the readers, and queues it.
    template <typename Command, typename T>
    void ask(T& asked, T value) noexcept
    {
        asked = value;
        post(Command{value});
    }
    // Takes the render state and carries out what is queued, then `last`; false when a block
    // holds it and `wait` is false.
    bool carryOutHere(bool wait, const PostedCommand* last = nullptr) noexcept;
    // Both threads, holding the render state.
    SORV_RT void carryOutQueued() noexcept;
    SORV_RT void carryOut(const TransportCommand& command) noexcept;
    SORV_RT void rampGain(std::uint32_t n) noexcept;
    SORV_RT void moveHead(std::int64_t frame) noexcept;
    SORV_RT void handOff(float peak, std::uint32_t n) noexcept;
    // Ends the batch at a jump of the take's playhead and sends it at once.
    SORV_RT void endBatchAtJump(HandOffCut cut, std::int64_t jumpedTo, float peak) noexcept;
    SORV_RT bool pushPending(float peak) noexcept;
    // A hand-off with a signal went out: the main thread, if asleep, is woken.
    SORV_RT void wakeMain() noexcept;
    SORV_RT void feedTap(Output out, std::uint32_t n, bool monitor) noexcept;

    // ---- Shared with the main thread ----
    std::atomic<bool> alive_{false};
    std::atomic<bool> unitPresent_{false};
    std::atomic<double> deviceRate_{48000.0};
    std::atomic<std::uint64_t> renderPasses_{0};
    std::atomic<std::uint64_t> xrunBlocks_{0};
    std::atomic<bool> zeroEnvelope_{false};
    std::atomic<bool> mainAsleep_{false};
    std::atomic<WakeEvent*> mainWake_{nullptr};

    // The commands, and who holds the render state: a block for its whole length, or the main
    // thread carrying commands out while no stream runs.
    SpscRing<PostedCommand, commandCapacity> commands_;
    std::atomic<bool> held_{false};
    // Written by whoever holds the render state, for the main thread to read back.
    std::atomic<std::uint64_t> carriedOut_{0}; // the last command carried out
    std::atomic<std::int64_t> playPosition_{0};
    std::atomic<bool> seekBusy_{false};
    // The scrubbing head: its state is the render thread's, its readers' atomics the main thread's.
    RenderScrub scrub_;
    std::atomic<float> recEnvShared_{0.0f};

    // The live ring: the render thread announces how far it is about to write before it writes
    // (liveClaim_), and how far it wrote after (liveTotal_), so a copy can tell what was
    // overwritten under it.
    std::unique_ptr<std::atomic<float>[]> liveRing_;
    std::atomic<std::uint64_t> liveClaim_{0};
    std::atomic<std::uint64_t> liveTotal_{0};

    // ---- Main thread only: what was asked, and the command that asked it ----
    struct Asked {
        bool monitor = false;
        float gain = 1.0f;
        std::int64_t loopStart = 0;
        std::int64_t loopEnd = 0;
        bool loopActive = false;
        double scrubTarget = 0.0;
        double scrubYScale = 1.0;
        std::uint32_t take = 0;
        std::int64_t position = 0;
        std::uint64_t positionCommand = 0;
        std::uint64_t seekCommand = 0;
        double scrubBegin = 0.0;
        std::uint64_t scrubBeginCommand = 0;
        bool inertia = false;
        std::uint64_t inertiaCommand = 0;
    };
    Asked asked_;
    std::uint64_t posted_ = 0;

    SpscRing<RenderHandOff, 256> handOffs_;
    SpscRing<float, 16384> levelRing_;

    std::atomic<AudioTap*> tap_{nullptr};
    std::atomic<int> tapUsers_{0}; // render passes inside feedTap right now

    // ---- Render thread only ----
    InputFXChain* inputFX_;
    InputProcessor& processor_;

    std::unique_ptr<float[]> inL_, inR_, procL_, procR_, routedScratch_, envScratch_, gainScratch_, playScratch_,
        beneathL_, beneathR_;
    std::int64_t liveWrite_ = 0;

    // The transport as the commands left it.
    bool playing_ = false;
    bool recording_ = false;
    bool monitor_ = false;
    bool loopActive_ = false;
    std::int64_t loopStart_ = 0;
    std::int64_t loopEnd_ = 0;
    std::int64_t position_ = 0;
    std::int64_t pendingSeek_ = -1;
    SorvTape* tape_ = nullptr;
    SorvTape* layerTape_ = nullptr;
    float gain_ = 1.0f;
    float gainTarget_ = 1.0f;
    float gainStep_ = 0.0f;
    std::uint32_t gainRampLeft_ = 0;

    // Playback's ramps in and out.
    RenderPlayFade playFade_;

    float recEnv_ = 0.0f;
    float observedPeak_ = 0.0f;
    float maxLevel_ = 1.0f;
    bool seekFading_ = false;
    bool seekResuming_ = false;

    bool stereoInput_ = false;
    // Fractional part of the play position when the tape's rate differs from the device's.
    double playPhase_ = 0.0;
    std::int64_t layerHead_ = 0;
    std::uint64_t sampleTime_ = 0;

    // The hand-off being gathered.
    RenderHandOff pending_;
    std::int64_t framesSinceHandOff_ = 0;
    std::uint32_t seenTakeGen_ = 0;
};

} // namespace sorv
