/*
 * Encodes a sound file to AAC in an M4A container that has to stay within a byte limit.
 * Encoder::run picks a bitrate from the duration, pushes frames through the codec and lets M4AFile
 * write the packets. fitWithinFullScale then examines the result and may write it again over the
 * same path, and exportM4A measures the file last. An M4AFile goes through open, start, its writes
 * and finish in that order, with the codec open by the time start runs. Failures travel up as
 * text, and exportM4A removes the file on any of them.
 */
#include "screens/share/m4a_export.h"

#include "platform/media/ffmpeg_handles.h"
#include "platform/media/media_module.h"
#include "store/audio_files/audio_file.h"
#include "video/sound_within_full_scale.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace sorv {
namespace {

// A sound that would need less than the minimum is refused by postAudioFits. The maximum caps
// short sounds, which would otherwise spend the whole limit.
constexpr std::int64_t kMinBitrate = 8'000;
constexpr std::int64_t kMaxBitrate = 192'000;
// Share of the limit the audio may use: the encoder's rate control swings around its target.
constexpr double kBudgetShare = 0.85;
// The container's sample tables cost a few bytes per 1024-frame packet: about 3 kbit/s.
constexpr std::int64_t kIndexBitrate = 4'000;

// An ".m4a" file of one AAC stream, written as its packets come.
class M4AFile {
public:
    // Opens `path` for a stream with `codec`'s parameters (made with AV_CODEC_FLAG_GLOBAL_HEADER,
    // as an M4A wants); the failure text, or nothing.
    std::optional<QString> open(const QString& path, AVCodecContext* codec)
    {
        AVFormatContext* raw = nullptr;
        const QByteArray name = QFile::encodeName(path);
        // The container is named outright, so the choice does not depend on the path's extension.
        if (int e = avformat_alloc_output_context2(&raw, nullptr, "ipod", name.constData()); e < 0 || !raw)
            return ff::errorText(e);
        // Owned from here on, so the later returns need no cleanup of their own.
        output_.reset(raw);
        stream_ = avformat_new_stream(output_.get(), nullptr);
        if (!stream_)
            return QStringLiteral("no audio exporter");
        // Only a request: avformat_write_header may pick another time base for the stream. The
        // codec's own is kept in timeBase_ so that write can convert from it.
        stream_->time_base = codec->time_base;
        timeBase_ = codec->time_base;
        // Borrowed, not owned: the codec must live as long as start and writeReady are called.
        codec_ = codec;
        return std::nullopt;
    }

    // Writes the header, once the codec is open (its parameters are final then).
    std::optional<QString> start()
    {
        // The parameters include the codec's global header, which exists only after avcodec_open2.
        if (int e = avcodec_parameters_from_context(stream_->codecpar, codec_); e < 0)
            return ff::errorText(e);
        if (int e = avio_open(&output_->pb, QFile::encodeName(output_->url).constData(), AVIO_FLAG_WRITE); e < 0)
            return ff::errorText(e);
        if (int e = avformat_write_header(output_.get(), nullptr); e < 0)
            return ff::errorText(e);
        return std::nullopt;
    }

    // Every packet the codec has ready.
    std::optional<QString> writeReady(AVPacket* packet)
    {
        return ff::writeReadyPackets(codec_, packet, stream_, output_.get());
    }

    // One packet in the codec's time base.
    std::optional<QString> write(AVPacket* packet)
    {
        // With a codec base of 1/48000 and a stream base of 1/1000, a packet at 1024 would move to
        // 21. The packet is changed in place, so it can be written only once.
        av_packet_rescale_ts(packet, timeBase_, stream_->time_base);
        packet->stream_index = stream_->index;
        if (const int e = av_interleaved_write_frame(output_.get(), packet); e < 0)
            return ff::errorText(e);
        return std::nullopt;
    }

