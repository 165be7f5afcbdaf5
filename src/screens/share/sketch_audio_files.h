#pragma once

// The file work behind the recording screen's ways out: the loop region of a tape, the copy of
// the frames a detached writer works on, the sibling app's normalised inbox WAV, the loop WAV of
// a share, and the names built from a sketch's title. The writers run on a worker and touch
// nothing but their arguments; the copy is taken on the main thread, so a new take may write the
// live tape meanwhile.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace sorv {

class SorvTape;

using FrameRange = std::pair<std::int64_t, std::int64_t>;
using ShareLog = std::function<void(std::string_view event, std::string_view detail)>;

// The loop region as tape frames [start, end), or nothing for the whole tape: nothing when the
// loop is off or the region spans fewer than two frames.
std::optional<FrameRange> exportRegion(bool loopActive, double loopStart, double loopEnd, double sampleRate,
                                       std::int64_t writeEnd);

// The hand-off gain: min(0.89 / peak, 64), or 1 for an empty or silent tape.
float handOffGain(float peak, std::int64_t writtenFrames);

// The sketch's WAV wherever it leaves Sorv (the sibling's inbox, a share sheet): the title with
// "/" and ":" turned into "-", plus ".wav".
QString sketchWavFileName(const QString& displayName);
// The loop region's share file: the title (or "sketch") as sketchWavFileName turns it, plus " loop.wav".
QString loopFileName(const QString& displayName);
// The post's audio: the title as sketchWavFileName turns it, plus ".m4a".
QString postAudioFileName(const QString& displayName);
// Every one of them is a single path component of at most 255 bytes (see boundedFileName).

// The frames a writer needs, copied out of the live tape, and the tape's peak over all it holds.
struct TapeCopy {
    std::shared_ptr<SorvTape> frames; // only the region's frames when there is one
    std::optional<FrameRange> region; // in the live tape's frames
    float peak = 0.0f;
    std::int64_t writtenFrames = 0; // of the live tape
};
// Nothing when the copy cannot be allocated.
std::optional<TapeCopy> copyTapeFrames(const SorvTape& tape, std::optional<FrameRange> region);

// Writes the sibling's inbox file into `inboxFolder` (created when missing): the copy normalised,
// or without a copy the stored WAV as it is. Returns the file's name; nothing after a failure,
// which is logged and, when `failure` is given, put there.
std::optional<QString> writeInbox(const QString& inboxFolder, const QString& displayName,
                                  const std::optional<TapeCopy>& copy, const QString& storedWav, const ShareLog& log,
                                  QString* failure = nullptr);

// Writes the copy (gain 1) to `path`; false when the write failed.
bool writeCopy(const TapeCopy& copy, const QString& path);

} // namespace sorv
