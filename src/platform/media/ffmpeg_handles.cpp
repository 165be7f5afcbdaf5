/*
 * Opens FFmpeg containers for reading and writing, and drains an encoder into one. Both open
 * functions put the raw context into its owning handle as soon as FFmpeg has made it, so a later
 * step that fails frees it just by returning.
 */
#include "platform/media/ffmpeg_handles.h"

#include "platform/files/regular_file.h"

#include <QFile>

namespace sorv::ff {

Input openInput(const QString& path, QString* error)
{
    // FFmpeg would wait for ever on a FIFO and never reach the end of a device.
    if (auto file = RegularFile::open(path); !file) {
        if (error)
            *error = QString::fromStdString(file.error().describe());
        return nullptr;
    }
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself, so there is nothing to close yet.
    if (int e = avformat_open_input(&raw, name.constData(), nullptr, nullptr); e < 0) {
        if (error)
            *error = errorText(e);
        return nullptr;
    }
    Input input(raw);
    if (int e = avformat_find_stream_info(raw, nullptr); e < 0) {
        if (error)
            *error = errorText(e);
        return nullptr;
    }
    return input;
}

Output openOutput(const QString& path, QString* error)
{
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (int e = avformat_alloc_output_context2(&raw, nullptr, "mp4", name.constData()); e < 0 || !raw) {
        if (error)
            *error = errorText(e);
        return nullptr;
    }
    Output output(raw);
    if (int e = avio_open(&raw->pb, name.constData(), AVIO_FLAG_WRITE); e < 0) {
        if (error)
            *error = errorText(e);
        return nullptr;
    }
    return output;
}

std::optional<QString> writeReadyPackets(AVCodecContext* codec, AVPacket* packet, AVStream* stream,
                                         AVFormatContext* output)
{
    while (true) {
        const int e = avcodec_receive_packet(codec, packet);
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
            return std::nullopt;
        if (e < 0)
            return errorText(e);
        // Timestamps count in the encoder's units: 1024 at 1/48000 becomes 1920 at 1/90000. The
        // muxer may change the stream's time base when the header is written, so it is read here
        // for each packet.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This takes over the packet's data and leaves the packet blank, so the next turn can
        // reuse it.
        if (const int w = av_interleaved_write_frame(output, packet); w < 0)
            return errorText(w);
    }
}

} // namespace sorv::ff
