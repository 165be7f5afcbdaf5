/*
 * Lists the captures waiting in the shared folder and turns a chosen one into a sketch. pending()
 * offers only files that pass the same length and rate limits convert() applies. importCapture()
 * takes the paths from the store, runs convert() on the file pool, then queues the result back to
 * the store, where the description is saved. The capture is deleted only after that, so a failure
 * at any earlier step leaves it in the inbox for another try.
 */
#include "store/sketches/capture_inbox.h"

#include "platform/files/atomic_file.h"
#include "platform/base/clock_text.h"
#include "platform/base/folders.h"
#include "platform/threads/thread_handoff.h"
#include "store/audio_files/audio_file.h"
#include "store/sketches/sorv_store.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sorv::CaptureInbox {

namespace {

constexpr std::int64_t kReadFrames = 65536;
constexpr double kMinCaptureRate = 8000.0;
constexpr double kMaxCaptureRate = 768000.0;

// A capture read or removed through a link could be any file outside the inbox.
bool isRealInboxFile(const QString& capture)
{
    // Checks the file itself and the folder directly holding it; links higher up the path are not
    // looked at.
    const QFileInfo file(capture);
    return !file.isSymLink() && !QFileInfo(file.absolutePath()).isSymLink();
}

float finiteOrSilence(float sample)
{
    return std::isfinite(sample) ? sample : 0.0f;
}

// A capture cut short inside its header claims a frame or two that can't be read.
bool yieldsAudio(AudioFile& file)
{
    // One frame across all channels is enough to prove the data readable. The read moves the
    // file's position, which does no harm in pending(), since convert() opens the capture anew.
    std::vector<float> frame(static_cast<std::size_t>(file.channelCount()));
    auto got = file.read(frame.data(), 1);
    return got && *got == 1;
}

} // namespace

QString Pending::durationText() const
{
    return outsideDurationText(duration);
}

bool plausibleCaptureLength(std::int64_t frames, std::int64_t fileBytes)
{
    // A header's claim can't exceed one frame per byte: a file of 1,000,000 bytes stating
    // 2,000,000 frames is refused before anything is sized from that number.
    return frames >= 1 && frames <= SorvTape::kMaxCapacityFrames && frames <= fileBytes;
}

bool plausibleCaptureRate(double rate)
{
    // Both ends are allowed. NaN fails both comparisons and is refused too.
    return rate >= kMinCaptureRate && rate <= kMaxCaptureRate;
}

const char* importErrorText(ImportError error)
{
    return error == ImportError::unreadable ? "unreadable" : "empty";
}

std::string ImportFailure::describe() const
{
    // The kind wins when both are set; "unknown" is left for a failure that carries neither.
    if (kind)
        return importErrorText(*kind);
    return error ? error->describe() : std::string("unknown");
}

std::optional<QString> folderPath()
{
    const QString container = Folders::groupContainer(AppGroup::capture);
    if (container.isEmpty())
        return std::nullopt;
    return container + QStringLiteral("/sorv-captures");
}

std::vector<Pending> pending()
{
    const std::optional<QString> folder = folderPath();
    return folder ? pending(*folder) : std::vector<Pending>{};
}

std::vector<Pending> pending(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() || QFileInfo(folder).isSymLink())
        return {};
    std::vector<Pending> list;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (entry.suffix().toLower() != QLatin1String("caf") || entry.isSymLink())
            continue;
        // Only what an import would take: a capture it would refuse stays out of the list
        // rather than sitting there failing every time.
        auto opened = AudioFile::open(entry.absoluteFilePath());
        // The order matters: the open must succeed before the file is asked anything, and the test
        // that reads from it comes last. Passing the rate check also keeps the division below away
        // from zero.
        if (!opened || !plausibleCaptureLength((*opened)->length(), entry.size()) ||
            !plausibleCaptureRate((*opened)->sampleRate()) || !yieldsAudio(**opened))
            continue;
        list.push_back({entry.absoluteFilePath(), static_cast<double>((*opened)->length()) / (*opened)->sampleRate()});
    }
    // Capture names carry their date and time, so the greatest name is the newest capture.
    std::stable_sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) {
        return QFileInfo(a.url).fileName() > QFileInfo(b.url).fileName();
    });
    return list;
}

