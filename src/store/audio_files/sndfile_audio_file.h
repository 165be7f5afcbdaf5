#pragma once

// The libsndfile side of AudioFile: WAV, AIFF, CAF, FLAC, Ogg and MP3.

#include "store/audio_files/audio_file.h"

struct sf_private_tag;

namespace sorv {

class SndfileAudioFile final : public AudioFile {
public:
    static FileResult<std::unique_ptr<AudioFile>> open(const QString& path);
    ~SndfileAudioFile() override;

    FileResult<std::int64_t> read(float* interleaved, std::int64_t frames) override;

private:
    explicit SndfileAudioFile(sf_private_tag* handle) : handle_(handle) {}

    sf_private_tag* handle_;
};

} // namespace sorv
