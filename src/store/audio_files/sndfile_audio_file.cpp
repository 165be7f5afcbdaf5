#include "store/audio_files/sndfile_audio_file.h"

#include <QFile>

#include <sndfile.h>

#include <string>

namespace sorv {

namespace {

AudioFile::StoredFormat storedFormatOf(int format)
{
    AudioFile::StoredFormat stored;
    // FLAC reports the PCM width it decodes to; the file itself is not plain PCM.
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG)
        return stored;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        stored.isFloat = true;
        stored.bitDepth = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 32 : 64;
        break;
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        stored.bitDepth = 8;
        break;
    case SF_FORMAT_PCM_16:
        stored.bitDepth = 16;
        stored.isInt16 = true;
        break;
    case SF_FORMAT_PCM_24:
        stored.bitDepth = 24;
        break;
    case SF_FORMAT_PCM_32:
        stored.bitDepth = 32;
        break;
    default:
        break; // compressed: no PCM bit depth
    }
    return stored;
}

} // namespace

FileResult<std::unique_ptr<AudioFile>> SndfileAudioFile::open(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    SF_INFO info{};
    SNDFILE* handle = sf_open(native.constData(), SFM_READ, &info);
    if (!handle)
        return FileError::plain(std::string("libsndfile: ") + sf_strerror(nullptr));
    std::unique_ptr<SndfileAudioFile> file(new SndfileAudioFile(handle));
    // libsndfile reports an unknown length (a stream) as SF_COUNT_MAX; such a file has nothing
    // we can size a read by.
    const std::int64_t frames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    if (auto status = file->setFormat(info.samplerate, info.channels, frames, storedFormatOf(info.format)); !status)
        return status.error();
    return std::unique_ptr<AudioFile>(std::move(file));
}

SndfileAudioFile::~SndfileAudioFile()
{
    sf_close(handle_);
}

FileResult<std::int64_t> SndfileAudioFile::read(float* interleaved, std::int64_t frames)
{
    if (frames <= 0)
        return std::int64_t{0};
    const sf_count_t got = sf_readf_float(handle_, interleaved, frames);
    // A short read that still delivered frames hands them out; the failure shows on the next.
    if (got <= 0 && sf_error(handle_) != SF_ERR_NO_ERROR)
        return FileError::plain(std::string("libsndfile read failed: ") + sf_strerror(handle_));
    return static_cast<std::int64_t>(got < 0 ? 0 : got);
}

} // namespace sorv
