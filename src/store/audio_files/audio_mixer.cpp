#include "store/audio_files/audio_mixer.h"

#include "platform/threads/thread_handoff.h"
#include "store/audio_files/mono_resampler.h"
#include "store/model/sorv_tape.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <new>

namespace sorv {

namespace {

// Generous for any real encoding (a 64 kb/s stereo MP3 at 48 kHz decodes to 6 frames a byte);
// only near-silent FLAC goes beyond it, and then the list just grows as it is read.
constexpr double kMaxFramesPerByte = 64.0;

bool plausibleRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0 && rate <= AudioFile::kMaxSampleRate;
}

float finiteOrSilence(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

// Hands a progress report to the main thread without waiting for it.
void postProgress(const AudioMixer::Progress& progress, double fraction)
{
    if (!progress)
        return;
    if (auto* app = QCoreApplication::instance())
        callQueued(app, [progress, fraction] { progress(fraction); });
    else
        progress(fraction);
}

} // namespace

FileResult<std::int64_t> AudioMixer::readChunks(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                                bool allowPartial, const ChunkSink& sink)
{
    // A given limit reads to the file's real end (up to the limit): the length in its header is
    // only a claim.
    const std::int64_t limit = frameLimit ? *frameLimit : file.length();
    if (limit < 1)
        return std::int64_t{0};

    const int channels = file.channelCount();
    std::vector<float> buffer;
    std::vector<float> mono;
    try {
        buffer.resize(static_cast<std::size_t>(kChunkFrames) * channels);
        if (channels > 1)
            mono.resize(kChunkFrames);
    } catch (const std::bad_alloc&) {
        return std::int64_t{0};
    }

    const float scale = 1.0f / static_cast<float>(channels);
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t want = std::min(limit - done, kChunkFrames);
        auto got = file.read(buffer.data(), want);
        if (!got) {
            if (done >= 1 && allowPartial)
                return done;
            return got.error();
        }
        const std::int64_t n = std::min(*got, want);
        if (n <= 0)
            break;
        // A NaN or infinity in a float file is one bad sample, not a reason to refuse the file
        // (nor something to keep in a tape for ever): silence, as the capture inbox does.
        const float* chunk = buffer.data();
        if (channels == 1) {
            for (float& x : std::span(buffer.data(), static_cast<std::size_t>(n)))
                x = finiteOrSilence(x);
        } else if (channels == 2) {
            // The common case, one pass without an inner loop; summed from 0 as below, so that
            // two negative zeros fold to a positive one there as here.
            const float* in = buffer.data();
            for (std::int64_t i = 0; i < n; ++i)
                mono[static_cast<std::size_t>(i)] =
                    (0.0f + finiteOrSilence(in[2 * i]) + finiteOrSilence(in[2 * i + 1])) * scale;
            chunk = mono.data();
        } else {
            for (std::int64_t i = 0; i < n; ++i) {
                const float* frame = buffer.data() + i * channels;
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += finiteOrSilence(frame[c]);
                mono[static_cast<std::size_t>(i)] = sum * scale;
            }
            chunk = mono.data();
        }
        sink(chunk, n, done);
        done += n;
    }
    return done;
}

FileResult<std::int64_t> AudioMixer::readMono(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                              bool allowPartial, PeakAccumulator& acc)
{
    return readChunks(file, frameLimit, allowPartial, [&acc](const float* mono, std::int64_t frames, std::int64_t) {
        accumulate({mono, static_cast<std::size_t>(frames)}, acc);
    });
}

FileResult<std::int64_t> AudioMixer::readMonoChunks(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                                    bool allowPartial, std::vector<float>& samples)
{
    return readChunks(file, frameLimit, allowPartial, [&samples](const float* mono, std::int64_t frames, std::int64_t) {
        samples.insert(samples.end(), mono, mono + frames);
    });
}

