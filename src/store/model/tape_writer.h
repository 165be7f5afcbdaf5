#pragma once

// The two file forms of a tape: "tape.f32" (the buffer's own bytes: two little-endian 32-bit
// floats a frame) and the 16-bit stereo WAV render, each written all-or-nothing through a hidden
// ".part" temporary. The streaming writers write past the page cache where the file system allows
// (AtomicFileWriter::Caching::direct).
//
// Threads: a writer reads its tape's buffer on the calling thread (writeTapeAndRender also on a
// second thread of its own) while the render thread may go on writing past the frames it reads;
// the take saver decides when that may happen. The static members run on any thread.

#include "platform/files/file_error.h"
#include "store/model/sorv_tape.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace sorv {

class AtomicFileWriter;

class TapeWriter {
public:
    using Progress = std::function<void(std::int64_t bytesSoFar)>;
    static constexpr std::int64_t kRawChunkFrames = 262144; // 2 MiB of stereo floats
    static constexpr std::int64_t kWavChunkFrames = 65536; // 256 KiB of 16-bit stereo: a progress step
    // Largest frame count a WAV header can describe.
    static constexpr std::int64_t kMaxWavFrames = (0xFFFFFFFFLL - 36) / 4;

    // The tape outlives the writer.
    explicit TapeWriter(const SorvTape& tape) : tape_(tape) {}

    // Renders frames [start, end) of the recorded part (clamped to 0…writeEnd; the whole tape
    // without a range) times `gain` as a 16-bit stereo WAV, built in memory and written
    // all-or-nothing.
    FileStatus writeWAV(const QString& path, std::optional<std::pair<std::int64_t, std::int64_t>> range = std::nullopt,
                        float gain = 1.0f) const;
    // Streams the first `frames` frames as "tape.f32" through a hidden ".part" temporary.
    // Adds the bytes of each write to `byteCounter` and calls `progress` with the new total after
    // each chunk.
    FileStatus writeRawAtomically(const QString& path, std::int64_t frames, std::int64_t& byteCounter,
                                  const Progress& progress) const;
    // Writes "tape.f32" and its WAV render of the first `frames` frames at once (the render on a
    // second thread), both durable before either is renamed into place, the tape first. Progress
    // counts the bytes of both and is called on the calling thread.
    FileStatus writeTapeAndRender(const QString& tapePath, const QString& wavPath, std::int64_t frames,
                                  std::int64_t& byteCounter, const Progress& progress) const;
    // Streams a WAV render (no gain) of the first `frames` frames the same way.
    FileStatus writeWAVAtomically(const QString& path, std::int64_t frames, std::int64_t& byteCounter,
                                  const Progress& progress) const;

    // Renders the first `maxFrames` frames (at most) of the "tape.f32" at `tapePath` as the WAV
    // at `wavPath`, streamed and written all-or-nothing; only a regular file is read, never
    // through a link, and only as far as it holds data (RegularFile::heldBytes). A tape removed
    // or replaced before the render is in place leaves no render (ESTALE). `goOn` (when set) is
    // asked before each kWavChunkFrames piece and before the render is flushed to the disk: it may
    // wait, and false gives the render up (nothing is left of it).
    static FileStatus renderFile(const QString& tapePath, const QString& wavPath, double sampleRate, bool legacyMono,
                                 std::int64_t maxFrames = SorvTape::kMaxCapacityFrames,
                                 const std::function<bool()>& goOn = {});

    // The 44-byte RIFF/WAVE header of a 16-bit stereo render; fails when the frame count or the
    // rate (truncated) does not fit its 32-bit fields.
    static FileResult<QByteArray> wavHeader(std::int64_t frames, double sampleRate);
    // One sample as signed 16-bit: ≥ 1 (+∞ too) gives 32767, ≤ −1 (−∞ too) gives −32767, NaN
    // gives 0, else trunc(x × 32767) in 32-bit float.
    static std::int16_t pcm16(float x)
    {
        // Clamping the product instead of x gives the same results (x × 32767 reaches ±32767
        // exactly when x reaches ±1) and lets the compiler vectorise the render loops. A NaN
        // (the one value unequal to itself) is silence, not full-scale DC.
        x = x == x ? x : 0.0f;
        float y = x * 32767.0f;
        y = y < 32767.0f ? y : 32767.0f;
        y = y > -32767.0f ? y : -32767.0f;
        return static_cast<std::int16_t>(static_cast<int>(y));
    }
    // pcm16 over `count` samples, four at a time where the machine can: the render's hot loop.
    static void toPcm16(const float* samples, std::int16_t* out, std::size_t count);

private:
    // The first `frames` frames as raw floats into an open writer, not flushed; `wrote` hears the
    // bytes of each write.
    FileStatus writeRaw(AtomicFileWriter& writer, std::int64_t frames, const Progress& wrote) const;
    // The WAV render of the first `frames` frames into an open writer, flushed but not committed;
    // `wrote` hears the bytes of each write.
    FileStatus writeRender(AtomicFileWriter& writer, std::int64_t frames, const Progress& wrote) const;

    const SorvTape& tape_;
};

} // namespace sorv
