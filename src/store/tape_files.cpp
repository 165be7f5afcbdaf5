// The two file forms of a tape: "tape.f32" (the buffer's own bytes) and the 16-bit WAV render.
#include "store/sorv_tape.h"

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace sorv {
namespace {

// The destination needs no alignment, so header fields can be written at any offset.
void put32(char* p, std::uint32_t v)
{
    qToLittleEndian<quint32>(v, p);
}
void put16(char* p, std::uint16_t v)
{
    qToLittleEndian<quint16>(v, p);
}

// The tape is stored and rendered as little-endian samples; this machine's floats are too.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "tape.f32 is written straight from memory");

} // namespace

// Builds the 44-byte header that each WAV writer here puts before its samples. Both arguments are
// checked before they are narrowed to 32 bits, so a count or rate out of range comes back as an
// error, not as a wrapped number.
FileResult<QByteArray> SorvTape::wavHeader(std::int64_t frames, double sampleRate)
{
    if (frames < 0 || frames > kMaxWavFrames)
        return FileError::fromErrno(EFBIG, std::to_string(frames) + " frames do not fit a WAV file");
    // The fraction is cut off: 44100.7 becomes 44100. The condition is written as a negation so
    // that NaN fails it too, and the upper bound, 2 to the power 30, keeps hz * 4 below within 32
    // bits.
    const double rate = std::trunc(sampleRate);
    if (!(rate >= 0.0 && rate < 1073741824.0))
        return FileError::fromErrno(EINVAL, "sample rate " + std::to_string(sampleRate) + " does not fit a WAV header");
    const auto hz = static_cast<std::uint32_t>(rate);
    // A frame is two 16-bit samples, 4 bytes. For 1000 frames the data size is 4000 and the RIFF
    // size 4036, which leaves out the first 8 bytes of the 4044-byte file.
    const auto dataSize = static_cast<std::uint32_t>(frames * 4);
    QByteArray h(44, '\0');
    char* p = h.data();
    std::memcpy(p + 0, "RIFF", 4);
    put32(p + 4, 36 + dataSize);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    put32(p + 16, 16);
    put16(p + 20, 1);
    put16(p + 22, 2);
    put32(p + 24, hz);
    put32(p + 28, hz * 4);
    put16(p + 32, 4);
    put16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, dataSize);
    return h;
}

// Renders the range, or everything up to the write end, in memory and hands it over in one piece,
// so memory use grows with the range. The chunked writers below avoid that, but take no gain.
FileStatus SorvTape::writeWAV(const QString& path, std::optional<std::pair<std::int64_t, std::int64_t>> range,
                              float gain) const
{
    const std::int64_t end0 = writeEnd();
    std::int64_t start = 0;
    std::int64_t end = end0;
    if (range) {
        // Both ends are held to the written part, and the end never falls before the start. With a
        // write end of 1000, the range -50 to 2000 becomes 0 to 1000, while 1200 to 1500 and the
        // reversed 600 to 200 both become empty and give a file with a header only.
        start = std::max(std::min(range->first, end0), std::int64_t{0});
        end = std::max(std::min(range->second, end0), start);
    }
    const std::int64_t frames = end - start;
    auto header = wavHeader(frames, sampleRate_);
    if (!header)
        return header.error();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(frames * 4 + 44));
    bytes.append(*header);
    bytes.resize(static_cast<qsizetype>(frames * 4 + 44));
    // Taken after the resize, since growing the array may move its bytes.
    char* out = bytes.data() + 44;
    for (std::int64_t f = start; f < end; ++f) {
        // Gain is applied to the float, ahead of the conversion, so pcm16 sees the amplified
        // sample.
        put16(out, static_cast<std::uint16_t>(pcm16(buffer_[2 * f] * gain)));
        put16(out + 2, static_cast<std::uint16_t>(pcm16(buffer_[2 * f + 1] * gain)));
        out += 4;
    }
    return writeFileAtomically(path, bytes);
}

// Copies the buffer's floats to the file in chunks. byteCounter is added to and not reset, so a
// caller can run one count over several files; after a failed write it still holds the chunks that
// went through.
FileStatus SorvTape::writeRawAtomically(const QString& path, std::int64_t frames, std::int64_t& byteCounter,
                                        const Progress& progress) const
{
    // Never read past the buffer, whatever count the caller passes.
    frames = std::clamp<std::int64_t>(frames, 0, capacity_);
    AtomicFileWriter writer(path);
    if (FileStatus s = writer.open(); !s)
        return s;
    for (std::int64_t at = 0; at < frames; at += kRawChunkFrames) {
        const std::int64_t n = std::min(kRawChunkFrames, frames - at);
        const std::int64_t bytes = n * channels * static_cast<std::int64_t>(sizeof(float));
        if (FileStatus s = writer.write(buffer_ + at * channels, static_cast<std::size_t>(bytes)); !s)
            return s;
        byteCounter += bytes;
        if (progress)
            progress(byteCounter);
    }
    // Reached only when each chunk was written. Zero frames skip the loop and commit an empty
    // file.
    return writer.commit();
}

