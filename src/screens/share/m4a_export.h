#pragma once

// The M4A of a post: a WAV render encoded with FFmpeg's AAC encoder into an ".m4a" ("ipod")
// container, at a bitrate chosen from the duration so that the file fits the server's blob
// limit, and encoded again where it would decode past full scale
// (video/sound_within_full_scale.h). Blocks; any thread. Built into the media module
// (platform/media/media_module.h); the app reaches exportM4A through the entry below.

#include <QString>

#include <cstdint>
#include <optional>

namespace sorv {

// The personal data server's default blob upload limit.
inline constexpr std::int64_t kPostBlobLimitBytes = 5 * 1024 * 1024;

// The failure of audio that cannot fit the limit.
inline constexpr const char* kTooLongToPost = "this sketch is too long to post";

// Bits per second for `seconds` of audio: what fills most of `limitBytes` (some room is kept for
// the encoder's swing and the container's index), within 8 and 192 kbit/s.
std::int64_t postAudioBitrate(double seconds, std::int64_t limitBytes = kPostBlobLimitBytes);

// Whether `seconds` of audio fit `limitBytes` at the bitrate floor (up to about 49.5 minutes for
// the default limit).
bool postAudioFits(double seconds, std::int64_t limitBytes = kPostBlobLimitBytes);

// Encodes the audio file at `source` into `destination`, replacing any file there. Returns the
// failure text, or nothing when the file was written; a failed export leaves no file. Audio too
// long to fit the limit fails before anything is encoded, and a file that came out over the
// limit fails too, both with kTooLongToPost.
std::optional<QString> exportM4A(const QString& source, const QString& destination,
                                 std::int64_t limitBytes = kPostBlobLimitBytes);

// The media module's entry that runs exportM4A.
inline constexpr const char* kExportM4AEntry = "sorv_media_export_m4a";
using ExportM4AEntry = std::optional<QString>(const QString& source, const QString& destination,
                                              std::int64_t limitBytes);

} // namespace sorv
