#include "video/ffmpeg_stream_encoder.h"

#include "platform/realtime/audio_tap.h"
#include "platform/media/ffmpeg_handles.h"
#include "platform/media/media_module.h"
#include "platform/realtime/realtime.h"
#include "video/frame_fit.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace sorv {

namespace {
constexpr AVRational kVideoTimeBase{1, 90000};
// Sound that hasn't come from the tap this long is written as silence, so the sound keeps up
// with the pictures when no engine plays.
constexpr double kSilenceAfter = 0.25;
// A gap in the tap's sound longer than this is filled with silence, so what follows stays in step.
constexpr double kGapTolerance = 0.05;
// The sound passes the engine's output curve and is then kept 2 dB under full scale: AAC rings
// past its input's peaks, by 8 % on a full-scale square and far more where a loud, dense passage
// starts. The headroom keeps most recordings within full scale as they are; the crop encodes the
// sound again where one still goes past (video/sound_within_full_scale.h).
constexpr float kSoundCeiling = 0.794f;

// Black in limited-range 4:2:0 around `place` (even corners): the bars around a picture of another
// aspect than the file's. Drawn once the picture is in, since the scaler writes a few pixels past
// the end of each row it scales (a grey column beside the picture's right edge otherwise).
void fillBars(AVFrame* frame, QRect place)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int width = plane == 0 ? frame->width : (frame->width + 1) / 2;
        const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
        const int left = place.x() >> shift;
        const int right = std::min(width, (place.x() + place.width()) >> shift);
        const int top = place.y() >> shift;
        const int bottom = (place.y() + place.height()) >> shift;
        const int black = plane == 0 ? 16 : 128;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane];
            if (y < top || y >= bottom) {
                std::memset(row, black, std::size_t(width));
                continue;
            }
            std::memset(row, black, std::size_t(left));
            std::memset(row + right, black, std::size_t(width - right));
        }
    }
}

AVPixelFormat pixelFormatOf(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        return AV_PIX_FMT_RGBA;
    case QImage::Format_RGB888:
        return AV_PIX_FMT_RGB24;
    default:
        return AV_PIX_FMT_NONE;
    }
}
} // namespace

struct FfmpegStreamEncoder::State {
    ff::Output output;
    ff::Codec video;
    ff::Codec audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    ff::Frame picture;
    ff::Frame sound;
    ff::Packet packet;
    SwsContext* scaler = nullptr;
    std::int64_t lastPts = -1;
    AudioTap* tap = nullptr;
    int rate = 48000;
    std::vector<float> fifo; // interleaved stereo, not yet encoded
    std::int64_t soundFrames = 0; // frames put into the fifo so far (the sound's clock)
    std::int64_t soundPts = 0; // frames handed to the encoder
    std::vector<float> scratch = std::vector<float>(2 * 4096);
    double phase = 1.0; // the next output frame's position, in source frames after `carry`
    float carry[2] = {0, 0};
    bool headerWritten = false;

    ~State() { sws_freeContext(scaler); }

    std::optional<QString> drain(AVCodecContext* codec, AVStream* stream)
    {
        return ff::writeReadyPackets(codec, packet.get(), stream, output.get());
    }