FileStatus SorvTape::writeWAVAtomically(const QString& path, std::int64_t frames, std::int64_t& byteCounter,
                                        const Progress& progress) const
{
    frames = std::clamp<std::int64_t>(frames, 0, capacity_);
    // Made before the writer opens, so a length or rate that does not fit is refused without
    // touching the path.
    auto header = wavHeader(frames, sampleRate_);
    if (!header)
        return header.error();
    AtomicFileWriter writer(path);
    if (FileStatus s = writer.open(); !s)
        return s;
    if (FileStatus s = writer.write(header->constData(), 44); !s)
        return s;
    // The header counts as progress too: a full write adds 44 plus 4 bytes per frame.
    byteCounter += 44;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kWavChunkFrames * channels));
    for (std::int64_t at = 0; at < frames; at += kWavChunkFrames) {
        const std::int64_t n = std::min(kWavChunkFrames, frames - at);
        const float* src = buffer_ + at * channels;
        for (std::int64_t i = 0; i < n * channels; ++i)
            pcm[static_cast<std::size_t>(i)] = qToLittleEndian(pcm16(src[i]));
        // Two 16-bit samples per frame: this and the header both rely on channels being 2.
        const std::int64_t bytes = n * 4;
        if (FileStatus s = writer.write(pcm.data(), static_cast<std::size_t>(bytes)); !s)
            return s;
        byteCounter += bytes;
        if (progress)
            progress(byteCounter);
    }
    return writer.commit();
}

// Converts a stored tape to WAV without loading a SorvTape. The first failure is kept in status,
// which skips the remaining steps and decides at the end whether the file is committed.
FileStatus SorvTape::renderFile(const QString& tapePath, const QString& wavPath, double sampleRate, bool legacyMono,
                                std::int64_t maxFrames)
{
    // Streamed chunk by chunk: the memory used stays small whatever size the file claims.
    auto tape = RegularFile::open(tapePath);
    if (!tape)
        return tape.error();
    // A legacy mono frame is one float, any other frame two. A 20-byte file thus holds 5 mono
    // frames, or 2 stereo frames with the last 4 bytes left unread.
    const std::int64_t bytesPerFrame = legacyMono ? 4 : 8;
    const std::int64_t frames =
        std::clamp<std::int64_t>(tape->size() / bytesPerFrame, 0, std::max<std::int64_t>(maxFrames, 0));
    FileStatus status;
    AtomicFileWriter writer(wavPath);
    if (auto header = wavHeader(frames, sampleRate); !header)
        status = header.error();
    else if (status = writer.open(); status)
        status = writer.write(header->constData(), 44);
    std::vector<float> samples(static_cast<std::size_t>(kWavChunkFrames * channels));
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kWavChunkFrames * channels));
    for (std::int64_t at = 0; status && at < frames;) {
        const std::int64_t n = std::min(kWavChunkFrames, frames - at);
        const auto want = static_cast<std::size_t>(n * bytesPerFrame);
        auto got = tape->read(samples.data(), want);
        // The frame count came from the file's size, so a short read means the tape no longer
        // holds what it claimed. That is an error, as the header has already promised those
        // frames.
        if (!got || *got < want) {
            status = got ? FileError::fromErrno(EIO, "read " + tapePath.toStdString()) : got.error();
            break;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            // Mono sample i feeds both output channels; stereo frame i is read from samples 2i and
            // 2i + 1.
            const float left = samples[static_cast<std::size_t>(legacyMono ? i : 2 * i)];
            const float right = samples[static_cast<std::size_t>(legacyMono ? i : 2 * i + 1)];
            pcm[static_cast<std::size_t>(2 * i)] = qToLittleEndian(pcm16(left));
            pcm[static_cast<std::size_t>(2 * i + 1)] = qToLittleEndian(pcm16(right));
        }
        status = writer.write(pcm.data(), static_cast<std::size_t>(n * 4));
        at += n;
    }
    return status ? writer.commit() : status;
}

void SorvTape::sweepPartFiles(const QString& folder)
{
    // The namespace qualifier is essential: without it the name finds this member, which would
    // call itself without end.
    sorv::sweepPartFiles(folder);
}

} // namespace sorv
