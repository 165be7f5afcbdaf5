#pragma once

// The loudest sample of a block of audio, at memory speed: the tape's peak is taken over every
// sample of a sketch as it opens and when loudness normalisation turns on.
//
// Threads: a pure function; any thread.

#include <cstddef>

namespace sorv {

// The largest |x| of `count` samples, NaN samples passed over; +0 when there are none or all
// are NaN or zero. Infinities count as the loudest. The same result as folding
// `peak = std::max(peak, std::fabs(x))` from `peak = 0`, in any order of the samples.
float loudestSample(const float* samples, std::size_t count);

} // namespace sorv
