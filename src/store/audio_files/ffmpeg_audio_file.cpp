/*
 * Decodes a local audio file through FFmpeg and hands out interleaved floats at the stream's own
 * rate and channel count. open() fills a Decoder step by step and gives it to the returned object
 * last, so an early return frees whatever was built by then. read() copies from the pending
 * samples and calls decodeMore() when they run out, which moves packets from the demuxer through
 * the decoder and the sample converter. All of them share one position that moves forward as
 * frames are read, so calls on one object must not overlap.
 */
#include "store/audio_files/ffmpeg_audio_file.h"

#include "platform/media/ffmpeg_handles.h"
#include "platform/media/media_module.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sorv {

namespace {

// Demuxers that carry plain audio. Playlist and list formats (hls, concat, …) name other
// files or URLs and are refused.
constexpr const char* kAudioDemuxers =
    "mov,mp4,m4a,3gp,3g2,mj2,aac,mp3,ogg,flac,wav,w64,aiff,caf,matroska,webm,asf,ac3,eac3,amr,"
    "au,wv,ape,tta,dts,mpc,mpc8,truehd,mlp,loas,latm,mpegts,avi";

FileError ffmpegError(const std::string& what, int code)
{
    return FileError::plain("FFmpeg: " + what + ": " + ff::errorText(code).toStdString());
}

// An MP4's stated length is trusted to cut off the decoder's padding only when its packets
// agree: a length that falls short of them by more than the padding can be (a damaged or lying
// time scale) is no length at all, and the file decodes to its real end.
bool fallsShortOfItsPackets(const AVStream& stream, std::int64_t frames)
{
    const std::int64_t packetFrames = stream.codecpar->frame_size;
    // Without a packet count or a fixed packet size there is nothing to compare with, and the
    // stated length stands.
    if (stream.nb_frames <= 0 || packetFrames <= 0)
        return false;
    constexpr std::int64_t kMostPadding = 2112; // the longest encoder delay in use
    // With 100 packets of 1024 frames the packets hold 102400; the slack is 2048 + 2112 = 4160, so
    // a stated length below 98240 is refused.
    return frames + 2 * packetFrames + kMostPadding < stream.nb_frames * packetFrames;
}

} // namespace

// Owns the FFmpeg objects of one open file and the state that read() and decodeMore() share.
struct FfmpegAudioFile::Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int channels = 0;
    bool flushing = false; // the demuxer is done; draining the decoder
    bool finished = false;
    std::vector<float> pending; // converted interleaved samples not yet handed out
    // Counts floats, not frames; it moves by whole frames, so it stays a multiple of `channels`.
    std::size_t pendingAt = 0;
    std::optional<FileError> failure; // kept so every later read reports it again
    // MP4-family files state their exact length; the AAC decoder pads the last frame past it,
    // which would look like audio beyond the stated end. -1: no limit.
    std::int64_t limit = -1;
    // Frames handed out by read() so far, measured against `limit`.
    std::int64_t delivered = 0;

    // The FFmpeg free functions accept null members, so a Decoder left half built by a failed
    // open() can be destroyed too.
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

FfmpegAudioFile::FfmpegAudioFile(std::unique_ptr<Decoder> decoder) : d_(std::move(decoder))
{}
FfmpegAudioFile::~FfmpegAudioFile() = default;

FileResult<std::unique_ptr<AudioFile>> FfmpegAudioFile::open(const QString& path)
{
    auto d = std::make_unique<Decoder>();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    // The explicit "file:" keeps a name like "http:x.m4a" a file name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    int rc = avformat_open_input(&d->format, url.constData(), nullptr, &options);
    // Options the call did not consume remain in the dictionary, so it is freed before the result
    // is looked at, on success and failure alike.
    av_dict_free(&options);
    if (rc < 0)
        return ffmpegError("cannot open " + path.toStdString(), rc);
    if ((rc = avformat_find_stream_info(d->format, nullptr)) < 0)
        return ffmpegError("no stream information", rc);
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return FileError::plain("FFmpeg: no decodable audio stream in " + path.toStdString());
    AVStream* stream = d->format->streams[d->stream];
    const AVCodecParameters* par = stream->codecpar;
    const int channels = par->ch_layout.nb_channels;
    const int rate = par->sample_rate;

    // Stays -1 when neither the stream nor the container states a length. A stream duration of
    // 2500 ticks of 1/1000 s at 48000 Hz becomes 120000 frames. The rate is raised to at least 1
    // here because setFormat has not judged it yet.
    std::int64_t frames = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.num > 0)
        frames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, std::max(rate, 1)});
    else if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        frames = av_rescale(d->format->duration, std::max(rate, 1), AV_TIME_BASE);

    AudioFile::StoredFormat stored;
    // Only 16-bit integer PCM gets a depth; other codecs, 24-bit and float PCM included, report 0.
    stored.bitDepth = par->codec_id == AV_CODEC_ID_PCM_S16LE || par->codec_id == AV_CODEC_ID_PCM_S16BE ? 16 : 0;
    stored.isInt16 = stored.bitDepth == 16;
    stored.isFloat = par->codec_id == AV_CODEC_ID_PCM_F32LE || par->codec_id == AV_CODEC_ID_PCM_F32BE ||
        par->codec_id == AV_CODEC_ID_PCM_F64LE || par->codec_id == AV_CODEC_ID_PCM_F64BE;

    // Starts without a decoder, since setFormat needs an object to work on; the finished Decoder
    // moves in at the end.
    std::unique_ptr<FfmpegAudioFile> file(new FfmpegAudioFile(nullptr));
    if (auto status = file->setFormat(rate, channels, frames, stored); !status)
        return status.error();

    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec)
        return FileError::plain("FFmpeg: out of memory");
    if ((rc = avcodec_parameters_to_context(d->codec, par)) < 0)
        return ffmpegError("decoder parameters", rc);
    d->codec->thread_count = 1;
    if ((rc = avcodec_open2(d->codec, codec, nullptr)) < 0)
        return ffmpegError("cannot open the decoder", rc);
    // Buffers are sized by the channel count given to setFormat, so a decoder with another count
    // would make read() copy the wrong amount per frame.
    if (d->codec->ch_layout.nb_channels != channels || d->codec->sample_rate != rate)
        return FileError::plain("FFmpeg: the decoder disagrees with the container's format");

    // Layout and rate are the same on both sides, so only the sample format changes and n frames
    // in need room for n frames out.
    rc = swr_alloc_set_opts2(&d->swr, &d->codec->ch_layout, AV_SAMPLE_FMT_FLT, rate, &d->codec->ch_layout,
                             d->codec->sample_fmt, rate, 0, nullptr);
    if (rc < 0 || (rc = swr_init(d->swr)) < 0)
        return ffmpegError("sample conversion", rc);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame)
        return FileError::plain("FFmpeg: out of memory");
    d->channels = channels;
    if (frames > 0 && d->format->iformat && std::strstr(d->format->iformat->name, "mp4") &&
        !fallsShortOfItsPackets(*stream, frames))
        d->limit = frames;
    file->d_ = std::move(d);
    return std::unique_ptr<AudioFile>(std::move(file));
}

