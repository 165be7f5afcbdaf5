#pragma once

// The AAC sound of a screen video or of a post's M4A, made to decode within full scale. AAC rings
// past its input's peaks (a screen video's encoder keeps headroom before it, a post's WAV is
// within full scale), and far past them where a loud, dense passage starts (a drum hit after a
// held note: the block's noise is spread ahead of the hit). So the finished file's sound is
// decoded; where it goes past full scale it is encoded again from what was decoded, turned down
// around those places only, and decoded again, until it stays within.
// Any thread; the crop runs it on the capture's worker, the post's M4A export on the post's.
// Built into the media module.

#include "platform/media/ffmpeg_handles.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace sorv {

// The highest sample a sound encoded again may decode to: under full scale by a margin, so a
// decoder that rounds another way (a fixed-point one) stays within too.
inline constexpr float kRefittedSoundPeak = 0.98f;

// The sound encoded again: its encoder (for the stream's parameters) and its packets in the
// encoder's time base.
struct RefittedSound {
    ff::Codec encoder;
    std::vector<ff::Packet> packets;
};

// The sound of the recording at `path` decodes within full scale as it is (its packets can be
// copied).
struct SoundWithinFullScale {};

// Decodes the recording's sound and, where it goes past full scale, encodes it again (AAC at
// `bitrate`, the recording's own) until it decodes within kRefittedSoundPeak: from `source`, the
// file it was encoded from, where there is one (nothing is lost to AAC twice), else from what was
// decoded. The error text when the sound can't be read or encoded.
std::variant<SoundWithinFullScale, RefittedSound, QString>
fitSoundWithinFullScale(const QString& path, std::int64_t bitrate, const QString& source = {});

} // namespace sorv
