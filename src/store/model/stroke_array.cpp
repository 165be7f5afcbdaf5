/*
 * Holds strokes in a reference-counted block that copies of an array point to, with a null pointer
 * standing for an array made empty. Reads of the strokes or their range pass through inMemory(),
 * which runs a pending fetch once and afterwards costs one atomic load. The stamp is drawn when
 * the block is made, so asking for it triggers no fetch. Peaks are built by whichever caller asks
 * first and then live as long as the block.
 */
#include "store/model/stroke_array.h"

#include "store/model/stroke_peaks.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace sorv {

// amplitudes() hands out the vector's memory as plain floats, so a second member or any padding in
// WaveformStroke would break its stride.
static_assert(sizeof(WaveformStroke) == sizeof(float) && std::is_standard_layout_v<WaveformStroke>,
              "a stroke is its amplitude");

namespace {

std::uint64_t nextStamp()
{
    // Counting starts at 1 because 0 is the stamp of an array made empty. Relaxed order is enough:
    // only uniqueness matters, and no other data is published through the counter.
    static std::atomic<std::uint64_t> made{0};
    return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

StrokeArray::Range rangeOf(const std::vector<WaveformStroke>& strokes)
{
    StrokeArray::Range r;
    for (const WaveformStroke& s : strokes) {
        const float a = s.amplitude;
        // A NaN clears `finite` but stays out of the other figures: 0.5, NaN, -0.8 gives lowest
        // -0.8, highest 0.5, largest magnitude 0.8.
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
    explicit Shared(std::function<std::vector<WaveformStroke>()> f) : fetch(std::move(f)), fetched(false) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { delete peaks.load(std::memory_order_acquire); }

    // The strokes, brought in first when they are still to be fetched.
    const Shared& inMemory() const
    {
        // Pairs with the release store in bringIn(): a thread that sees true here also sees the
        // finished strokes and range.
        if (!fetched.load(std::memory_order_acquire))
            bringIn();
        return *this;
    }

    void bringIn() const
    {
        // Threads arriving during a fetch wait here until it is complete. The flag is raised last,
        // after everything it announces.
        std::call_once(once, [this] {
            strokes = fetch();
            range = rangeOf(strokes);
            fetch = nullptr;
            fetched.store(true, std::memory_order_release);
        });
    }

    // Set once (made, or on the first read of an array to be fetched) and never changed after.
    mutable std::vector<WaveformStroke> strokes;
    mutable Range range;
    const std::uint64_t stamp = nextStamp();
    // Null until first asked for; then set once and never changed.
    mutable std::atomic<const StrokePeaks*> peaks{nullptr};
    // Where the strokes come from until they are in; dropped once they are.
    mutable std::function<std::vector<WaveformStroke>()> fetch;
    mutable std::once_flag once;
    mutable std::atomic<bool> fetched{true};
};

StrokeArray::StrokeArray(std::vector<WaveformStroke> strokes)
    : shared_(strokes.empty() ? nullptr : std::make_shared<const Shared>(std::move(strokes)))
{}

StrokeArray StrokeArray::fetchedWhenRead(std::function<std::vector<WaveformStroke>()> fetch)
{
    // The block exists even if the fetch later yields no strokes, so such an array keeps a nonzero
    // stamp and a non-null owner.
    StrokeArray array;
    array.shared_ = std::make_shared<const Shared>(std::move(fetch));
    return array;
}

bool StrokeArray::isInMemory() const
{
    return !shared_ || shared_->fetched.load(std::memory_order_acquire);
}

StrokeArray::StrokeArray(std::initializer_list<WaveformStroke> strokes)
    : StrokeArray(std::vector<WaveformStroke>(strokes))
{}

const std::vector<WaveformStroke>& StrokeArray::values() const
{
    static const std::vector<WaveformStroke> none;
    return shared_ ? shared_->inMemory().strokes : none;
}

std::span<const float> StrokeArray::amplitudes() const
{
    const std::vector<WaveformStroke>& strokes = values();
    if (strokes.empty())
        return {};
    return {&strokes.front().amplitude, strokes.size()};
}

std::uint64_t StrokeArray::stamp() const
{
    return shared_ ? shared_->stamp : 0;
}

const StrokeArray::Range& StrokeArray::range() const
{
    static const Range none;
    return shared_ ? shared_->inMemory().range : none;
}

const StrokePeaks& StrokeArray::peaks() const
{
    static const StrokePeaks none;
    if (!shared_)
        return none;
    const StrokePeaks* kept = shared_->peaks.load(std::memory_order_acquire);
    if (kept)
        return *kept;
    // Built without a lock, so two threads may both do the work; only one result is kept, and the
    // unique_ptr frees the other.
    auto built = std::make_unique<const StrokePeaks>(*this);
    if (shared_->peaks.compare_exchange_strong(kept, built.get(), std::memory_order_acq_rel))
        return *built.release();
    return *kept; // another thread's build was kept first
}

bool operator==(const StrokeArray& a, const StrokeArray& b)
{
    // Sharing a block settles it without a fetch, even with NaN strokes; otherwise both arrays are
    // brought into memory and compared.
    return a.shared_ == b.shared_ || a.values() == b.values();
}

} // namespace sorv
