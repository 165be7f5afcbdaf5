/*
 * Copies the video and audio packets of a capture into a new file without decoding them. The copy
 * goes to a temporary path and takes rawPath's name only after its trailer is written. When a step
 * fails, the temporary is removed and the caller gets false.
 */
#include "video/video_remux.h"

#include "platform/files/atomic_file.h"
#include "platform/media/ffmpeg_handles.h"
#include "platform/media/media_module.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace sorv {

bool rebuildCapture(const QString& capturePath, const QString& rawPath)
{
    ff::Input input = ff::openInput(capturePath);
    if (!input)
        return false;
    const QString part = partFilePath(rawPath);
    // A lambda, so that output goes out of scope on every exit before the file is synced, renamed
    // or removed.
    const auto copy = [&]() -> bool {
        ff::Output output = ff::openOutput(part);
        if (!output)
            return false;
        // Input stream index to output index, -1 for streams left out: video, data, audio gives 0,
        // -1, 1.
        std::vector<int> map(input->nb_streams, -1);
        int videoStream = -1;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVCodecParameters* par = input->streams[i]->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            AVStream* out = avformat_new_stream(output.get(), nullptr);
            if (!out || avcodec_parameters_copy(out->codecpar, par) < 0)
                return false;
            // The tag belongs to the source container; zero lets the muxer choose its own.
            out->codecpar->codec_tag = 0;
            out->time_base = input->streams[i]->time_base;
            map[i] = out->index;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoStream < 0)
                videoStream = int(i);
        }
        if (videoStream < 0 || avformat_write_header(output.get(), nullptr) < 0)
            return false;
        ff::Packet packet(av_packet_alloc());
        int pictures = 0;
        // Reading stops at the end, or where the file was cut off.
        while (av_read_frame(input.get(), packet.get()) >= 0) {
            const int from = packet->stream_index;
            if (from < 0 || from >= int(map.size()) || map[from] < 0 || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
                av_packet_unref(packet.get());
                continue;
            }
            if (from == videoStream)
                ++pictures;
            packet->stream_index = map[from];
            // Writing the header may change a stream's time base, so the output's is read here and
            // not assumed equal to the input's.
            av_packet_rescale_ts(packet.get(), input->streams[from]->time_base, output->streams[map[from]]->time_base);
            packet->pos = -1;
            // This call takes over the packet's data and leaves it blank, so only skipped packets
            // need an unref.
            if (av_interleaved_write_frame(output.get(), packet.get()) < 0)
                break;
        }
        return pictures > 0 && av_write_trailer(output.get()) >= 0;
    };
    // The capture is removed once this returns: the copy reaches the disk before it takes its name.
    const bool copied = copy();
    if (copied)
        (void)syncToDisk(part);
    // QFile::rename doesn't overwrite: an existing rawPath makes it fail, and the temporary goes.
    if (!copied || !QFile::rename(part, rawPath)) {
        QFile::remove(part);
        return false;
    }
    (void)syncToDisk(QFileInfo(rawPath).absolutePath());
    return true;
}

} // namespace sorv

SORV_MEDIA_ENTRY bool sorv_media_rebuild_capture(const QString& capturePath, const QString& rawPath)
{
    return sorv::rebuildCapture(capturePath, rawPath);
}
