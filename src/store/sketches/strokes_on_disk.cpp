/*
 * Swaps a recording's strokes for fetches that read them back from the sketch's description. A
 * fingerprint is taken of each non-empty take while its strokes are still in memory, and the fetch
 * carries it along with the take's place. The fetches of one sketch share a DescriptionOnDisk,
 * which parses the file at the first request and hands each take's strokes out once.
 */
#include "store/sketches/strokes_on_disk.h"

#include "platform/base/event_log.h"
#include "platform/files/atomic_file.h"

#include <QByteArray>

#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorv {
namespace {

// Only amplitudes count, and their order matters. Comparing bits means that 0.0 and -0.0 give
// different prints.
std::uint64_t fingerprint(const std::vector<WaveformStroke>& strokes)
{
    // FNV-1a over the amplitudes' bits, and their count.
    std::uint64_t h = 14695981039346656037ull ^ strokes.size();
    for (const WaveformStroke& s : strokes) {
        h ^= std::bit_cast<std::uint32_t>(s.amplitude);
        h *= 1099511628211ull;
    }
    return h;
}

// One sketch's description, read once for all of its takes that ask; each take's strokes are handed
// over to the take that asks for them.
class DescriptionOnDisk {
public:
    explicit DescriptionOnDisk(QString path) : path_(std::move(path)) {}

    std::vector<WaveformStroke> strokesOf(std::size_t place, std::uint64_t print)
    {
        // Held through the file read as well, so takes asked for on two threads cause one read and
        // the second waits for its result.
        std::lock_guard lock(lock_);
        if (!read_)
            read_ = read();
        std::vector<std::optional<std::vector<WaveformStroke>>>& takes = *read_;
        // Matching by print comes before place: if takes A, B were saved again as B, A, the
        // request for A at place 0 finds it at index 1. Two takes with equal strokes each get
        // their own, as a handed-over one is skipped.
        for (std::optional<std::vector<WaveformStroke>>& take : takes)
            if (take && fingerprint(*take) == print)
                return std::exchange(take, std::nullopt).value();
        perfLog("store.strokes.changed", path_.toStdString() + " take " + std::to_string(place) +
                                             ": its strokes are no longer in the description");
        if (place < takes.size() && takes[place])
            return std::exchange(takes[place], std::nullopt).value();
        // Reached when the place is past the end or already handed over, and for each take when
        // the description could not be read.
        return {};
    }

private:
    std::vector<std::optional<std::vector<WaveformStroke>>> read() const
    {
        auto bytes = readWholeFile(path_, kMaxJsonFileBytes, RegularFile::Links::refuse);
        if (!bytes) {
            perfLog("store.strokes.unread", bytes.error().describe());
            return {};
        }
        const SalvagedSketch sketch =
            SorvRecording::salvage(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())), {});
        std::vector<std::optional<std::vector<WaveformStroke>>> takes;
        takes.reserve(sketch.recording.layerSnapshots.size());
        for (const WaveformLayer& layer : sketch.recording.layerSnapshots)
            takes.emplace_back(layer.strokes.values());
        return takes;
    }

    const QString path_;
    std::mutex lock_;
    // The outer optional is empty until the first request; an inner one is empty once its take has
    // been handed over.
    std::optional<std::vector<std::optional<std::vector<WaveformStroke>>>> read_;
};

} // namespace

void leaveStrokesOnDisk(SorvRecording& recording, const QString& folder)
{
    // Owned jointly by the fetches made below, so it outlives this call and goes with the last of
    // them.
    auto description = std::make_shared<DescriptionOnDisk>(folder + QStringLiteral("/meta.json"));
    for (std::size_t place = 0; place < recording.layerSnapshots.size(); ++place) {
        StrokeArray& strokes = recording.layerSnapshots[place].strokes;
        if (strokes.empty())
            continue;
        // Must come before the assignment below, which replaces the strokes it is computed from.
        const std::uint64_t print = fingerprint(strokes.values());
        strokes = StrokeArray::fetchedWhenRead(
            [description, place, print] { return description->strokesOf(place, print); });
    }
}

} // namespace sorv