    std::optional<QString> encodePicture(const QImage& image, double seconds)
    {
        QImage source = image;
        AVPixelFormat format = pixelFormatOf(source);
        if (format == AV_PIX_FMT_NONE) {
            source = source.convertToFormat(QImage::Format_ARGB32);
            format = pixelFormatOf(source);
        }
        // A window resized during the capture keeps its aspect: scaled to fit, centred on black.
        const QRect place = fittedPictureRect(source.size(), QSize(video->width, video->height));
        if (place.isEmpty())
            return QStringLiteral("can't convert the picture");
        scaler = sws_getCachedContext(scaler, source.width(), source.height(), format, place.width(), place.height(),
                                      AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return QStringLiteral("can't convert the picture");
        if (const int e = av_frame_make_writable(picture.get()); e < 0)
            return ff::errorText(e);
        const uint8_t* planes[1] = {source.constBits()};
        const int strides[1] = {int(source.bytesPerLine())};
        uint8_t* const into[3] = {
            picture->data[0] + place.y() * picture->linesize[0] + place.x(),
            picture->data[1] + place.y() / 2 * picture->linesize[1] + place.x() / 2,
            picture->data[2] + place.y() / 2 * picture->linesize[2] + place.x() / 2,
        };
        sws_scale(scaler, planes, strides, 0, source.height(), into, picture->linesize);
        if (place.size() != QSize(video->width, video->height))
            fillBars(picture.get(), place);
        std::int64_t pts = std::llround(seconds * kVideoTimeBase.den);
        if (pts <= lastPts)
            pts = lastPts + 1;
        lastPts = pts;
        picture->pts = pts;
        if (const int e = avcodec_send_frame(video.get(), picture.get()); e < 0)
            return ff::errorText(e);
        return drain(video.get(), videoStream);
    }

    void appendSilence(std::int64_t frames)
    {
        if (frames <= 0)
            return;
        fifo.insert(fifo.end(), std::size_t(2 * frames), 0.0f);
        soundFrames += frames;
    }

    // Appends frames of the tap at `sourceRate`, converted to the file's rate by linear
    // interpolation when the two differ (an engine that runs at another rate than the file's).
    void appendSound(const float* frames, std::size_t n, double sourceRate)
    {
        if (std::lround(sourceRate) == rate || sourceRate <= 0) {
            fifo.insert(fifo.end(), frames, frames + 2 * n);
            soundFrames += std::int64_t(n);
            return;
        }
        const double step = sourceRate / rate;
        // Positions count from the last frame of the previous block (index 0), then this block.
        const auto at = [&](std::size_t i, int channel) {
            return i == 0 ? carry[channel] : frames[2 * (i - 1) + channel];
        };
        while (phase < double(n)) {
            const auto i = std::size_t(phase);
            const auto f = float(phase - double(i));
            for (int channel = 0; channel < 2; ++channel)
                fifo.push_back(at(i, channel) + (at(i + 1, channel) - at(i, channel)) * f);
            ++soundFrames;
            phase += step;
        }
        phase -= double(n);
        carry[0] = frames[2 * (n - 1)];
        carry[1] = frames[2 * (n - 1) + 1];
    }

    // Moves the tap's sound into the fifo; keeps the sound's clock with the wall clock `now`.
    void takeSound(double now)
    {
        bool any = false;
        if (tap) {
            while (true) {
                const std::size_t n = tap->read(scratch.data(), scratch.size() / 2);
                if (n == 0)
                    break;
                const double sourceRate = tap->sampleRate() > 0 ? tap->sampleRate() : double(rate);
                if (!any) {
                    // The frames read now were played just before `now`.
                    const double startsAt = now - double(tap->readableFrames() + n) / sourceRate;
                    const auto startFrame = std::int64_t(std::floor(startsAt * rate));
                    if (startFrame - soundFrames > std::int64_t(kGapTolerance * rate))
                        appendSilence(startFrame - soundFrames);
                    any = true;
                }
                appendSound(scratch.data(), n, sourceRate);
            }
        }
        if (!any)
            appendSilence(std::int64_t(std::floor((now - kSilenceAfter) * rate)) - soundFrames);
    }

    std::optional<QString> encodeSound(bool last)
    {
        const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
        std::size_t offset = 0;
        while (fifo.size() - offset >= std::size_t(2 * size) || (last && fifo.size() > offset)) {
            const int n = int(std::min<std::size_t>(size, (fifo.size() - offset) / 2));
            if (const int e = av_frame_make_writable(sound.get()); e < 0)
                return ff::errorText(e);
            sound->nb_samples = n;
            auto* left = reinterpret_cast<float*>(sound->data[0]);
            auto* right = reinterpret_cast<float*>(sound->data[1]);
            for (int i = 0; i < n; ++i) {
                left[i] = kSoundCeiling * rt::softClip(fifo[offset + 2 * std::size_t(i)]);
                right[i] = kSoundCeiling * rt::softClip(fifo[offset + 2 * std::size_t(i) + 1]);
            }
            offset += 2 * std::size_t(n);
            sound->pts = soundPts;
            soundPts += n;
            if (const int e = avcodec_send_frame(audio.get(), sound.get()); e < 0)
                return ff::errorText(e);
            if (auto failure = drain(audio.get(), audioStream))
                return failure;
        }
        fifo.erase(fifo.begin(), fifo.begin() + std::ptrdiff_t(offset));
        return std::nullopt;
    }

    // The end at `seconds`: the sound filled or cut to it, both encoders flushed, the file closed.
    std::optional<QString> close(double seconds)
    {
        takeSound(seconds + kSilenceAfter);
        const auto wanted = std::int64_t(std::llround(seconds * rate));
        if (soundFrames < wanted) {
            appendSilence(wanted - soundFrames);
        } else if (soundFrames > wanted) {
            const std::int64_t extra = std::min<std::int64_t>(soundFrames - wanted, std::int64_t(fifo.size() / 2));
            fifo.resize(fifo.size() - std::size_t(2 * extra));
            soundFrames -= extra;
        }
        std::optional<QString> failure = encodeSound(true);
        for (auto [codec, stream] : {std::pair{video.get(), videoStream}, std::pair{audio.get(), audioStream}}) {
            avcodec_send_frame(codec, nullptr);
            if (auto f = drain(codec, stream); f && !failure)
                failure = f;
        }
        if (const int e = av_write_trailer(output.get()); e < 0 && !failure)
            failure = ff::errorText(e);
        if (const int e = avio_closep(&output->pb); e < 0 && !failure)
            failure = ff::errorText(e);
        return failure;
    }
};

FfmpegStreamEncoder::FfmpegStreamEncoder() = default;

FfmpegStreamEncoder::~FfmpegStreamEncoder()
{
    if (thread_.joinable())
        finish();
}

bool FfmpegStreamEncoder::available()
{
    return avcodec_find_encoder_by_name("libx264") && avcodec_find_encoder_by_name("aac");
}

std::optional<QString> FfmpegStreamEncoder::open(const QString& path, const Settings& settings)
{
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (!h264 || !aac)
        return QStringLiteral("no H.264 or AAC encoder");
    const int width = settings.size.width() & ~1;
    const int height = settings.size.height() & ~1;
    if (width < 2 || height < 2)
        return QStringLiteral("the window has no size");

    auto s = std::make_unique<State>();
    QString error;
    s->output = ff::openOutput(path, &error);
    if (!s->output)
        return error;
    s->tap = settings.tap;
    s->rate = settings.tap && settings.tap->sampleRate() > 0 ? int(std::lround(settings.tap->sampleRate()))
                                                             : settings.sampleRate;

    s->video.reset(avcodec_alloc_context3(h264));
    AVCodecContext* v = s->video.get();
    v->width = width;
    v->height = height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = kVideoTimeBase;
    v->framerate = AVRational{settings.framesPerSecond, 1};
    v->gop_size = settings.framesPerSecond; // a key frame (and a fragment) every second
    v->keyint_min = settings.framesPerSecond;
    v->max_b_frames = 0;
    if (s->output->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
    av_opt_set(v->priv_data, "crf", QByteArray::number(settings.crf).constData(), 0);
    if (const int e = avcodec_open2(v, h264, nullptr); e < 0)
        return ff::errorText(e);

    s->audio.reset(avcodec_alloc_context3(aac));
    AVCodecContext* a = s->audio.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = s->rate;
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = settings.audioBitrate;
    a->time_base = AVRational{1, s->rate};
    if (s->output->oformat->flags & AVFMT_GLOBALHEADER)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int e = avcodec_open2(a, aac, nullptr); e < 0)
        return ff::errorText(e);

    s->videoStream = avformat_new_stream(s->output.get(), nullptr);
    s->audioStream = avformat_new_stream(s->output.get(), nullptr);
    if (!s->videoStream || !s->audioStream)
        return QStringLiteral("can't add a stream");
    avcodec_parameters_from_context(s->videoStream->codecpar, v);
    avcodec_parameters_from_context(s->audioStream->codecpar, a);
    s->videoStream->time_base = v->time_base;
    s->videoStream->avg_frame_rate = v->framerate;
    s->audioStream->time_base = a->time_base;

    s->picture.reset(av_frame_alloc());
    s->picture->format = AV_PIX_FMT_YUV420P;
    s->picture->width = width;
    s->picture->height = height;
    s->sound.reset(av_frame_alloc());
    s->sound->format = AV_SAMPLE_FMT_FLTP;
    s->sound->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
    av_channel_layout_copy(&s->sound->ch_layout, &a->ch_layout);
    s->sound->sample_rate = s->rate;
    s->packet.reset(av_packet_alloc());
    if (av_frame_get_buffer(s->picture.get(), 0) < 0 || av_frame_get_buffer(s->sound.get(), 0) < 0 || !s->packet)
        return QStringLiteral("out of memory");

    // Fragments from the start, one per key frame: the file is readable up to its last one.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&options, "flush_packets", "1", 0); // on disk as it goes, not in a buffer
    const int e = avformat_write_header(s->output.get(), &options);
    av_dict_free(&options);
    if (e < 0)
        return ff::errorText(e);
    s->headerWritten = true;

    state_ = std::move(s);
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { run(); });
    return std::nullopt;
}

