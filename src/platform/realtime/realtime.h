#pragma once

// Marks for code that runs on the audio render thread, and the small helpers that thread needs.
// A function marked SORV_RT never allocates, locks, logs, throws or calls Qt.

#include <atomic>
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#define SORV_RT

namespace sorv::rt {

// True while the current thread is inside the engine's render callback. Tests use it to count
// allocations made there.
inline thread_local bool inRenderCallback = false;

// Flushes denormals to zero for the scope of one render callback (filters that decay toward
// zero would otherwise crawl through denormal arithmetic), and marks the thread as rendering.
class RenderScope {
public:
    SORV_RT RenderScope() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | 0x8040u); // flush-to-zero | denormals-are-zero
#endif
        previous_ = inRenderCallback;
        inRenderCallback = true;
    }
    SORV_RT ~RenderScope() noexcept
    {
        inRenderCallback = previous_;
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved_);
#endif
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

private:
    unsigned saved_ = 0;
    bool previous_ = false; // scopes nest: the device's callback around the engine's
};

// The output curve every sample passes through: continuous at ±1 with zero slope there.
SORV_RT inline float softClip(float x) noexcept
{
    if (x > 1.0f)
        return 1.0f;
    if (x < -1.0f)
        return -1.0f;
    return x * (1.5f - 0.5f * x * x);
}

} // namespace sorv::rt
