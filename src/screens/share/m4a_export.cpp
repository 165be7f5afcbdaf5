#include "screens/share/m4a_export.h"

#include "platform/media/ffmpeg_handles.h"
#include "platform/media/media_module.h"
#include "store/audio_file.h"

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

constexpr std::int64_t kMinBitrate = 8'000;
constexpr std::int64_t kMaxBitrate = 192'000;
// Share of the limit the audio may use: the encoder's rate control swings around its target.
constexpr double kBudgetShare = 0.85;
// The container's sample tables cost a few bytes per 1024-frame packet: about 3 kbit/s.
constexpr std::int64_t kIndexBitrate = 4'000;

class Encoder {
public:
    std::optional<QString> run(const QString& source, const QString& destination, std::int64_t limitBytes)
    {
        auto opened = AudioFile::open(source);
        if (!opened)
            return QString::fromStdString(opened.error().describe());
        input_ = std::move(*opened);
        const int channels = input_->channelCount();
        const double seconds = double(input_->length()) / std::max(input_->sampleRate(), 1.0);
        if (!postAudioFits(seconds, limitBytes))
            return QString::fromLatin1(kTooLongToPost);

        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec)
            return QStringLiteral("no audio exporter");
        AVFormatContext* raw = nullptr;
        const QByteArray path = QFile::encodeName(destination);
        if (int e = avformat_alloc_output_context2(&raw, nullptr, "ipod", path.constData()); e < 0 || !raw)
            return ff::errorText(e);
        output_.reset(raw);

        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_)
            return QStringLiteral("no audio exporter");
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = int(input_->sampleRate());
        av_channel_layout_default(&codec_->ch_layout, channels);
        codec_->bit_rate = postAudioBitrate(seconds, limitBytes);
        codec_->time_base = AVRational{1, codec_->sample_rate};
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int e = avcodec_open2(codec_.get(), codec, nullptr); e < 0)
            return ff::errorText(e);

        stream_ = avformat_new_stream(output_.get(), nullptr);
        if (!stream_)
            return QStringLiteral("no audio exporter");
        stream_->time_base = codec_->time_base;
        if (int e = avcodec_parameters_from_context(stream_->codecpar, codec_.get()); e < 0)
            return ff::errorText(e);
        if (int e = avio_open(&output_->pb, path.constData(), AVIO_FLAG_WRITE); e < 0)
            return ff::errorText(e);
        if (int e = avformat_write_header(output_.get(), nullptr); e < 0)
            return ff::errorText(e);
        if (auto failed = encodeAll())
            return failed;
        if (int e = av_write_trailer(output_.get()); e < 0)
            return ff::errorText(e);
        if (int e = avio_closep(&output_->pb); e < 0)
            return ff::errorText(e);
        return std::nullopt;
    }

private:
    std::optional<QString> encodeAll()
    {
        const int channels = input_->channelCount();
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
        return send(nullptr);
    }

    std::optional<QString> send(AVFrame* frame)
    {
        if (int e = avcodec_send_frame(codec_.get(), frame); e < 0)
            return ff::errorText(e);
        return ff::writeReadyPackets(codec_.get(), packet_.get(), stream_, output_.get());
    }

    std::unique_ptr<AudioFile> input_;
    ff::Output output_;
    ff::Codec codec_;
    ff::Frame frame_;
    ff::Packet packet_;
    AVStream* stream_ = nullptr;
};

} // namespace

namespace {

// The bitrate that fills the audio's share of the limit.
double fillingBitrate(double seconds, std::int64_t limitBytes)
{
    return kBudgetShare * double(limitBytes) * 8.0 / seconds - double(kIndexBitrate);
}

} // namespace

std::int64_t postAudioBitrate(double seconds, std::int64_t limitBytes)
{
    if (!(seconds > 0.0))
        return kMaxBitrate;
    const double fits = fillingBitrate(seconds, limitBytes);
    return std::clamp<std::int64_t>(std::int64_t(std::min(fits, double(kMaxBitrate))), kMinBitrate, kMaxBitrate);
}

bool postAudioFits(double seconds, std::int64_t limitBytes)
{
    return !(seconds > 0.0) || fillingBitrate(seconds, limitBytes) >= double(kMinBitrate);
}

std::optional<QString> exportM4A(const QString& source, const QString& destination, std::int64_t limitBytes)
{
    QFile::remove(destination);
    std::optional<QString> failed;
    {
        Encoder encoder;
        failed = encoder.run(source, destination, limitBytes);
    }
    // The encoder's rate control may still overshoot; the server would refuse the upload.
    if (!failed && QFileInfo(destination).size() > limitBytes)
        failed = QString::fromLatin1(kTooLongToPost);
    if (failed)
        QFile::remove(destination);
    return failed;
}

} // namespace sorv

SORV_MEDIA_ENTRY std::optional<QString> sorv_media_export_m4a(const QString& source, const QString& destination,
                                                              std::int64_t limitBytes)
{
    return sorv::exportM4A(source, destination, limitBytes);
}
