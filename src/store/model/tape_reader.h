#pragma once

// Reads a sketch's "tape.f32" a piece at a time into a tape's buffer: the stereo form (two
// 32-bit floats a frame, the buffer's own layout) or the legacy one-channel form, copied to both
// channels. The file carries no header: its size at open is its frame count (a trailing partial
// frame is left out), checked against the largest tape before anything is read. Only a regular
// file is read, never through a link. The file is marked as read in order, so the kernel's
// read-ahead fetches further ahead of the pieces.
//
// Threads: one thread at a time; a reader may be opened on one thread and read on another.

#include "platform/files/file_error.h"
#include "platform/files/regular_file.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

class TapeReader {
public:
    // 8 MiB of stereo floats: a 30-minute tape arrives in about 80 pieces.
    static constexpr std::int64_t kPieceFrames = std::int64_t{1} << 20;

    // Fails for anything but a regular file, a link, or a file larger than the largest tape.
    static FileResult<TapeReader> open(const QString& path, bool legacyMono);

    // The frames the file held when it was opened.
    std::int64_t frames() const { return frames_; }
    std::int64_t framesRead() const { return read_; }
    // Every frame is read, or the file ended early (it shrank while being read).
    bool done() const { return ended_ || read_ >= frames_; }

    // Reads the next frames, at most `maxFrames`, into `into` (interleaved stereo, frame 0 of
    // the piece first); the frames read, 0 once done. Fewer than asked only at the file's end.
    FileResult<std::int64_t> readNext(float* into, std::int64_t maxFrames);

private:
    TapeReader(RegularFile file, bool legacyMono, std::int64_t frames)
        : file_(std::move(file)), legacyMono_(legacyMono), frames_(frames)
    {}
    FileResult<std::int64_t> readStereo(float* into, std::int64_t frames);
    FileResult<std::int64_t> readMono(float* into, std::int64_t frames);

    RegularFile file_;
    bool legacyMono_ = false;
    std::int64_t frames_ = 0;
    std::int64_t read_ = 0;
    bool ended_ = false;
    std::vector<float> mono_; // one piece of the one-channel form
};

} // namespace sorv
