/*
 * Feeds mono samples through a soxr stream and collects the output in a fixed scratch buffer
 * before appending it to the caller's vector. Call push for each chunk in order, then finish once;
 * both go through drain and keep the running input and output counts from which finish sets the
 * exact length.
 */
#include "store/mono_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
constexpr std::size_t kScratchFrames = 16384;
} // namespace

MonoResampler::MonoResampler(double fromRate, double toRate) : ratio_(toRate / fromRate)
{
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t made = soxr_create(fromRate, toRate, 1, &error, nullptr, &quality, nullptr);
    if (!error)
        soxr_ = made;
    else if (made)
        soxr_delete(made);
    scratch_.resize(kScratchFrames);
}

MonoResampler::~MonoResampler()
{
    if (soxr_)
        soxr_delete(soxr_);
}

bool MonoResampler::drain(const float* in, std::size_t frames, std::vector<float>& out)
{
    // With no input this flushes: soxr hands out its tail until it has nothing left.
    std::size_t offered = 0;
    do {
        std::size_t used = 0;
        std::size_t made = 0;
        if (soxr_process(soxr_, in ? in + offered : nullptr, in ? frames - offered : 0, &used, scratch_.data(),
                         scratch_.size(), &made))
            return false;
        offered += used;
        produced_ += static_cast<std::int64_t>(made);
        out.insert(out.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(made));
        if (!in && made == 0)
            break;
        // A full scratch buffer may mean more output is waiting, so the loop goes on, offering 0
        // samples, even when all the input is used.
        if (in && offered >= frames && made < scratch_.size())
            break;
    } while (true);
    return true;
}

bool MonoResampler::push(const float* in, std::int64_t frames, std::vector<float>& out)
{
    // An empty chunk changes nothing and reports only whether the stream exists.
    if (!soxr_ || frames <= 0)
        return soxr_ != nullptr;
    inputFrames_ += frames;
    return drain(in, static_cast<std::size_t>(frames), out);
}

bool MonoResampler::finish(std::vector<float>& out)
{
    if (!soxr_)
        return false;
    if (!drain(nullptr, 0, out))
        return false;
    // From 44100 to 48000, 1000 input samples give trunc(1088.43) = 1088.
    const auto expected = static_cast<std::int64_t>(std::trunc(ratio_ * static_cast<double>(inputFrames_)));
    // The surplus is cut from the end of `out`, and by no more than it holds, since the caller may
    // have taken earlier samples away.
    if (produced_ > expected)
        out.resize(out.size() - static_cast<std::size_t>(std::min(produced_ - expected, static_cast<std::int64_t>(out.size()))));
    else
        out.resize(out.size() + static_cast<std::size_t>(expected - produced_), 0.0f);
    produced_ = expected;
    return true;
}

} // namespace sorv
