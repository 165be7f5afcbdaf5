/*
 * Turns a headerless sample file into interleaved stereo frames, piece by piece. open() fixes the
 * frame count from the file's size, and readNext() hands each request to the stereo or mono path
 * and advances the count of frames read. Stereo bytes land directly in the caller's buffer, while
 * mono passes through a small scratch buffer to be doubled. A short read ends the reader for good.
 */
#include "store/model/tape_reader.h"

#include "store/model/sorv_tape.h"

#include <algorithm>
#include <cstddef>

namespace sorv {
namespace {

// Reads up to `size` bytes of `file` into `into`; the bytes read (fewer only at its end).
FileResult<std::size_t> readFully(RegularFile& file, char* into, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        // One read may return less than asked, so it is repeated until the piece is full or a read
        // of zero bytes marks the end.
        auto n = file.read(into + got, size - got);
        if (!n)
            return n.error();
        if (*n == 0)
            break;
        got += *n;
    }
    return got;
}

} // namespace

FileResult<TapeReader> TapeReader::open(const QString& path, bool legacyMono)
{
    const std::int64_t bytesPerFrame = legacyMono ? 4 : 8;
    // (+ bytesPerFrame - 1: a trailing partial frame is allowed.)
    auto file = RegularFile::open(path, SorvTape::kMaxCapacityFrames * bytesPerFrame + bytesPerFrame - 1,
                                  RegularFile::Links::refuse);
    if (!file)
        return file.error();
    // Division drops a partial last frame: 20 bytes of stereo make 2 frames.
    const std::int64_t frames = file->size() / bytesPerFrame;
    file->readsInOrder();
    return TapeReader(std::move(*file), legacyMono, frames);
}

FileResult<std::int64_t> TapeReader::readNext(float* into, std::int64_t maxFrames)
{
    // Held to the frames counted at open, so a file that grows meanwhile cannot overrun a buffer
    // sized from frames().
    const std::int64_t want = std::min(std::max<std::int64_t>(maxFrames, 0), frames_ - read_);
    if (done() || want <= 0)
        return std::int64_t{0};
    auto got = legacyMono_ ? readMono(into, want) : readStereo(into, want);
    if (!got)
        return got.error();
    read_ += *got;
    // Without this, done() would stay false and a caller looping on it would never finish.
    if (*got < want)
        ended_ = true; // the file shrank while we read it
    return *got;
}

FileResult<std::int64_t> TapeReader::readStereo(float* into, std::int64_t frames)
{
    auto got = readFully(file_, reinterpret_cast<char*>(into), static_cast<std::size_t>(frames) * 8);
    if (!got)
        return got.error();
    return static_cast<std::int64_t>(*got / 8);
}

FileResult<std::int64_t> TapeReader::readMono(float* into, std::int64_t frames)
{
    constexpr std::int64_t kMonoPiece = 16384;
    // Sized for the first piece, which is the largest; later ones only use its start.
    mono_.resize(static_cast<std::size_t>(std::min(frames, kMonoPiece)));
    std::int64_t done = 0;
    while (done < frames) {
        const std::int64_t want = std::min(frames - done, kMonoPiece);
        auto got = readFully(file_, reinterpret_cast<char*>(mono_.data()), static_cast<std::size_t>(want) * 4);
        if (!got)
            return got.error();
        const auto n = static_cast<std::int64_t>(*got / 4);
        for (std::int64_t f = 0; f < n; ++f) {
            // `done` counts frames of earlier pieces: with 16384 done, the next sample fills
            // into[32768] and into[32769].
            into[2 * (done + f)] = mono_[static_cast<std::size_t>(f)];
            into[2 * (done + f) + 1] = mono_[static_cast<std::size_t>(f)];
        }
        done += n;
        if (n < want)
            break;
    }
    return done;
}

} // namespace sorv
