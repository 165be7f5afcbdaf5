#pragma once

// Source-over blending of a premultiplied colour at a coverage (1 … 255) onto premultiplied
// ARGB32 pixels, rounded as the painter's own blending rounds it: one pixel, a run of pixels at
// one coverage, and four pixels each at its own. Pure functions on the pixels given.

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorv {

// x × a / 255 on each byte of a pixel, rounded as the painter's blending rounds it.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Source-over of the premultiplied `colour` at coverage `cover` (1 … 255) onto one pixel.
inline void blendOne(std::uint32_t& dest, std::uint32_t colour, std::uint32_t cover)
{
    const std::uint32_t c = cover == 255 ? colour : byteMul(colour, cover);
    const std::uint32_t keep = (~c) >> 24;
    dest = keep == 0 ? c : c + byteMul(dest, keep);
}

#if defined(__SSE2__)
// x × k / 255 in each 16-bit lane (x, k ≤ 255), rounded as byteMul rounds it.
inline __m128i mul255(__m128i x, __m128i k)
{
    const __m128i v = _mm_mullo_epi16(x, k);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), _mm_set1_epi16(0x80)), 8);
}

// The premultiplied colour's bytes widened to 16 bits, as blendFour takes it.
inline __m128i widenedColour(std::uint32_t colour)
{
    return _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), _mm_setzero_si128());
}

// Four pixels from `dest`, each blended as blendOne does at its coverage in `cover` (four 32-bit
// lanes, 0 … 255; at 0 a pixel is kept). `colour16`: widenedColour of the colour.
[[gnu::always_inline]] inline void blendFour(std::uint32_t* dest, __m128i cover, __m128i colour16)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i cover16 = _mm_packs_epi32(cover, cover);
    const __m128i pairs = _mm_unpacklo_epi16(cover16, cover16);
    const __m128i src[2] = {mul255(colour16, _mm_unpacklo_epi32(pairs, pairs)),
                            mul255(colour16, _mm_unpackhi_epi32(pairs, pairs))};
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
    __m128i out[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src[h], 0xFF), 0xFF);
        const __m128i px = h == 0 ? _mm_unpacklo_epi8(d, zero) : _mm_unpackhi_epi8(d, zero);
        out[h] = _mm_add_epi16(src[h], mul255(px, _mm_sub_epi16(full, alpha)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_packus_epi16(out[0], out[1]));
}

// Four pixels `d` under a colour already at its coverage (`src`, in each lane), which keeps `keep`
// (255 − its alpha, in each 16-bit lane) of them: as blendOne does each.
[[gnu::always_inline]] inline __m128i alikeOver(__m128i d, __m128i src, __m128i keep)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i scaled =
        _mm_packus_epi16(mul255(_mm_unpacklo_epi8(d, zero), keep), mul255(_mm_unpackhi_epi8(d, zero), keep));
    return _mm_add_epi32(scaled, src);
}

// The same onto four pixels from `dest`.
[[gnu::always_inline]] inline void blendFourAlike(std::uint32_t* dest, __m128i src, __m128i keep)
{
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), alikeOver(d, src, keep));
}

// The same, only the pixels whose lanes in `where` are all ones blended; the others kept.
[[gnu::always_inline]] inline void blendFourAlikeWhere(std::uint32_t* dest, __m128i src, __m128i keep, __m128i where)
{
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
    const __m128i blended = alikeOver(d, src, keep);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest),
                     _mm_or_si128(_mm_and_si128(where, blended), _mm_andnot_si128(where, d)));
}
#endif

// blendOne onto `count` pixels.
inline void blendRun(std::uint32_t* dest, int count, std::uint32_t colour, std::uint32_t cover)
{
    const std::uint32_t c = cover == 255 ? colour : byteMul(colour, cover);
    const std::uint32_t keep = (~c) >> 24;
    if (keep == 0) {
        std::fill(dest, dest + count, c);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each byte widened to 16 bits: the same rounding as byteMul.
    const __m128i k = _mm_set1_epi16(short(keep));
    const __m128i src = _mm_set1_epi32(int(c));
    for (; i + 4 <= count; i += 4)
        blendFourAlike(dest + i, src, k);
#endif
    for (; i < count; ++i)
        dest[i] = c + byteMul(dest[i], keep);
}

} // namespace sorv
