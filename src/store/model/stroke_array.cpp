#include "store/model/stroke_array.h"

#include "store/model/stroke_peaks.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

namespace sorv {

static_assert(sizeof(WaveformStroke) == sizeof(float) && std::is_standard_layout_v<WaveformStroke>,
              "a stroke is its amplitude");

namespace {

std::uint64_t nextStamp()
{
    static std::atomic<std::uint64_t> made{0};
    return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

StrokeArray::Range rangeOf(const std::vector<WaveformStroke>& strokes)
{
    StrokeArray::Range r;
    for (const WaveformStroke& s : strokes) {
        const float a = s.amplitude;
        r.finite = r.finite && std::isfinite(a);
        if (std::isnan(a))
            continue;
        r.lowest = std::min(r.lowest, a);
        r.highest = std::max(r.highest, a);
        r.largestMagnitude = std::max(r.largestMagnitude, std::abs(a));
    }
    return r;
}

} // namespace

struct StrokeArray::Shared {
    explicit Shared(std::vector<WaveformStroke> s) : strokes(std::move(s)), range(rangeOf(strokes)) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { delete peaks.load(std::memory_order_acquire); }

    const std::vector<WaveformStroke> strokes;
    const Range range;
    const std::uint64_t stamp = nextStamp();
    // Null until first asked for; then set once and never changed.
    mutable std::atomic<const StrokePeaks*> peaks{nullptr};
};

StrokeArray::StrokeArray(std::vector<WaveformStroke> strokes)
    : shared_(strokes.empty() ? nullptr : std::make_shared<const Shared>(std::move(strokes)))
{}

StrokeArray::StrokeArray(std::initializer_list<WaveformStroke> strokes)
    : StrokeArray(std::vector<WaveformStroke>(strokes))
{}

const std::vector<WaveformStroke>& StrokeArray::values() const
{
    static const std::vector<WaveformStroke> none;
    return shared_ ? shared_->strokes : none;
}

std::span<const float> StrokeArray::amplitudes() const
{
    if (!shared_)
        return {};
    return {&shared_->strokes.front().amplitude, shared_->strokes.size()};
}

std::uint64_t StrokeArray::stamp() const
{
    return shared_ ? shared_->stamp : 0;
}

const StrokeArray::Range& StrokeArray::range() const
{
    static const Range none;
    return shared_ ? shared_->range : none;
}

const StrokePeaks& StrokeArray::peaks() const
{
    static const StrokePeaks none;
    if (!shared_)
        return none;
    const StrokePeaks* kept = shared_->peaks.load(std::memory_order_acquire);
    if (kept)
        return *kept;
    auto built = std::make_unique<const StrokePeaks>(*this);
    if (shared_->peaks.compare_exchange_strong(kept, built.get(), std::memory_order_acq_rel))
        return *built.release();
    return *kept; // another thread's build was kept first
}

bool operator==(const StrokeArray& a, const StrokeArray& b)
{
    return a.shared_ == b.shared_ || a.values() == b.values();
}

} // namespace sorv