FileResult<std::int64_t> AudioMixer::loadPeaks(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                               bool allowPartial, SorvTape& tape, PeakAccumulator& acc,
                                               std::int64_t& lastReport, std::int64_t total, const Progress& progress)
{
    std::vector<float> clamped;
    return readChunks(file, frameLimit, allowPartial, [&](const float* mono, std::int64_t frames, std::int64_t start) {
        // A tape holds what the engine could have recorded: nothing beyond full scale.
        clamped.resize(static_cast<std::size_t>(frames));
        float* level = clamped.data();
        // Folded audio goes to both sides; what lands at or past the capacity is dropped.
        const std::int64_t written = std::clamp<std::int64_t>(tape.capacity() - start, 0, frames);
        float* out = tape.buffer() + std::min(start, tape.capacity()) * SorvTape::channels;
        for (std::int64_t i = 0; i < written; ++i) {
            const float x = std::clamp(mono[i], -1.0f, 1.0f);
            level[i] = x;
            out[2 * i] = x;
            out[2 * i + 1] = x;
        }
        for (std::int64_t i = written; i < frames; ++i)
            level[i] = std::clamp(mono[i], -1.0f, 1.0f);
        if (start < tape.capacity()) {
            if (written < frames)
                tape.setDidClampAtCapacity(true);
            tape.raiseWriteEnd(start + written);
        }
        accumulate(clamped, acc);

        const std::int64_t done = start + frames;
        if (done >= total || done - lastReport >= total / 50) {
            lastReport = done;
            const double fraction =
                total > 0 ? std::min(static_cast<double>(done) / static_cast<double>(total), 1.0) : 1.0;
            postProgress(progress, 0.85 * fraction);
        }
    });
}

PeakAccumulator AudioMixer::bucketSize(std::int64_t frames)
{
    PeakAccumulator acc;
    acc.bucket = std::max<std::int64_t>(frames / kPeakBuckets, 1);
    // At most about 2 × 4096 + 1 values, whatever the file claims.
    acc.peaks.reserve(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0) / acc.bucket + 1));
    return acc;
}

void AudioMixer::accumulate(std::span<const float> chunk, PeakAccumulator& acc)
{
    const float* x = chunk.data();
    auto left = static_cast<std::int64_t>(chunk.size());
    while (left > 0) {
        // The open bucket's share of the chunk, summed in the same order into a local: the sum
        // kept in `acc` would be stored and loaded again for every sample (the samples might
        // alias it).
        const std::int64_t take = std::min(std::max<std::int64_t>(acc.bucket - acc.count, 1), left);
        float sum = acc.sum;
        for (std::int64_t i = 0; i < take; ++i)
            sum += std::fabs(x[i]);
        acc.sum = sum;
        acc.count += take;
        x += take;
        left -= take;
        if (acc.count >= acc.bucket) {
            acc.peaks.push_back(acc.sum / static_cast<float>(acc.bucket));
            acc.sum = 0.0f;
            acc.count = 0;
            // A file far longer than it claimed: buckets twice as long, so the list stays short.
            if (static_cast<std::int64_t>(acc.peaks.size()) >= 2 * kPeakBuckets) {
                for (std::size_t i = 0; i + 1 < acc.peaks.size(); i += 2)
                    acc.peaks[i / 2] = 0.5f * (acc.peaks[i] + acc.peaks[i + 1]);
                acc.peaks.resize(acc.peaks.size() / 2);
                acc.bucket *= 2;
            }
        }
    }
}

std::vector<float> AudioMixer::finishPeaks(PeakAccumulator& acc, std::int64_t target)
{
    if (acc.count >= 1) {
        acc.peaks.push_back(acc.sum / static_cast<float>(acc.count));
        acc.sum = 0.0f;
        acc.count = 0;
    }
    return resamplePeaks(acc.peaks, target);
}

std::vector<float> AudioMixer::resamplePeaks(const std::vector<float>& peaks, std::int64_t target)
{
    const auto n = static_cast<std::int64_t>(peaks.size());
    if (n == 0 || target < 1)
        return {};
    const std::int64_t group = n >= target ? n / target : 1;
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(std::min(n, target)));
    for (std::int64_t i = 0; i < target; ++i) {
        const std::int64_t lo = i * group;
        const std::int64_t hi = std::min(lo + group, n);
        if (hi <= lo)
            break;
        float sum = 0.0f;
        for (std::int64_t j = lo; j < hi; ++j)
            sum += std::fabs(peaks[static_cast<std::size_t>(j)]);
        out.push_back(sum / static_cast<float>(hi - lo));
    }
    const float loudest = *std::max_element(out.begin(), out.end());
    if (loudest > 0.0f) {
        for (float& v : out)
            v /= loudest;
    }
    return out;
}

std::vector<float> AudioMixer::peaks(const QString& url, std::int64_t target)
{
    auto file = AudioFile::open(url);
    if (!file)
        return {};
    PeakAccumulator acc = bucketSize((*file)->length());
    if (!readMono(**file, std::nullopt, true, acc))
        return {};
    return finishPeaks(acc, target);
}

bool AudioMixer::hasMoreFrames(AudioFile& file)
{
    std::vector<float> frame(static_cast<std::size_t>(file.channelCount()));
    auto got = file.read(frame.data(), 1);
    return got && *got >= 1;
}

