#pragma once

// A tap on the audio engine's output, for the screen video: the render thread copies each block
// it plays (and, when asked, the live input the speakers don't already carry) into a preallocated
// lock-free ring, and the video's encoder thread reads it out. Nothing here allocates after
// construction.
//
// Threads: the render thread calls write() (while the tap is attached to an engine and armed).
// One consumer thread at a time calls arm(), read() and disarm(); arm() and disarm() may be
// called from another thread than read(), but never at the same time as it.

#include "platform/realtime/realtime.h"
#include "platform/realtime/spsc_ring.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sorv {

class AudioTap {
public:
    static constexpr std::size_t capacityFrames = std::size_t{1} << 17; // about 2.7 s at 48 kHz

    // Starts taking blocks; what an earlier capture left in the ring is dropped first.
    // `includeInput`: also the live input, when the engine doesn't already monitor it.
    void arm(bool includeInput) noexcept
    {
        float scratch[512];
        while (ring_.popBulk(scratch, 512) > 0) {}
        dropped_.store(0, std::memory_order_relaxed);
        includeInput_.store(includeInput, std::memory_order_relaxed);
        armed_.store(true, std::memory_order_release);
    }
    void disarm() noexcept { armed_.store(false, std::memory_order_release); }
    bool armed() const noexcept { return armed_.load(std::memory_order_acquire); }

    // Render thread: one block of the engine's output. `inputLeft`/`inputRight` are the live
    // input, or null when the output already carries it (monitoring). Frames that don't fit
    // are counted and dropped.
    SORV_RT void write(const float* left, const float* right, const float* inputLeft, const float* inputRight,
                       std::uint32_t frames, double sampleRate) noexcept
    {
        // The rate is kept up to date while disarmed too, so a capture opens its file at it.
        sampleRate_.store(sampleRate, std::memory_order_relaxed);
        if (!armed_.load(std::memory_order_acquire))
            return;
        const bool addInput = includeInput_.load(std::memory_order_relaxed) && inputLeft && inputRight;
        constexpr std::uint32_t chunk = 256;
        float interleaved[2 * chunk];
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t n = std::min(chunk, frames - done);
            for (std::uint32_t i = 0; i < n; ++i) {
                float l = left[done + i];
                float r = right[done + i];
                if (addInput) {
                    l = rt::softClip(l + inputLeft[done + i]);
                    r = rt::softClip(r + inputRight[done + i]);
                }
                interleaved[2 * i] = l;
                interleaved[2 * i + 1] = r;
            }
            const std::size_t pushed = ring_.pushBulk(interleaved, 2 * n);
            if (pushed < 2 * n)
                dropped_.fetch_add((2 * n - pushed) / 2, std::memory_order_relaxed);
            done += n;
        }
    }

    // Consumer: up to maxFrames stereo frames, interleaved; returns how many frames.
    std::size_t read(float* interleaved, std::size_t maxFrames) noexcept
    {
        return ring_.popBulk(interleaved, 2 * maxFrames) / 2;
    }
    std::size_t readableFrames() const noexcept { return ring_.readable() / 2; }

    // The rate of the newest block written, armed or not (0 before any).
    double sampleRate() const noexcept { return sampleRate_.load(std::memory_order_relaxed); }
    // Frames dropped because the reader fell behind, since arm().
    std::uint64_t droppedFrames() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    SpscRing<float, 2 * capacityFrames> ring_;
    std::atomic<bool> armed_{false};
    std::atomic<bool> includeInput_{false};
    std::atomic<double> sampleRate_{0.0};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace sorv
