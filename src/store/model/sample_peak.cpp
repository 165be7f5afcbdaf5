#include "store/model/sample_peak.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorv {

float loudestSample(const float* samples, std::size_t count)
{
    // std::max with std::fabs keeps its first argument for a NaN, an order the compiler may not
    // change, so that loop stays scalar. Here the magnitude is the sample with its sign bit
    // cleared and maxps keeps its second operand (the running peak) when either is NaN: every
    // lane's peak is a non-NaN |x| or +0, which merge in any order to the scalar fold's result.
    std::size_t i = 0;
    float loudest = 0.0f;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 a = _mm_setzero_ps();
    __m128 b = a;
    __m128 c = a;
    __m128 d = a;
    for (; i + 16 <= count; i += 16) {
        a = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), a);
        b = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4), magnitude), b);
        c = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 8), magnitude), c);
        d = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 12), magnitude), d);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d)));
    for (const float lane : lanes)
        loudest = loudest < lane ? lane : loudest;
#endif
    for (; i < count; ++i) {
        const float m = std::fabs(samples[i]);
        loudest = loudest < m ? m : loudest;
    }
    return loudest;
}

} // namespace sorv
