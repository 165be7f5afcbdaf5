#include "platform/media/ffmpeg_log_lines.h"

#include "platform/media/media_module.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <string>

namespace sorv {

namespace {

std::atomic<FFmpegLineSink*> lineSink{nullptr};

// FFmpeg's log callback. FFmpeg may write one line in several calls, so each thread gathers its
// own parts until the line ends ("\r" ends a progress line).
void handOnWholeLines(void* object, int level, const char* format, va_list args)
{
    if (level > av_log_get_level())
        return;
    FFmpegLineSink* sink = lineSink.load(std::memory_order_acquire);
    if (!sink)
        return;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char part[1024];
    const int length = av_log_format_line2(object, level, format, args, part, sizeof part, &printPrefix);
    if (length < 0)
        return;
    pending += part;
    if (length >= int(sizeof part)) {
        // Cut short: what fitted is the line.
        pending += '\n';
        printPrefix = 1;
    }
    for (std::size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line.find_first_not_of(' ') != std::string::npos)
            sink(line.c_str());
    }
}

} // namespace

} // namespace sorv

SORV_MEDIA_ENTRY void sorv_media_route_ffmpeg_log(sorv::FFmpegLineSink* sink)
{
    sorv::lineSink.store(sink, std::memory_order_release);
    av_log_set_callback(sorv::handOnWholeLines);
}
