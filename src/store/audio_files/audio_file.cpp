/*
 * Opens an audio file with the first of two decoders that accepts it, and holds header values to
 * fixed limits. The path must first pass as a regular file, which also gives its size; then
 * libsndfile is tried, and FFmpeg after any libsndfile failure. If both fail, the wording of the
 * first error decides which one the caller sees.
 */
#include "store/audio_files/audio_file.h"

#include "platform/media/media_module.h"
#include "platform/files/regular_file.h"
#include "store/audio_files/ffmpeg_audio_file.h"
#include "store/audio_files/sndfile_audio_file.h"

#include <cmath>
#include <string>

namespace sorv {

namespace {

// The decoder is looked up in the media module at run time, so a lookup that finds nothing becomes
// an ordinary error carrying the reason left in `missing`.
FileResult<std::unique_ptr<AudioFile>> openWithFfmpeg(const QString& path)
{
    QString missing;
    auto* open = MediaModule::process().entry<OpenFfmpegAudioFileEntry>(kOpenFfmpegAudioFileEntry, &missing);
    if (!open)
        return FileError::plain(missing.toStdString());
    return open(path);
}

} // namespace

FileResult<std::unique_ptr<AudioFile>> AudioFile::open(const QString& path)
{
    // Both decoders would happily open a FIFO or a device and block on it; they open the path
    // again themselves once it is known to be a regular file.
    std::int64_t bytes = 0;
    {
        auto file = RegularFile::open(path);
        if (!file)
            return file.error();
        bytes = file->size();
    }

    auto viaSndfile = SndfileAudioFile::open(path);
    if (viaSndfile) {
        // Set only after the decoder has opened, so byteSize() still reads 0 while a decoder's own
        // open runs.
        viaSndfile.value()->bytes_ = bytes;
        return std::move(viaSndfile.value());
    }
    auto viaFfmpeg = openWithFfmpeg(path);
    if (viaFfmpeg) {
        viaFfmpeg.value()->bytes_ = bytes;
        return std::move(viaFfmpeg.value());
    }
    // A header that libsndfile recognised but refused says more than FFmpeg's generic failure.
    if (viaSndfile.error().message.find("implausible") != std::string::npos)
        return viaSndfile.error();
    return viaFfmpeg.error().wrapped("cannot read audio file " + path.toStdString());
}

QString AudioFile::unreadableFormats()
{
    const auto failure = MediaModule::process().loadFailure();
    if (!failure)
        return {};
    return failure->missing ? QStringLiteral("M4A/AAC import is unavailable: Sorv's media module is missing.")
                            : QStringLiteral("M4A/AAC import is unavailable: Sorv's media module couldn't be loaded.");
}

// open() searches for the word "implausible" in these messages, so keep it when rewording them.
// With 65 channels the second check fails, and no field has changed by then.
FileStatus AudioFile::setFormat(double sampleRate, std::int64_t channels, std::int64_t frames, StoredFormat stored)
{
    // NaN compares false with both bounds, so it needs the isfinite test.
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || sampleRate > kMaxSampleRate)
        return FileError::plain("implausible sample rate " + std::to_string(sampleRate) + " in the file's header");
    if (channels < 1 || channels > kMaxChannels)
        return FileError::plain("implausible channel count " + std::to_string(channels) + " in the file's header");
    if (frames < 0 || frames > kMaxFrames)
        return FileError::plain("implausible length of " + std::to_string(frames) + " frames in the file's header");
    sampleRate_ = sampleRate;
    // The narrowing is lossless, as the count is already known to be 1 to 64.
    channels_ = static_cast<int>(channels);
    frames_ = frames;
    stored_ = stored;
    return {};
}

} // namespace sorv
