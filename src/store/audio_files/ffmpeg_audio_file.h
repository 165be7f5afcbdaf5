#pragma once

// The FFmpeg side of AudioFile: M4A/AAC and the containers libsndfile does not know. Only the
// local-file protocol and audio demuxers are allowed, so a crafted file (a playlist, a concat
// list) cannot make the reader fetch URLs or open other files. Built into the media module
// (platform/media/media_module.h); AudioFile::open reaches it through the entry below.

#include "store/audio_files/audio_file.h"

namespace sorv {

class FfmpegAudioFile final : public AudioFile {
public:
    static FileResult<std::unique_ptr<AudioFile>> open(const QString& path);
    ~FfmpegAudioFile() override;

    FileResult<std::int64_t> read(float* interleaved, std::int64_t frames) override;

private:
    struct Decoder;
    explicit FfmpegAudioFile(std::unique_ptr<Decoder> decoder);
    // Decodes the next frame into the pending samples; false at the end of the stream.
    FileResult<bool> decodeMore();

    std::unique_ptr<Decoder> d_;
};

// The media module's entry that opens a file with FfmpegAudioFile::open.
inline constexpr const char* kOpenFfmpegAudioFileEntry = "sorv_media_open_audio_file";
using OpenFfmpegAudioFileEntry = FileResult<std::unique_ptr<AudioFile>>(const QString& path);

} // namespace sorv
