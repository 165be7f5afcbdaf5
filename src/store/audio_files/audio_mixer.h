#pragma once

// Readers of outside audio files: chunked reads folded to one channel, peak envelopes built
// while reading, a tape filler with progress, the plain-16-bit-PCM probe and the mixdown of
// legacy layer files. Stateless; every function may run on any thread (they are meant for
// workers: imports, the registry publisher, the store's repair).

#include "platform/files/file_error.h"
#include "store/audio_files/audio_file.h"
#include "store/audio_files/peak_accumulator.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace sorv {

class SorvTape;

class AudioMixer {
public:
    AudioMixer() = delete;

    // One source of a mixdown: it starts at `startSample` on the mix's timeline, counted in
    // frames at `sampleRate`.
    struct Input {
        QString url;
        std::int64_t startSample = 0;
        double sampleRate = 0.0;
    };

    static constexpr std::int64_t kChunkFrames = 65536;
    static constexpr std::int64_t kPeakBuckets = 4096;
    static constexpr double kProbeMaxSeconds = 300.0;
    static constexpr std::int64_t kProbeMaxFrames = 14'400'000;
    // A mix longer than this is refused input by input: a layer whose samples or start would
    // reach past it is left out rather than sizing a buffer from a damaged file or entry.
    static constexpr double kMaxMixSeconds = 3600.0;

    using Progress = std::function<void(double fraction)>;

    // Streams the file as one channel into `acc`: to its real end, at most `frameLimit` frames
    // (none: the length its header states). With `allowPartial`, a read failure after the first frame ends the read
    // quietly. Returns the frames read.
    static FileResult<std::int64_t> readMono(AudioFile& file, std::optional<std::int64_t> frameLimit, bool allowPartial,
                                             PeakAccumulator& acc);
    // The same, appending every one-channel chunk to `samples`.
    static FileResult<std::int64_t> readMonoChunks(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                                   bool allowPartial, std::vector<float>& samples);
    // The same, writing each one-channel chunk to both sides of `tape` from frame 0 (stopping
    // at its capacity) and into `acc`. Progress 0.85 × min(done / total, 1) is posted to the main
    // thread, at most about 50 times, never waited for; `lastReport` holds the frame count of
    // the last report.
    static FileResult<std::int64_t> loadPeaks(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                              bool allowPartial, SorvTape& tape, PeakAccumulator& acc,
                                              std::int64_t& lastReport, std::int64_t total, const Progress& progress);

    // A fresh accumulator for a file of `frames` frames: max(frames / 4096, 1) frames a bucket.
    static PeakAccumulator bucketSize(std::int64_t frames);
    static void accumulate(std::span<const float> chunk, PeakAccumulator& acc);
    // Closes the last partial bucket and returns at most `target` peaks, normalised.
    static std::vector<float> finishPeaks(PeakAccumulator& acc, std::int64_t target);
    // Means of |x| over equal groups, at most `target` values, loudest 1.0.
    static std::vector<float> resamplePeaks(const std::vector<float>& peaks, std::int64_t target);
    // The peak list of a file; empty on any failure.
    static std::vector<float> peaks(const QString& url, std::int64_t target);

    // Reads one frame at the current position: whether one came out (the position moves on).
    static bool hasMoreFrames(AudioFile& file);
    // True when the file is plain 16-bit integer PCM, mono or stereo, of at most 300 seconds
    // and 14,400,000 frames.
    static bool probe(const QString& url);

    // Sums the inputs, each at its own start, into one channel at `targetRate`; divides by the
    // peak when it exceeds 1.0. An input that cannot be read is left out; `used`, when given,
    // gets one flag per input saying whether the mix holds it.
    static std::vector<float> mixdown(const std::vector<Input>& inputs, double targetRate,
                                      std::vector<bool>* used = nullptr);

private:
    using ChunkSink = std::function<void(const float* mono, std::int64_t frames, std::int64_t done)>;
    static FileResult<std::int64_t> readChunks(AudioFile& file, std::optional<std::int64_t> frameLimit,
                                               bool allowPartial, const ChunkSink& sink);
    // Reads a whole mixdown source as one channel at `toRate` (resampled when the rates differ
    // by 1 Hz or more: trunc(toRate / fromRate × n) samples). False when the read fails, gives
    // nothing, or the source holds more than `sourceCap` frames.
    static bool readForMix(AudioFile& file, double fromRate, double toRate, std::int64_t sourceCap,
                           std::vector<float>& samples);
};

} // namespace sorv