// Runs on a pool thread and works only on the paths it is given, never on the store. On success
// the tape and the render are on disk and the recording describes them; saving the description is
// left to the caller.
FileResult<SorvRecording> convert(SorvRecording recording, const QString& capture, const QString& folder,
                                  const QString& tapePath, const QString& wavPath, ImportFailure* failure)
{
    auto fail = [failure](std::optional<ImportError> kind,
                          std::optional<FileError> error) -> FileResult<SorvRecording> {
        if (failure)
            *failure = ImportFailure{kind, error};
        // At least one of the two must be given: without an error, kind is dereferenced.
        return error ? *error : FileError::plain(importErrorText(*kind));
    };
    if (!isRealInboxFile(capture))
        return fail(ImportError::unreadable, std::nullopt);
    auto opened = AudioFile::open(capture);
    if (!opened)
        return fail(std::nullopt, opened.error());
    AudioFile& file = **opened;
    const std::int64_t length = file.length();
    // Tested before the plausibility check, which also refuses a length below 1 but would report
    // it as unreadable instead of empty.
    if (length < 1)
        return fail(ImportError::empty, std::nullopt);
    if (!plausibleCaptureLength(length, QFileInfo(capture).size()))
        return fail(ImportError::unreadable, std::nullopt);
    const double rate = file.sampleRate();
    if (!plausibleCaptureRate(rate))
        return fail(ImportError::unreadable, std::nullopt);
    const int channels = file.channelCount();
    // Mono is written to both sides of the tape; of more than two channels only the first two are
    // kept, though the read buffer must hold them all.
    const int used = channels >= 2 ? 2 : 1;

    std::vector<float> buffer;
    std::vector<float> stereo;
    try {
        // The size depends on the file's channel count, so it may not fit in memory. Allocating
        // before the folder is made leaves nothing to clean up on failure.
        buffer.resize(static_cast<std::size_t>(kReadFrames) * static_cast<std::size_t>(channels));
        stereo.resize(static_cast<std::size_t>(kReadFrames) * 2);
    } catch (const std::bad_alloc&) {
        return fail(ImportError::unreadable, std::nullopt);
    }

    // Never write into (or remove) a folder that is already there.
    if (QFileInfo::exists(folder))
        return fail(std::nullopt, FileError::plain("sketch folder already exists: " + folder.toStdString()));
    if (!QDir().mkpath(folder))
        return fail(std::nullopt, FileError::fromErrno(errno ? errno : EIO, "create " + folder.toStdString()));
    // From here on the folder is this import's own, so each later failure goes through discard,
    // which removes it. The earlier exits use fail and leave the disk alone.
    auto discard = [&](std::optional<ImportError> kind, std::optional<FileError> error) {
        QDir(folder).removeRecursively();
        return fail(kind, error);
    };

    // The capture is streamed into the tape file a block at a time, and the render made from that
    // file: however long the capture, the import holds no more than a few blocks of it.
    AtomicFileWriter tape(tapePath);
    if (FileStatus opened = tape.open(); !opened)
        return discard(std::nullopt, opened.error());
    // Aims at about 4096 peaks, with at least 1024 frames in each. 28,800,000 frames give buckets
    // of 7031: 4096 full ones and a rest of 1024 frames, 4097 peaks in all. 48,000 frames give
    // buckets of 1024 and 47 peaks.
    const std::int64_t bucket = std::max<std::int64_t>(length / 4096, 1024);
    std::vector<float> peaks;
    float runningMax = 0.0f;
    std::int64_t inBucket = 0;
    std::int64_t frames = 0;
    while (frames < length) {
        auto got = file.read(buffer.data(), std::min(length - frames, kReadFrames));
        // A capture cut short (the host crashed while writing) ends in a damaged block: keep the
        // audio before it.
        if (!got && frames == 0)
            return discard(std::nullopt, got.error());
        // A read error after the first block and a plain end of data both count as 0 and end the
        // loop, keeping what was written.
        const std::int64_t n = got ? *got : 0;
        if (n == 0)
            break;
        for (std::int64_t i = 0; i < n; ++i) {
            const float* frame = buffer.data() + static_cast<std::size_t>(i * channels);
            // NaN or infinity from a misbehaving plug-in chain would stay in the tape for ever.
            const float left = finiteOrSilence(frame[0]);
            const float right = used == 2 ? finiteOrSilence(frame[1]) : left;
            stereo[static_cast<std::size_t>(2 * i)] = left;
            stereo[static_cast<std::size_t>(2 * i + 1)] = right;
            // The absolute values are taken before averaging, so channels of opposite sign don't
            // cancel: 0.8 and -0.2 give 0.5.
            const float level = used == 2 ? (std::fabs(left) + std::fabs(right)) / 2.0f : std::fabs(left);
            if (level > runningMax)
                runningMax = level;
            if (++inBucket == bucket) {
                peaks.push_back(runningMax);
                runningMax = 0.0f;
                inBucket = 0;
            }
        }
        if (FileStatus wrote = tape.write(stereo.data(), static_cast<std::size_t>(n) * 2 * sizeof(float)); !wrote)
            return discard(std::nullopt, wrote.error());
        frames += n;
    }
    // The last, partly filled bucket still counts; without this the end of the waveform would be
    // missing.
    if (inBucket > 0)
        peaks.push_back(runningMax);
    // Reached when the very first read gives no frames and no error.
    if (frames < 1)
        return discard(ImportError::empty, std::nullopt);
    // The commit has to come before the render, which reads the tape back from tapePath.
    if (FileStatus committed = tape.commit(); !committed)
        return discard(std::nullopt, committed.error());
    if (FileStatus rendered = TapeWriter::renderFile(tapePath, wavPath, rate, false, frames); !rendered)
        return discard(std::nullopt, rendered.error());

    recording.sampleRate = rate;
    // The frames really read, not the header's length, so a capture cut short gets its true
    // duration.
    recording.lengthSamples = frames;
    // Two even for a mono capture, since the tape was written with both sides.
    recording.channels = 2;
    WaveformLayer layer;
    layer.startSample = 0;
    layer.lengthSamples = frames;
    layer.sampleRate = rate;
    layer.strokes = WaveformStroke::normalized(peaks).first;
    layer.createdAt = Date::now();
    recording.layerSnapshots = {layer};
    return recording;
}

