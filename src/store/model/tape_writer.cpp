#include "store/model/tape_writer.h"

#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace sorv {
namespace {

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

// A take's files are large, written once and read back only when the sketch opens again: they go
// from the tape's memory (the render from its conversion buffer) to the disk without filling the
// page cache, where the file system allows.
constexpr AtomicFileWriter::Caching kTakeFileCaching = AtomicFileWriter::Caching::direct;

} // namespace

void TapeWriter::toPcm16(const float* samples, std::int16_t* out, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // The same steps as pcm16: NaN to 0, scale, clamp, truncate; packs saturate to 16 bits but
    // never need to after the clamp.
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32767.0f);
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_loadu_ps(samples + i);
        __m128 b = _mm_loadu_ps(samples + i + 4);
        a = _mm_and_ps(a, _mm_cmpeq_ps(a, a));
        b = _mm_and_ps(b, _mm_cmpeq_ps(b, b));
        a = _mm_max_ps(_mm_min_ps(_mm_mul_ps(a, scale), scale), low);
        b = _mm_max_ps(_mm_min_ps(_mm_mul_ps(b, scale), scale), low);
        const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < count; ++i)
        out[i] = pcm16(samples[i]);
}

FileResult<QByteArray> TapeWriter::wavHeader(std::int64_t frames, double sampleRate)
{
    if (frames < 0 || frames > kMaxWavFrames)
        return FileError::fromErrno(EFBIG, std::to_string(frames) + " frames do not fit a WAV file");
    const double rate = std::trunc(sampleRate);
    if (!(rate >= 0.0 && rate < 1073741824.0))
        return FileError::fromErrno(EINVAL, "sample rate " + std::to_string(sampleRate) + " does not fit a WAV header");
    const auto hz = static_cast<std::uint32_t>(rate);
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

FileStatus TapeWriter::writeWAV(const QString& path, std::optional<std::pair<std::int64_t, std::int64_t>> range,
                                float gain) const
{
    const std::int64_t end0 = tape_.writeEnd();
    std::int64_t start = 0;
    std::int64_t end = end0;
    if (range) {
        start = std::max(std::min(range->first, end0), std::int64_t{0});
        end = std::max(std::min(range->second, end0), start);
    }
    const std::int64_t frames = end - start;
    auto header = wavHeader(frames, tape_.sampleRate());
    if (!header)
        return header.error();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(frames * 4 + 44));
    bytes.append(*header);
    bytes.resize(static_cast<qsizetype>(frames * 4 + 44));
    char* out = bytes.data() + 44;
    for (std::int64_t f = start; f < end; ++f) {
        put16(out, static_cast<std::uint16_t>(pcm16(tape_.buffer()[2 * f] * gain)));
        put16(out + 2, static_cast<std::uint16_t>(pcm16(tape_.buffer()[2 * f + 1] * gain)));
        out += 4;
    }
    return writeFileAtomically(path, bytes);
}

FileStatus TapeWriter::writeRawAtomically(const QString& path, std::int64_t frames, std::int64_t& byteCounter,
                                          const Progress& progress) const
{
    // Never read past the buffer, whatever count the caller passes.
    frames = std::clamp<std::int64_t>(frames, 0, tape_.capacity());
    AtomicFileWriter writer(path);
    if (FileStatus s = writer.open(kTakeFileCaching); !s)
        return s;
    FileStatus s = writeRaw(writer, frames, [&](std::int64_t bytes) {
        byteCounter += bytes;
        if (progress)
            progress(byteCounter);
    });
    return s ? writer.commit() : s;
}

FileStatus TapeWriter::writeRaw(AtomicFileWriter& writer, std::int64_t frames, const Progress& wrote) const
{
    for (std::int64_t at = 0; at < frames; at += kRawChunkFrames) {
        const std::int64_t n = std::min(kRawChunkFrames, frames - at);
        const std::int64_t bytes = n * SorvTape::channels * static_cast<std::int64_t>(sizeof(float));
        if (FileStatus s = writer.write(tape_.buffer() + at * SorvTape::channels, static_cast<std::size_t>(bytes)); !s)
            return s;
        if (wrote)
            wrote(bytes);
    }
    return {};
}

FileStatus TapeWriter::writeRender(AtomicFileWriter& writer, std::int64_t frames, const Progress& wrote) const
{
    auto header = wavHeader(frames, tape_.sampleRate());
    if (!header)
        return header.error();
    if (FileStatus s = writer.write(header->constData(), 44); !s)
        return s;
    if (wrote)
        wrote(44);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kWavChunkFrames * SorvTape::channels));
    for (std::int64_t at = 0; at < frames; at += kWavChunkFrames) {
        const std::int64_t n = std::min(kWavChunkFrames, frames - at);
        toPcm16(tape_.buffer() + at * SorvTape::channels, pcm.data(), static_cast<std::size_t>(n * SorvTape::channels));
        const std::int64_t bytes = n * 4;
        if (FileStatus s = writer.write(pcm.data(), static_cast<std::size_t>(bytes)); !s)
            return s;
        if (wrote)
            wrote(bytes);
    }
    return writer.flush();
}