    std::optional<QString> finish()
    {
        // The trailer completes the container's index, without which the packets can't be found by
        // a player.
        if (int e = av_write_trailer(output_.get()); e < 0)
            return ff::errorText(e);
        // Closing flushes what is still buffered, so a full disk may show up only here; the result
        // has to be checked like any write.
        if (int e = avio_closep(&output_->pb); e < 0)
            return ff::errorText(e);
        return std::nullopt;
    }

private:
    ff::Output output_;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVRational timeBase_{1, 1};
};

class Encoder {
public:
    // Takes the sound through one encode, from opening the source to closing the finished file.
    // The codec's fields are filled in before avcodec_open2, which fixes them, and the file is
    // opened before it but started after it. The first failure ends the run and may leave a
    // partial file, which exportM4A removes.
    std::optional<QString> run(const QString& source, const QString& destination, std::int64_t limitBytes)
    {
        auto opened = AudioFile::open(source);
        if (!opened)
            return QString::fromStdString(opened.error().describe());
        input_ = std::move(*opened);
        const int channels = input_->channelCount();
        // The floor of 1.0 keeps a zero sample rate from dividing by zero.
        const double seconds = double(input_->length()) / std::max(input_->sampleRate(), 1.0);
        if (!postAudioFits(seconds, limitBytes))
            return QString::fromLatin1(kTooLongToPost);

        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec)
            return QStringLiteral("no audio exporter");
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_)
            return QStringLiteral("no audio exporter");
        // FFmpeg's own AAC encoder takes planar floats, one plane per channel, hence the split in
        // encodeAll.
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = int(input_->sampleRate());
        av_channel_layout_default(&codec_->ch_layout, channels);
        codec_->bit_rate = postAudioBitrate(seconds, limitBytes);
        // One tick is one sample frame, so encodeAll can count timestamps in frames.
        codec_->time_base = AVRational{1, codec_->sample_rate};
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (auto failed = file_.open(destination, codec_.get()))
            return failed;
        if (int e = avcodec_open2(codec_.get(), codec, nullptr); e < 0)
            return ff::errorText(e);
        if (auto failed = file_.start())
            return failed;
        if (auto failed = encodeAll())
            return failed;
        return file_.finish();
    }

    // 0 until run has made a codec; exportM4A asks only after a run that succeeded.
    std::int64_t bitrate() const { return codec_ ? codec_->bit_rate : 0; }

private:
    // Feeds the source to the codec in encoder-sized frames. With 1024 per frame, 2500 source
    // frames go out as 1024, 1024 and 452, at timestamps 0, 1024 and 2048. A source of exactly
    // 2048 ends on a third pass that reads nothing.
    std::optional<QString> encodeAll()
    {
        const int channels = input_->channelCount();
        // A codec may report 0 when it accepts frames of any size; 1024 then serves as the block
        // size.
        const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
        std::vector<float> interleaved(std::size_t(frameSize) * channels);
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_)
            return QStringLiteral("out of memory");
        std::int64_t pts = 0;
        for (;;) {
            // Fill one encoder frame; only the last one may be short.
            std::int64_t filled = 0;
            // A read may return less than was asked for, so it is repeated until the frame is full
            // or the source ends. The offset counts floats: 1000 stereo frames already read put
            // the next at 2000.
            while (filled < frameSize) {
                auto read = input_->read(interleaved.data() + filled * channels, frameSize - filled);
                if (!read)
                    return QString::fromStdString(read.error().describe());
                if (*read == 0)
                    break;
                filled += *read;
            }
            if (filled == 0)
                break;
            // The codec may still hold a reference to the previous samples, so each round drops
            // ours and gets a new buffer rather than writing into the old one. Unref also clears
            // the fields, which av_frame_get_buffer needs set again first.
            av_frame_unref(frame_.get());
            frame_->format = AV_SAMPLE_FMT_FLTP;
            frame_->sample_rate = codec_->sample_rate;
            frame_->nb_samples = int(filled);
            if (int e = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout); e < 0)
                return ff::errorText(e);
            if (int e = av_frame_get_buffer(frame_.get(), 0); e < 0)
                return ff::errorText(e);
            for (int c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
                for (std::int64_t i = 0; i < filled; ++i)
                    plane[i] = interleaved[std::size_t(i * channels + c)];
            }
            frame_->pts = pts;
            pts += filled;
            if (auto failed = send(frame_.get()))
                return failed;
            if (filled < frameSize)
                break;
        }
        // A null frame tells the codec that the input is over, which brings out the packets it
        // still holds back. Without it the end of the sound would be lost.
        return send(nullptr);
    }

    // Collects the ready packets after every frame, since a codec whose output is left waiting
    // refuses further input.
    std::optional<QString> send(AVFrame* frame)
    {
        if (int e = avcodec_send_frame(codec_.get(), frame); e < 0)
            return ff::errorText(e);
        return file_.writeReady(packet_.get());
    }

    std::unique_ptr<AudioFile> input_;
    // Declared before file_, which borrows it, so that file_ is destroyed first.
    ff::Codec codec_;
    M4AFile file_;
    ff::Frame frame_;
    ff::Packet packet_;
};

} // namespace