void importCapture(const QString& capture, SorvStore& store, ImportDone done)
{
    SorvRecording prepared;
    prepared.id = QUuid::createUuid();
    prepared.name = QFileInfo(capture).completeBaseName().toLower();
    prepared.createdAt = Date::now();
    // The rate and channel count here are only starting values; convert() replaces them with those
    // of the tape.
    prepared.sampleRate = 44100.0;
    prepared.channels = 1;
    prepared.space = SorvSpace::dry;
    prepared.vibe = SorvVibe::calm;
    // The paths are worked out before the job starts, so the pool thread uses the store only as
    // the target of the queued call.
    const QString folder = store.folder(prepared.id);
    const QString tapePath = store.tapePath(prepared.id);
    const QString wavPath = store.wavPath(prepared);
    SorvStore* storePtr = &store;
    store.filePool().start(handedOver([storePtr, prepared, capture, folder, tapePath, wavPath, done] {
        ImportFailure failure;
        auto converted = convert(prepared, capture, folder, tapePath, wavPath, &failure);
        std::optional<SorvRecording> recording;
        if (converted)
            recording = *converted;
        callQueued(storePtr, [storePtr, recording, failure, capture, folder, done] {
            if (!recording) {
                done(std::nullopt, failure);
                return;
            }
            // Only a sketch whose description is on disk is listed; the capture stays
            // in the inbox otherwise, and the half-made folder goes.
            if (FileStatus saved = storePtr->saveNew(*recording); !saved) {
                QDir(folder).removeRecursively();
                done(std::nullopt, ImportFailure{std::nullopt, saved.error()});
                return;
            }
            // The capture goes only once the description is seen on disk; if it isn't there, the
            // sketch is still reported and the capture kept.
            if (QFileInfo::exists(folder + QStringLiteral("/meta.json")))
                remove(capture);
            done(recording, std::nullopt);
        });
    }));
}

void remove(const QString& file)
{
    QFile::remove(file);
}

} // namespace sorv::CaptureInbox
