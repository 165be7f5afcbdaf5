#pragma once

// FFmpeg's own messages ("[libx264 @ 0x…] frame I:1 …", "[aac @ 0x…] Qavg: …") reach the app's
// event log as whole lines of their own, marked as FFmpeg's, instead of FFmpeg writing them to
// standard error between the log's lines. The media module exports the entry that routes them;
// the loader (media_module.h) hands it the app's sink the first time it finds one of the module's
// entries.
//
// Threads: FFmpeg logs from whichever thread runs it (its encoders' own among them), so the sink
// is called from any thread but the real-time one, which never runs FFmpeg.

namespace sorv {

// Takes one whole line, without its line end.
using FFmpegLineSink = void(const char* line);

using RouteFFmpegLogEntry = void(FFmpegLineSink* sink);
inline constexpr const char* kRouteFFmpegLogEntry = "sorv_media_route_ffmpeg_log";

} // namespace sorv