// Asks the decoder for a frame first and reads another packet only when it wants input. New
// samples replace the pending ones, so the caller must have used those up.
FileResult<bool> FfmpegAudioFile::decodeMore()
{
    Decoder& d = *d_;
    while (!d.finished) {
        int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0) {
            const int n = d.frame->nb_samples;
            // The converter was set up for one layout, rate and format; a frame of another kind
            // would be misread by it.
            if (d.frame->ch_layout.nb_channels != d.channels || d.frame->sample_rate != d.codec->sample_rate ||
                d.frame->format != d.codec->sample_fmt)
                return FileError::plain("FFmpeg: the stream changed its format midway");
            if (n > 0) {
                d.pending.resize(static_cast<std::size_t>(n) * d.channels);
                d.pendingAt = 0;
                auto* out = reinterpret_cast<std::uint8_t*>(d.pending.data());
                const int got =
                    swr_convert(d.swr, &out, n, const_cast<const std::uint8_t**>(d.frame->extended_data), n);
                av_frame_unref(d.frame);
                if (got < 0)
                    return ffmpegError("sample conversion", got);
                d.pending.resize(static_cast<std::size_t>(got) * d.channels);
                if (got > 0)
                    return true;
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            d.finished = true;
            break;
        }
        if (rc != AVERROR(EAGAIN))
            return ffmpegError("decoding", rc);

        // After the flush there is no more input to give, so a decoder still asking for some ends
        // in an error instead of an endless loop.
        if (d.flushing)
            return ffmpegError("decoding", rc);
        rc = av_read_frame(d.format, d.packet);
        if (rc == AVERROR_EOF) {
            d.flushing = true;
            // The null packet starts draining: the decoder gives out the frames it still holds,
            // then reports the end.
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (rc < 0)
            return ffmpegError("reading", rc);
        // Packets of other streams, such as cover art or video, are skipped and released below.
        if (d.packet->stream_index == d.stream) {
            rc = avcodec_send_packet(d.codec, d.packet);
            // A damaged packet costs its few milliseconds, as in every player; the rest decodes.
            if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN)) {
                av_packet_unref(d.packet);
                return ffmpegError("decoding", rc);
            }
        }
        av_packet_unref(d.packet);
    }
    return false;
}

FileResult<std::int64_t> FfmpegAudioFile::read(float* interleaved, std::int64_t frames)
{
    Decoder& d = *d_;
    // With a limit of 100000 and 98000 delivered, a request for 4096 is cut to 2000; at the limit
    // it becomes 0 and the loop is not entered.
    if (d.limit >= 0)
        frames = std::min(frames, d.limit - d.delivered);
    std::int64_t done = 0;
    while (done < frames) {
        const std::size_t available = (d.pending.size() - d.pendingAt) / d.channels;
        if (available == 0) {
            // If 1024 of 4096 frames were copied before decoding failed, this call returns 1024
            // and the next one returns the kept error, without decoding again.
            if (d.failure)
                return done > 0 ? FileResult<std::int64_t>(done) : FileResult<std::int64_t>(*d.failure);
            auto more = decodeMore();
            if (!more) {
                d.failure = more.error();
                continue; // hand out what came first; the failure shows on the next read
            }
            // The end of the stream gives a short count; `finished` stays set, so later reads
            // return 0.
            if (!*more)
                break;
            continue;
        }
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, available));
        std::memcpy(interleaved + done * d.channels, d.pending.data() + d.pendingAt, take * d.channels * sizeof(float));
        d.pendingAt += take * d.channels;
        done += static_cast<std::int64_t>(take);
    }
    d.delivered += done;
    return done;
}

} // namespace sorv

// The function's name must match kOpenFfmpegAudioFileEntry and its signature
// OpenFfmpegAudioFileEntry, through which AudioFile::open reaches it.
SORV_MEDIA_ENTRY sorv::FileResult<std::unique_ptr<sorv::AudioFile>> sorv_media_open_audio_file(const QString& path)
{
    return sorv::FfmpegAudioFile::open(path);
}
