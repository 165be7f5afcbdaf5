#include "store/model/sorv_tape.h"

#include "store/model/overview_envelope.h"
#include "store/model/sample_peak.h"
#include "store/model/tape_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace sorv {
namespace {

// Frames for a capacity computed in 64-bit floats: at least 1; NaN counts as nothing.
std::int64_t capacityFromProduct(double frames)
{
    if (std::isnan(frames) || frames < 1.0)
        return 1;
    if (frames > static_cast<double>(SorvTape::kMaxCapacityFrames))
        throw TapeAllocationError("a tape of " + std::to_string(frames) + " frames is larger than the largest tape");
    return static_cast<std::int64_t>(frames);
}

std::int64_t headroomCapacity(std::int64_t frames, double sampleRate, double extraSeconds)
{
    double extra = std::trunc(sampleRate * extraSeconds);
    if (std::isnan(extra))
        extra = 0.0;
    // Both terms are bounded here, so the sum below is exact and cannot overflow.
    const double limit = static_cast<double>(SorvTape::kMaxCapacityFrames) * 2.0;
    if (frames > SorvTape::kMaxCapacityFrames || extra > limit)
        throw TapeAllocationError("a tape of " + std::to_string(frames) +
                                  " frames plus headroom is larger than the largest tape");
    extra = std::max(extra, -limit);
    return capacityFromProduct(static_cast<double>(frames) + extra);
}

std::size_t bytesFor(std::int64_t capacity)
{
    return static_cast<std::size_t>(capacity) * SorvTape::channels * sizeof(float);
}

// A fresh mapping of its own for `capacity` frames, or nullptr when memory runs out. Its pages are
// the kernel's zero pages until written. It asks for huge pages where the kernel offers them: a
// long tape filled in small pages costs one fault per 4 KiB, which on a virtual machine whose
// hypervisor keeps the page tables is most of the time an opened sketch takes to arrive.
float* mapSamples(std::int64_t capacity)
{
    void* memory = ::mmap(nullptr, bytesFor(capacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // Only a hint: a kernel without transparent huge pages answers EINVAL and keeps small ones.
    ::madvise(memory, bytesFor(capacity), MADV_HUGEPAGE);
    return static_cast<float*>(memory);
}

void unmapSamples(float* samples, std::int64_t capacity)
{
    if (samples)
        ::munmap(samples, bytesFor(capacity));
}

// SorvTape::mapAhead on the samples of a tape of `capacity` frames.
void mapPiece(float* samples, std::int64_t capacity, std::int64_t start, std::int64_t frames)
{
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels answer EINVAL
#endif
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, capacity);
    const std::int64_t end = std::clamp<std::int64_t>(start + std::max<std::int64_t>(frames, 0), first, capacity);
    if (!samples || end <= first)
        return;
    // Whole pages only: the populate call wants a page-aligned start, and the pages at either end
    // may hold frames outside the range, which a write fault leaves untouched anyway.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(samples + first * SorvTape::channels) & ~(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(samples + end * SorvTape::channels);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

} // namespace

SorvTape::SorvTape(double sampleRate, double seconds) : sampleRate_(sampleRate)
{
    allocate(capacityFromProduct(std::trunc(sampleRate * seconds)));
}

SorvTape::SorvTape(std::int64_t frames, double sampleRate, double extraSeconds) : sampleRate_(sampleRate)
{
    allocate(headroomCapacity(frames, sampleRate, extraSeconds));
}

SorvTape::~SorvTape()
{
    unmapSamples(buffer_, capacity_);
}

void SorvTape::allocate(std::int64_t capacity)
{
    // The kernel hands out zero pages lazily, so a fresh 300 s tape costs nothing until written.
    buffer_ = mapSamples(capacity);
    if (!buffer_)
        throw TapeAllocationError("out of memory for a tape of " + std::to_string(capacity) + " frames");
    capacity_ = capacity;
}

FileResult<std::shared_ptr<SorvTape>> SorvTape::make(double sampleRate, double seconds)
{
    try {
        return std::make_shared<SorvTape>(sampleRate, seconds);
    } catch (const TapeAllocationError& e) {
        return FileError::fromErrno(ENOMEM, e.what());
    }
}

FileResult<std::shared_ptr<SorvTape>> SorvTape::make(std::int64_t frames, double sampleRate, double extraSeconds)
{
    try {
        return std::make_shared<SorvTape>(frames, sampleRate, extraSeconds);
    } catch (const TapeAllocationError& e) {
        return FileError::fromErrno(ENOMEM, e.what());
    }
}

std::int64_t SorvTape::replaceFrames(std::int64_t start, const float* interleaved, std::int64_t frames)
{
    if (frames <= 0 || start < 0 || start >= capacity_)
        return 0;
    const std::int64_t room = capacity_ - start;
    const std::int64_t n = std::min(frames, room);
    if (n < frames)
        setDidClampAtCapacity(true);
    std::memcpy(buffer_ + start * channels, interleaved, static_cast<std::size_t>(n * channels) * sizeof(float));
    raiseWriteEnd(start + n);
    return n;
}

void SorvTape::mapAhead(std::int64_t start, std::int64_t frames) const
{
    mapPiece(buffer_, capacity_, start, frames);
}

// The reads race the render thread's writes on purpose: their values are thrown away.
__attribute__((no_sanitize("thread"))) void SorvTape::touchAhead(std::int64_t start, std::int64_t frames) const
{
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, capacity_);
    const std::int64_t end = std::clamp<std::int64_t>(start + std::max<std::int64_t>(frames, 0), first, capacity_);
    if (!buffer_ || end <= first)
        return;
    static const auto samplesPerPage = static_cast<std::int64_t>(sysconf(_SC_PAGESIZE)) / std::int64_t(sizeof(float));
    const volatile float* samples = buffer_;
    for (std::int64_t i = first * channels; i < end * channels; i += samplesPerPage)
        static_cast<void>(samples[i]);
    static_cast<void>(samples[end * channels - 1]);
}

std::int64_t SorvTape::grownCapacity(std::int64_t needed) const
{
    const double base = capacity_ >= needed
        ? static_cast<double>(capacity_)
        : std::max(2.0 * static_cast<double>(capacity_), static_cast<double>(needed));
    const double grown = std::trunc(base * 1.2);
    return grown > static_cast<double>(kMaxCapacityFrames) ? kMaxCapacityFrames + 1 : static_cast<std::int64_t>(grown);
}

FileStatus SorvTape::reserve(std::int64_t needed)
{
    const std::int64_t newCapacity = grownCapacity(needed);
    if (newCapacity > kMaxCapacityFrames)
        return FileError::fromErrno(EFBIG,
                                    "a tape of " + std::to_string(needed) + " frames is larger than the largest tape");
    float* grownBuffer = mapSamples(newCapacity);
    if (!grownBuffer)
        return FileError::fromErrno(ENOMEM, "growing a tape to " + std::to_string(newCapacity) + " frames");
    const std::int64_t keep = std::min(writeEnd(), capacity_);
    std::memcpy(grownBuffer, buffer_, static_cast<std::size_t>(keep * channels) * sizeof(float));
    unmapSamples(buffer_, capacity_);
    buffer_ = grownBuffer;
    capacity_ = newCapacity;
    return {};
}

FileStatus SorvTape::load(const QString& path, bool legacyMono)
{
    // The size is checked before anything is allocated.
    auto reader = TapeReader::open(path, legacyMono);
    if (!reader)
        return reader.error();
    std::int64_t frames = reader->frames();
    if (frames == 0) {
        setWriteEnd(0);
        return {};
    }
    // The frames go straight into a buffer of their own, swapped in once all are read: a failed
    // read leaves the tape as it was, and the file is never held twice. Its pages are the
    // kernel's zero pages until read into, so the old buffer and the headroom cost nothing.
    const std::int64_t newCapacity = capacity_ >= frames ? capacity_ : grownCapacity(frames);
    if (newCapacity > kMaxCapacityFrames)
        return FileError::fromErrno(EFBIG,
                                    "a tape of " + std::to_string(frames) + " frames is larger than the largest tape");
    auto unmap = [newCapacity](float* samples) { unmapSamples(samples, newCapacity); };
    std::unique_ptr<float, decltype(unmap)> fresh(mapSamples(newCapacity), unmap);
    if (!fresh)
        return FileError::fromErrno(ENOMEM, "loading a tape of " + std::to_string(frames) + " frames");
    while (!reader->done()) {
        const std::int64_t at = reader->framesRead();
        mapPiece(fresh.get(), newCapacity, at, TapeReader::kPieceFrames);
        auto got = reader->readNext(fresh.get() + at * channels, TapeReader::kPieceFrames);
        if (!got)
            return got.error();
    }
    frames = reader->framesRead();
    unmapSamples(buffer_, capacity_);
    buffer_ = fresh.release();
    capacity_ = newCapacity;
    setWriteEnd(frames);
    return {};
}

float SorvTape::peak() const
{
    return peak(0, writeEnd());
}

float SorvTape::peak(std::int64_t start, std::int64_t end) const
{
    const std::int64_t recorded = std::min(writeEnd(), capacity_);
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, recorded);
    const std::int64_t stop = std::clamp<std::int64_t>(end, first, recorded);
    return loudestSample(buffer_ + channels * first, static_cast<std::size_t>(channels * (stop - first)));
}

std::vector<WaveformStroke> SorvTape::overviewStrokes(std::int64_t count) const
{
    const std::int64_t end = writeEnd();
    if (count <= 0 || end <= 0)
        return {};
    OverviewEnvelope envelope(end, count);
    envelope.add(buffer_, end);
    return envelope.strokes();
}

} // namespace sorv
