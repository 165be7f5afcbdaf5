// Writes each input to a file and runs what an import does with an outside file: the 16-bit
// probe, opening, a bounded one-channel read with peaks, the one-frame look past the end, and
// the mixdown (with rate conversion) of short files.
#include "store/audio_files/audio_mixer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

QString inputPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    inputPath = QDir::tempPath() + "/fuzz_audio_probe-" + QString::number(QCoreApplication::applicationPid()) + ".bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(inputPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    sorv::AudioMixer::probe(inputPath);
    auto opened = sorv::AudioFile::open(inputPath);
    if (!opened)
        return 0;
    sorv::AudioFile& file = **opened;
    // A few bytes of FLAC can legitimately decode to millions of frames; a bounded read covers
    // every path without slowing the run to a crawl.
    const std::int64_t limit = std::int64_t{1} << 18;
    sorv::PeakAccumulator acc = sorv::AudioMixer::bucketSize(std::min(file.length(), limit));
    if (sorv::AudioMixer::readMono(file, limit, true, acc))
        sorv::AudioMixer::finishPeaks(acc, 80);
    sorv::AudioMixer::hasMoreFrames(file);
    // The mixdown reads no further than the stated length, so a short claim keeps it quick.
    if (file.length() <= limit)
        sorv::AudioMixer::mixdown({{inputPath, 0, file.sampleRate()}}, 48000.0);
    return 0;
}
