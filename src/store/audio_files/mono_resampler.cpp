#include "store/audio_files/mono_resampler.h"

#include <cmath>

namespace sorv {

MonoResampler::MonoResampler(double fromRate, double toRate)
    : ratio_(fromRate > 0.0 && std::isfinite(fromRate) && std::isfinite(toRate) ? toRate / fromRate : 0.0)
{}

bool MonoResampler::push(const float* in, std::int64_t frames, std::vector<float>& out)
{
    if (!ok())
        return false;
    if (frames <= 0)
        return true;
    // The chunk continues the input at index `base`; s[base − 1] is last_.
    const std::int64_t base = inputFrames_;
    inputFrames_ += frames;
    auto sample = [&](std::int64_t index) { return index < base ? last_ : in[index - base]; };
    while (true) {
        const double pos = static_cast<double>(produced_) / ratio_;
        const auto i0 = static_cast<std::int64_t>(std::trunc(pos));
        if (i0 + 1 >= inputFrames_)
            break; // its right neighbour is still to come (or is the end, settled by finish)
        const auto f = static_cast<float>(pos - static_cast<double>(i0));
        out.push_back((1.0f - f) * sample(i0) + f * sample(i0 + 1));
        ++produced_;
    }
    last_ = in[frames - 1];
    return true;
}

bool MonoResampler::finish(std::vector<float>& out)
{
    if (!ok())
        return false;
    const std::int64_t n = inputFrames_;
    const auto expected = static_cast<std::int64_t>(std::trunc(ratio_ * static_cast<double>(n)));
    for (; produced_ < expected; ++produced_) {
        // Only the last input sample is left: i0 = n − 1 and i1 = min(n, n − 1) = n − 1.
        const double pos = static_cast<double>(produced_) / ratio_;
        const auto f = static_cast<float>(pos - std::trunc(pos));
        out.push_back((1.0f - f) * last_ + f * last_);
    }
    if (produced_ > expected) {
        const auto extra = static_cast<std::size_t>(produced_ - expected);
        out.resize(out.size() > extra ? out.size() - extra : 0);
        produced_ = expected;
    }
    return true;
}

} // namespace sorv