namespace {

// Writes the sound encoded again over the file at `path`.
std::optional<QString> writeRefitted(RefittedSound& sound, const QString& path)
{
    M4AFile file;
    if (auto failed = file.open(path, sound.encoder.get()))
        return failed;
    if (auto failed = file.start())
        return failed;
    for (ff::Packet& packet : sound.packets)
        if (auto failed = file.write(packet.get()))
            return failed;
    return file.finish();
}

// AAC rings past its input's peaks, so a loud sketch would decode past full scale: what was
// encoded is decoded, and where it goes past, encoded again from `source` turned down around those
// places.
std::optional<QString> fitWithinFullScale(const QString& path, std::int64_t bitrate, const QString& source)
{
    // Three outcomes: a failure text, a sound encoded again that replaces the file, or neither,
    // when the first encode stands as it is.
    auto sound = fitSoundWithinFullScale(path, bitrate, source);
    if (auto* failure = std::get_if<QString>(&sound))
        return *failure;
    if (auto* refitted = std::get_if<RefittedSound>(&sound))
        return writeRefitted(*refitted, path);
    return std::nullopt;
}

// The bitrate that fills the audio's share of the limit.
double fillingBitrate(double seconds, std::int64_t limitBytes)
{
    // Bytes become bits, are spread over the duration and lose the index's share. For 5 MiB and
    // 600 s that is 35,651,584 / 600 − 4,000, about 55,400 bit/s. Callers must rule out a zero
    // duration first.
    return kBudgetShare * double(limitBytes) * 8.0 / seconds - double(kIndexBitrate);
}

} // namespace

std::int64_t postAudioBitrate(double seconds, std::int64_t limitBytes)
{
    // Written as a negation so that NaN lands here too, along with zero and negative durations.
    if (!(seconds > 0.0))
        return kMaxBitrate;
    const double fits = fillingBitrate(seconds, limitBytes);
    // Capped while still a double, because a very short sound gives a quotient that might not fit
    // an integer. With the default limit, 60 s asks for about 590,000 and gets 192,000.
    return std::clamp<std::int64_t>(std::int64_t(std::min(fits, double(kMaxBitrate))), kMinBitrate, kMaxBitrate);
}

bool postAudioFits(double seconds, std::int64_t limitBytes)
{
    return !(seconds > 0.0) || fillingBitrate(seconds, limitBytes) >= double(kMinBitrate);
}

std::optional<QString> exportM4A(const QString& source, const QString& destination, std::int64_t limitBytes)
{
    // Removed up front, so that a failure before the file is even opened can't leave an older
    // export looking like the new one.
    QFile::remove(destination);
    std::optional<QString> failed;
    {
        // The block destroys the encoder, and the file it holds, before the result is measured or
        // removed.
        Encoder encoder;
        failed = encoder.run(source, destination, limitBytes);
        if (!failed)
            failed = fitWithinFullScale(destination, encoder.bitrate(), source);
    }
    // The encoder's rate control may still overshoot; the server would refuse the upload.
    if (!failed && QFileInfo(destination).size() > limitBytes)
        failed = QString::fromLatin1(kTooLongToPost);
    if (failed)
        QFile::remove(destination);
    return failed;
}

} // namespace sorv

// Looked up by the name in kExportM4AEntry and called through ExportM4AEntry, so name and
// signature must change together with those. A call through that type gets no default limit and
// has to pass one.
SORV_MEDIA_ENTRY std::optional<QString> sorv_media_export_m4a(const QString& source, const QString& destination,
                                                              std::int64_t limitBytes)
{
    return sorv::exportM4A(source, destination, limitBytes);
}
