#pragma once

// An open audio file that delivers 32-bit float samples at the file's own rate and channel
// count, whatever its stored format. libsndfile opens what it knows (WAV, AIFF, CAF, FLAC, Ogg,
// MP3); FFmpeg takes the rest (M4A/AAC and other containers).
//
// Everything read from a header is checked when the file opens: a channel count, rate or
// length that no real file has makes open() fail with a clear error instead of sizing buffers
// from it. One open file belongs to one thread at a time.

#include "platform/files/file_error.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace sorv {

class AudioFile {
public:
    // Limits on what a header may claim. More channels than this would make a single read
    // buffer of 65536 frames larger than 16 MiB.
    static constexpr int kMaxChannels = 64;
    static constexpr double kMaxSampleRate = 1'000'000.0;
    // 2^40 frames is over eight months at 48000 Hz; a longer claim is a damaged header.
    static constexpr std::int64_t kMaxFrames = std::int64_t{1} << 40;

    // What the stored format says, for deciding whether a file can be taken over unchanged.
    struct StoredFormat {
        bool isFloat = false; // stored as floating point
        int bitDepth = 0; // bits per stored PCM sample; 0 for compressed or unknown
        bool isInt16 = false; // stored as plain 16-bit integer PCM
    };

    virtual ~AudioFile() = default;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // Opens `path` for reading: libsndfile first, FFmpeg when libsndfile cannot.
    static FileResult<std::unique_ptr<AudioFile>> open(const QString& path);
    // The formats this process can't read and why, as a sentence for the user, once an open
    // found FFmpeg's media module unusable; empty otherwise.
    static QString unreadableFormats();

    double sampleRate() const { return sampleRate_; }
    int channelCount() const { return channels_; }
    // Length in frames as the file states it (an estimate for some compressed formats).
    std::int64_t length() const { return frames_; }
    const StoredFormat& storedFormat() const { return stored_; }
    // Size of the file on disk in bytes, for bounding what its header claims.
    std::int64_t byteSize() const { return bytes_; }

    // Reads up to `frames` frames at the current position into `interleaved` (room for
    // frames × channelCount() floats) and moves on. Returns the frames read; 0 at the end.
    virtual FileResult<std::int64_t> read(float* interleaved, std::int64_t frames) = 0;

protected:
    AudioFile() = default;
    // Checks what a decoder found in the header; fails with a message naming the bad field.
    FileStatus setFormat(double sampleRate, std::int64_t channels, std::int64_t frames, StoredFormat stored);

private:
    double sampleRate_ = 0.0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    StoredFormat stored_;
    std::int64_t bytes_ = 0;
};

} // namespace sorv
