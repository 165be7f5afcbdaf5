/*
 * Maps a sketch's layers and its running take onto one shared horizontal axis for drawing. The
 * timeline length in frames is the common divisor, so cursor, column peaks and ink bands line up
 * with each other. The running take is first shaped into a temporary layer, which the peak and
 * band builders then take alongside the stored ones.
 */
#include "session/timeline_mapping.h"

#include "store/model/stroke_peaks.h"
#include "look/palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sorv {

namespace {

double rateOf(const TimelineInputs& in)
{
    return std::max(in.sampleRate, 1.0);
}

double endFraction(const WaveformLayer& layer, double total)
{
    return std::min(static_cast<double>(layer.startSample + layer.lengthSamples) / total, 1.0);
}

} // namespace

// Normalizes again only when the levels differ from the last call's. The returned reference is to
// the kept strokes, which a later call with other levels overwrites.
const StrokeArray& LiveTakeStrokes::of(const QList<float>& levels)
{
    // Bit for bit, so that a level that is not a number is known again too.
    const bool same = std::size_t(levels.size()) == levels_.size() &&
        (levels_.empty() || std::memcmp(levels.constData(), levels_.data(), levels_.size() * sizeof(float)) == 0);
    if (!same) {
        levels_.assign(levels.begin(), levels.end());
        strokes_ = WaveformStroke::normalized(levels_).first;
    }
    return strokes_;
}

std::optional<WaveformLayer> liveTakeLayer(const TimelineInputs& in, Date now, LiveTakeStrokes* kept)
{
    if (!in.isRecording || !in.levels || in.levels->isEmpty())
        return std::nullopt;
    WaveformLayer layer;
    layer.startSample = in.liveStartSample;
    layer.lengthSamples = in.elapsedSamples;
    layer.sampleRate = in.sampleRate;
    if (kept)
        layer.strokes = kept->of(*in.levels);
    else
        layer.strokes = WaveformStroke::normalized(std::vector<float>(in.levels->begin(), in.levels->end())).first;
    layer.createdAt = now;
    return layer;
}

// The longest of 7.5 seconds, the sketch, and the live end plus one second of headroom. At 48000
// Hz, a 10 s sketch with a take from 4 s that has run 8 s gives 13 s, or 624000 frames.
std::int64_t timelineFrames(const TimelineInputs& in)
{
    const double r = rateOf(in);
    const double sketch = static_cast<double>(in.lengthSamples) / r;
    const double live = static_cast<double>(in.liveStartSample + in.elapsedSamples) / r + 1.0;
    const double seconds = std::max({7.5, sketch, live});
    const double frames = r * seconds;
    // Written as a negation so that NaN also lands here, which keeps the result at 1 or more for
    // callers that divide by it.
    if (!(frames >= 1.0))
        return 1;
    // Converting a double beyond the 64-bit range is undefined, so huge lengths are capped first.
    return frames >= 9.0e18 ? std::int64_t{1} << 62 : static_cast<std::int64_t>(frames);
}

double foldIntoLoop(double position, const TimelineInputs& in)
{
    const auto start = static_cast<double>(in.loopStartSample);
    const auto end = static_cast<double>(in.loopEndSample);
    if (!in.recordLoopActive || !(start < end) || position < start)
        return position;
    // With a loop from 100 to 500, position 1000 becomes 100 + 900 mod 400 = 200; the loop end
    // itself folds to the start.
    return start + std::fmod(position - start, end - start);
}

std::optional<double> cursorFraction(const TimelineInputs& in)
{
    const auto total = static_cast<double>(timelineFrames(in));
    if (total < 1.0)
        return std::nullopt;
    double p = 0.0;
    // An overdub that isn't recording yet holds the cursor at the take's start; elapsed samples
    // count only once recording runs.
    if (in.isOverdubbing) {
        p = static_cast<double>(in.liveStartSample);
        if (in.isRecording)
            p = foldIntoLoop(p + static_cast<double>(in.elapsedSamples), in);
    } else {
        if (!(in.duration > 0.0))
            return std::nullopt;
        p = in.currentTime * in.sampleRate;
    }
    const double f = p / total;
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

std::vector<float> columnPeaks(const TimelineInputs& in, int count, const std::optional<WaveformLayer>& live)
{
    if (count <= 0)
        return {};
    std::vector<float> peaks(static_cast<std::size_t>(count), 0.0f);
    const double total = std::max(static_cast<double>(timelineFrames(in)), 1.0);
    // Stored layers pass along the peaks their strokes hold; the live layer goes without.
    if (in.layers)
        for (std::size_t i = 0; i < in.layers->size(); ++i)
            accumulateColumnPeaks((*in.layers)[i], count, peaks, total, &(*in.layers)[i].strokes.peaks());
    if (live)
        accumulateColumnPeaks(*live, count, peaks, total);
    return peaks;
}

// Lanes alternate around the middle in steps of 0.15: 0.5, 0.35, 0.65, 0.2, 0.8. From index 5 the
// clamp holds them at 0.08 or 0.92, so later layers share the edge lanes.
double inkLaneY(int index)
{
    if (index <= 0)
        return 0.5;
    const double k = index % 2 == 1 ? -1.0 : 1.0;
    return std::clamp(0.5 + k * 0.15 * static_cast<double>((index + 1) / 2), 0.08, 0.92);
}

std::vector<InkBand> inkBands(const TimelineInputs& in, const InkColors& colors,
                              const std::optional<WaveformLayer>& live)
{
    const double total = std::max(static_cast<double>(timelineFrames(in)), 1.0);
    const auto& palette = overdubPalette();
    // The first layer has its own colour and later ones cycle through five, so layers 1 and 6
    // match. The palette must hold at least five entries.
    const auto colorAt = [&](int i) { return i == 0 ? colors.firstLayer : palette[std::size_t((i - 1) % 5)]; };
    const auto band = [&](const WaveformLayer& layer, int i, Rgba color, bool isLive) {
        return InkBand{layer.strokes,             color,       static_cast<double>(layer.startSample) / total,
                       endFraction(layer, total), inkLaneY(i), isLive};
    };
    std::vector<InkBand> bands;
    int i = 0;
    if (in.layers) {
        for (const WaveformLayer& layer : *in.layers) {
            const Rgba color = layer.explicitColor
                ? Rgba::rgb(layer.explicitColor->r, layer.explicitColor->g, layer.explicitColor->b)
                : colorAt(i);
            bands.push_back(band(layer, i, color, false));
            // Layers with an explicit colour advance the index too, so they still use up a lane
            // and a palette turn.
            ++i;
        }
    }
    // Here the index equals the number of stored layers, so the take gets the next free lane, and
    // the next palette colour unless one was picked.
    if (live)
        bands.push_back(band(*live, i, colors.picked.value_or(colorAt(i)), true));
    return bands;
}

} // namespace sorv