bool AudioMixer::probe(const QString& url)
{
    auto opened = AudioFile::open(url);
    if (!opened)
        return false;
    const AudioFile& file = **opened;
    const AudioFile::StoredFormat& stored = file.storedFormat();
    return file.sampleRate() > 0.0 && file.channelCount() <= 2 && !stored.isFloat &&
        (stored.bitDepth == 16 || stored.isInt16) &&
        static_cast<double>(file.length()) <= file.sampleRate() * kProbeMaxSeconds && file.length() <= kProbeMaxFrames;
}

bool AudioMixer::readForMix(AudioFile& file, double fromRate, double toRate, std::int64_t sourceCap,
                            std::vector<float>& samples)
{
    // One frame more than fits is read, to tell a too-long source from one that just fits.
    const std::int64_t limit = std::min(file.length(), sourceCap + 1);
    const double ratio = toRate / fromRate;
    // Room for the whole source up front saves regrowing a long one. The length is the
    // header's word, so the room is also held to what the file's size can plausibly decode to;
    // a source that yields more simply grows the list.
    const double plausible =
        std::min(static_cast<double>(limit), kMaxFramesPerByte * static_cast<double>(file.byteSize()));
    samples.reserve(static_cast<std::size_t>(std::max(0.0, std::trunc(ratio * plausible))) + 1);
    if (std::fabs(fromRate - toRate) < 1.0) {
        auto got = readMonoChunks(file, limit, false, samples);
        return got && *got >= 1 && *got <= sourceCap;
    }
    // Converted while reading, so the source never sits in memory whole.
    MonoResampler resampler(fromRate, toRate);
    bool converted = resampler.ok();
    auto got = readChunks(file, limit, false, [&](const float* mono, std::int64_t frames, std::int64_t) {
        converted = converted && resampler.push(mono, frames, samples);
    });
    return got && converted && *got >= 1 && *got <= sourceCap && resampler.finish(samples);
}

std::vector<float> AudioMixer::mixdown(const std::vector<Input>& inputs, double targetRate, std::vector<bool>* used)
{
    if (used)
        used->assign(inputs.size(), false);
    if (!plausibleRate(targetRate))
        return {};
    const double maxFrames = std::trunc(targetRate * kMaxMixSeconds);

    struct Kept {
        std::vector<float> samples;
        std::int64_t offset;
    };
    std::vector<Kept> kept;
    std::int64_t end = 0;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const Input& input = inputs[index];
        // The rate comes from the sketch's metadata; one no file has cannot be scaled by.
        if (!plausibleRate(input.sampleRate))
            continue;
        auto file = AudioFile::open(input.url);
        if (!file)
            continue;
        const auto sourceCap = static_cast<std::int64_t>(std::floor(maxFrames * input.sampleRate / targetRate));
        std::vector<float> samples;
        if (!readForMix(**file, input.sampleRate, targetRate, sourceCap, samples))
            continue;

        const double offset = std::trunc(static_cast<double>(input.startSample) * targetRate / input.sampleRate);
        const auto count = static_cast<double>(samples.size());
        if (!(offset + count <= maxFrames))
            continue;
        const auto at = static_cast<std::int64_t>(std::max(offset, -count - 1.0));
        end = std::max(end, at + static_cast<std::int64_t>(samples.size()));
        kept.push_back({std::move(samples), at});
        if (used)
            (*used)[index] = true;
    }
    if (end < 1)
        return {};

    // When the first source spans the whole mix from frame 0 (a single layer, usually) it
    // becomes the mix itself instead of being added into a fresh buffer of zeros (0 + x = x, so
    // the sums stay the same).
    std::vector<float> mix;
    if (kept.front().offset == 0 && static_cast<std::int64_t>(kept.front().samples.size()) == end) {
        mix = std::move(kept.front().samples);
        kept.erase(kept.begin());
    } else {
        mix.assign(static_cast<std::size_t>(end), 0.0f);
    }
    for (const Kept& k : kept) {
        // Frames that would land before the start of the mix are dropped.
        const std::int64_t skip = std::max<std::int64_t>(-k.offset, 0);
        for (auto j = static_cast<std::size_t>(std::min<std::int64_t>(skip, k.samples.size())); j < k.samples.size();
             ++j)
            mix[static_cast<std::size_t>(k.offset) + j] += k.samples[j];
    }
    float peak = 0.0f;
    for (const float v : mix)
        peak = std::max(peak, std::fabs(v));
    if (peak > 1.0f) {
        for (float& v : mix)
            v /= peak;
    }
    return mix;
}

} // namespace sorv
