#pragma once

// Owning handles for FFmpeg's C objects and its error text, for every area that reads or writes
// media through FFmpeg. Any thread; each handle belongs to the thread that uses it.

#include <QString>

#include <memory>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace sorv::ff {

inline QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct InputClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct OutputFree {
    void operator()(AVFormatContext* f) const
    {
        if (f->pb && !(f->oformat->flags & AVFMT_NOFILE))
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Input = std::unique_ptr<AVFormatContext, InputClose>;
using Output = std::unique_ptr<AVFormatContext, OutputFree>;

// Opens a media file for reading and finds its streams; null when either fails (`error` says why).
// Anything but a regular file (a FIFO, a device) is refused before FFmpeg sees it.
Input openInput(const QString& path, QString* error = nullptr);

// An MP4 output context writing to `path`; null when it can't be made.
Output openOutput(const QString& path, QString* error = nullptr);

// Writes every packet `codec` has ready into `stream` of `output`, in the stream's time base.
// Nothing once the encoder wants more input or has given everything; else FFmpeg's error.
std::optional<QString> writeReadyPackets(AVCodecContext* codec, AVPacket* packet, AVStream* stream,
                                         AVFormatContext* output);

} // namespace sorv::ff