FileStatus TapeWriter::writeWAVAtomically(const QString& path, std::int64_t frames, std::int64_t& byteCounter,
                                          const Progress& progress) const
{
    frames = std::clamp<std::int64_t>(frames, 0, tape_.capacity());
    if (FileStatus s = wavHeader(frames, tape_.sampleRate()).status(); !s)
        return s;
    AtomicFileWriter writer(path);
    if (FileStatus s = writer.open(kTakeFileCaching); !s)
        return s;
    // The header alone is not a step worth reporting.
    bool headerOnly = true;
    FileStatus s = writeRender(writer, frames, [&](std::int64_t bytes) {
        byteCounter += bytes;
        if (headerOnly) {
            headerOnly = false;
            return;
        }
        if (progress)
            progress(byteCounter);
    });
    return s ? writer.commit() : s;
}

FileStatus TapeWriter::writeTapeAndRender(const QString& tapePath, const QString& wavPath, std::int64_t frames,
                                          std::int64_t& byteCounter, const Progress& progress) const
{
    frames = std::clamp<std::int64_t>(frames, 0, tape_.capacity());
    if (FileStatus s = wavHeader(frames, tape_.sampleRate()).status(); !s)
        return s;
    AtomicFileWriter tape(tapePath);
    AtomicFileWriter render(wavPath);
    if (FileStatus s = tape.open(kTakeFileCaching); !s)
        return s;
    if (FileStatus s = render.open(kTakeFileCaching); !s)
        return s;

    // The render is converted and written on a second thread while this one writes the tape: the
    // two files' writes and flushes overlap. Progress is reported from this thread only.
    std::atomic<std::int64_t> rendered{0};
    FileStatus renderStatus;
    auto renderAll = [&] {
        renderStatus = writeRender(render, frames,
                                   [&](std::int64_t bytes) { rendered.fetch_add(bytes, std::memory_order_relaxed); });
    };
    std::thread renderer;
    try {
        renderer = std::thread(renderAll);
    } catch (const std::system_error&) {
        renderAll(); // no thread to be had: one after the other
    }
    const std::int64_t start = byteCounter;
    std::int64_t written = 0;
    FileStatus status = writeRaw(tape, frames, [&](std::int64_t bytes) {
        written += bytes;
        byteCounter = start + written + rendered.load(std::memory_order_relaxed);
        if (progress)
            progress(byteCounter);
    });
    if (status)
        status = tape.flush();
    if (renderer.joinable())
        renderer.join();
    byteCounter = start + written + rendered.load(std::memory_order_relaxed);
    if (!status)
        return status;
    if (!renderStatus)
        return renderStatus;
    if (progress)
        progress(byteCounter);
    // The render's last write may come before the tape's: dated as no older than the tape, it is
    // not taken for stale at the next load (and rendered, and copied to the family, again).
    render.datedNoEarlierThan(tape);
    // Both are durable; the tape appears first. A crash between the two renames leaves the new
    // tape beside the old render, which the next load finds stale and renders again.
    if (FileStatus s = tape.commit(); !s)
        return s;
    return render.commit();
}

FileStatus TapeWriter::renderFile(const QString& tapePath, const QString& wavPath, double sampleRate, bool legacyMono,
                                  std::int64_t maxFrames, const std::function<bool()>& goOn)
{
    // Streamed chunk by chunk: the memory used stays small whatever size the file claims.
    auto tape = RegularFile::open(tapePath, RegularFile::kNoLimit, RegularFile::Links::refuse);
    if (!tape)
        return tape.error();
    const std::int64_t bytesPerFrame = legacyMono ? 4 : 8;
    // A sparse file's trailing hole is no audio, whatever size the file claims.
    const std::int64_t frames =
        std::clamp<std::int64_t>(tape->heldBytes() / bytesPerFrame, 0, std::max<std::int64_t>(maxFrames, 0));
    FileStatus status;
    AtomicFileWriter writer(wavPath);
    if (auto header = wavHeader(frames, sampleRate); !header)
        status = header.error();
    else if (status = writer.open(); status)
        status = writer.write(header->constData(), 44);
    std::vector<float> samples(static_cast<std::size_t>(kWavChunkFrames * SorvTape::channels));
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kWavChunkFrames * SorvTape::channels));
    const auto givenUp = [&goOn]() -> FileStatus {
        if (goOn && !goOn())
            return FileError::plain("render given up");
        return {};
    };
    for (std::int64_t at = 0; status && at < frames;) {
        if (status = givenUp(); !status)
            break;
        const std::int64_t n = std::min(kWavChunkFrames, frames - at);
        const auto want = static_cast<std::size_t>(n * bytesPerFrame);
        auto got = tape->read(samples.data(), want);
        if (!got || *got < want) {
            status = got ? FileError::fromErrno(EIO, "read " + tapePath.toStdString()) : got.error();
            break;
        }
        if (legacyMono) {
            for (std::int64_t i = 0; i < n; ++i)
                pcm[static_cast<std::size_t>(2 * i)] = pcm[static_cast<std::size_t>(2 * i + 1)] =
                    pcm16(samples[static_cast<std::size_t>(i)]);
        } else {
            toPcm16(samples.data(), pcm.data(), static_cast<std::size_t>(n * 2));
        }
        status = writer.write(pcm.data(), static_cast<std::size_t>(n * 4));
        at += n;
    }
    // A tape cleared or replaced while it was rendered leaves no render of what it held: checked
    // once the render is durable, just before it is renamed into place.
    if (status)
        status = givenUp();
    if (status)
        status = writer.flush();
    if (status && !tape->stillAt(tapePath)) {
        writer.discard();
        status =
            FileError::fromErrno(ESTALE, tapePath.toStdString() + " was removed or replaced while it was rendered");
    }
    return status ? writer.commit() : status;
}

} // namespace sorv