double FfmpegStreamEncoder::elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

bool FfmpegStreamEncoder::ready() const
{
    std::lock_guard guard(lock_);
    return state_ && pending_.size() < kMaxPending && !stopping_;
}

bool FfmpegStreamEncoder::submit(QImage picture, double seconds)
{
    {
        std::lock_guard guard(lock_);
        if (!state_ || pending_.size() >= kMaxPending || stopping_)
            return false;
        pending_.push_back({std::move(picture), seconds});
    }
    wake_.notify_one();
    return true;
}

void FfmpegStreamEncoder::run()
{
    std::optional<QString> failure;
    while (true) {
        std::optional<QImage> picture;
        double seconds = 0;
        bool stopping = false;
        {
            std::unique_lock guard(lock_);
            wake_.wait_for(guard, std::chrono::milliseconds(20), [this] { return !pending_.empty() || stopping_; });
            if (!pending_.empty()) {
                picture = std::move(pending_.front().first);
                seconds = pending_.front().second;
                pending_.pop_front();
            }
            stopping = stopping_;
        }
        if (picture && !failure) {
            failure = state_->encodePicture(*picture, seconds);
            if (!failure)
                ++encoded_;
        }
        picture.reset();
        if (!failure) {
            state_->takeSound(stopping ? stopSeconds_ : elapsed());
            failure = state_->encodeSound(false);
        }
        {
            std::lock_guard guard(lock_);
            if (stopping && pending_.empty())
                break;
        }
    }
    std::optional<QString> closed = state_->close(stopSeconds_);
    std::lock_guard guard(lock_);
    failure_ = failure ? failure : closed;
}

std::optional<QString> FfmpegStreamEncoder::finish()
{
    if (!thread_.joinable())
        return QStringLiteral("the capture wasn't running");
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        stopSeconds_ = elapsed();
    }
    wake_.notify_one();
    thread_.join();
    std::lock_guard guard(lock_);
    return failure_;
}

} // namespace sorv

SORV_MEDIA_ENTRY std::unique_ptr<sorv::VideoStreamEncoder> sorv_media_make_video_stream_encoder()
{
    if (!sorv::FfmpegStreamEncoder::available())
        return nullptr;
    return std::make_unique<sorv::FfmpegStreamEncoder>();
}

SORV_MEDIA_ENTRY bool sorv_media_video_stream_encoder_available()
{
    return sorv::FfmpegStreamEncoder::available();
}
