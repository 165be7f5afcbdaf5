/*
 * Turns a tape, or a loop cut out of it, into WAV files, and works out the gain and the file names
 * they need. Loop seconds become a frame range in exportRegion, copyTapeFrames takes that range
 * into a tape of its own, and writeCopy or writeInbox puts the copy on disk. The copy carries the
 * live tape's peak and frame count with it, because the gain is worked out at writing time, when
 * the live tape may hold something else.
 */
#include "screens/share/sketch_audio_files.h"

#include "platform/files/safe_name.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sorv {
namespace {

constexpr float kTargetPeak = 0.89f;
constexpr float kMaxGain = 64.0f;
constexpr float kSilence = 0.0001f;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

std::optional<FrameRange> exportRegion(bool loopActive, double loopStart, double loopEnd, double sampleRate,
                                       std::int64_t writeEnd)
{
    if (!loopActive)
        return std::nullopt;
    const double rate = std::max(sampleRate, 1.0);
    const auto frame = [rate](double seconds) {
        const double f = std::trunc(rate * seconds);
        // Out-of-range loop times (NaN, huge) land at a bound instead of overflowing.
        if (!(f > -9e18))
            return std::int64_t{-1} << 62;
        return f < 9e18 ? std::int64_t(f) : std::int64_t{1} << 62;
    };
    // The clamp needs writeEnd to be at least 0. The end gets no lower bound, since a negative end
    // fails the length test below.
    const std::int64_t start = std::clamp<std::int64_t>(frame(loopStart), 0, writeEnd);
    const std::int64_t end = std::min(frame(loopEnd), writeEnd);
    // At 48000 Hz, a loop from 1.0 to 2.5 s on a tape of 96000 frames starts at 48000 and ends at
    // min(120000, 96000), giving {48000, 96000}. A reversed loop, or one past the written end,
    // gives nothing.
    if (end > start + 1)
        return FrameRange{start, end};
    return std::nullopt;
}

float handOffGain(float peak, std::int64_t writtenFrames)
{
    // The negated comparison also catches a NaN peak, which would otherwise reach the division.
    if (writtenFrames <= 0 || !(peak > kSilence))
        return 1.0f;
    // A peak of 0.5 gives a gain of 1.78; a peak of 0.001 would give 890 and is held at 64.
    return std::min(kTargetPeak / peak, kMaxGain);
}

QString sketchWavFileName(const QString& displayName)
{
    return titleFileName(displayName, QStringLiteral(".wav"));
}

QString loopFileName(const QString& displayName)
{
    return titleFileName(displayName, QStringLiteral(" loop.wav"));
}

QString postAudioFileName(const QString& displayName)
{
    return titleFileName(displayName, QStringLiteral(".m4a"));
}

std::optional<TapeCopy> copyTapeFrames(const SorvTape& tape, std::optional<FrameRange> region)
{
    const std::int64_t written = tape.writeEnd();
    const FrameRange range = region.value_or(FrameRange{0, written});
    auto frames = SorvTape::make(range.second - range.first, tape.sampleRate(), 0.0);
    if (!frames)
        return std::nullopt;
    (*frames)->replaceFrames(0, tape.buffer() + range.first * SorvTape::channels, range.second - range.first);
    // The peak is the whole tape's even for a region, so a quiet loop keeps its level relative to
    // the rest of the sketch.
    return TapeCopy{std::move(*frames), region, tape.peak(), written};
}

bool writeCopy(const TapeCopy& copy, const QString& path)
{
    return TapeWriter(*copy.frames).writeWAV(path).ok();
}

std::optional<QString> writeInbox(const QString& inboxFolder, const QString& displayName,
                                  const std::optional<TapeCopy>& copy, const QString& storedWav, const ShareLog& log,
                                  QString* failure)
{
    const auto fail = [&](const QString& why) -> std::optional<QString> {
        log("vindle.export.inbox.fail", utf8(why));
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (!QDir().mkpath(inboxFolder))
        return fail(QStringLiteral("cannot create the folder %1").arg(inboxFolder));
    const QString name = sketchWavFileName(displayName);
    const QString path = QDir(inboxFolder).filePath(name);
    // A dangling link does not count as existing, so links are tested separately. The old entry
    // has to go first: QFile::copy refuses an existing target, and a write through a link would
    // land in the file it points to.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        QFile old(path);
        if (!old.remove())
            return fail(old.errorString());
    }
    if (!copy) {
        QFile source(storedWav);
        if (!source.copy(path))
            return fail(source.errorString());
        log("vindle.export.inbox.copy", utf8(name));
        return name;
    }
    const float gain = handOffGain(copy->peak, copy->writtenFrames);
    if (const FileStatus written = TapeWriter(*copy->frames).writeWAV(path, std::nullopt, gain); !written)
        return fail(QString::fromStdString(written.error().describe()));
    const QString region = copy->region ? QStringLiteral("%1..%2").arg(copy->region->first).arg(copy->region->second)
                                        : QStringLiteral("full");
    // One arg call fills all three places, so a title containing "%2" is not itself replaced.
    log("vindle.export.inbox.norm",
        utf8(QStringLiteral("%1 gain=%2 region=%3").arg(name, QString::asprintf("%.2f", double(gain)), region)));
    return name;
}

} // namespace sorv
