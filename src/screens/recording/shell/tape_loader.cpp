#include "screens/recording/shell/tape_loader.h"

#include "audio/sorv_audio_engine.h"
#include "platform/threads/thread_handoff.h"
#include "session/recording_session.h"
#include "session/tape_arrival.h"
#include "store/model/overview_envelope.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_reader.h"
#include "store/model/tape_writer.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include <sys/resource.h>

namespace sorv {

namespace {

// A "tape.f32" holds two floats a frame; the legacy one-channel form holds one. The file's size
// against the stored length tells them apart even when the stored channel count is stale (a
// rewrite whose metadata save failed); a size that matches neither leaves the stored count.
bool readsAsLegacyMono(qint64 bytes, const SorvRecording& sketch)
{
    const std::int64_t frames = sketch.lengthSamples;
    if (frames > 0 && bytes == frames * 8)
        return false;
    if (frames > 0 && bytes == frames * 4)
        return true;
    return sketch.channels < 2;
}

// The strokes of the overview layer a sketch without layers gets: 18 a second, at least 8.
std::int64_t overviewStrokeCount(std::int64_t frames, double sampleRate)
{
    return std::max<std::int64_t>(std::llround(double(frames) / std::max(sampleRate, 1.0) * 18.0), 8);
}

// The time a tape's read spends in each of its parts, and the page faults its thread took, for
// the log (the worker's only: made and read on the thread that reads).
struct ReadPhases {
    using Clock = std::chrono::steady_clock;
    Clock::duration making{};
    Clock::duration reading{};
    Clock::duration peaks{};
    const long faultsBefore = threadFaults();

    static long threadFaults()
    {
        rusage usage{};
        return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_minflt + usage.ru_majflt : 0;
    }

    template <typename Work>
    auto time(Clock::duration& part, Work&& work)
    {
        const auto start = Clock::now();
        const auto added = qScopeGuard([&] { part += Clock::now() - start; });
        return work();
    }

    QString describe() const
    {
        const auto seconds = [](Clock::duration d) {
            return QString::number(std::chrono::duration<double>(d).count(), 'f', 3);
        };
        return QStringLiteral("making=%1 reading=%2 peaks=%3 faults=%4")
            .arg(seconds(making), seconds(reading), seconds(peaks))
            .arg(threadFaults() - faultsBefore);
    }
};

} // namespace

// One read of the tape's file, shared by the loader and its worker.
struct TapeLoader::Reading {
    // Set on the main thread: the worker stops at its next piece.
    std::atomic<bool> stop{false};
    // The arrival's generation when the read began (main thread only).
    std::uint64_t generation = 0;
    std::chrono::nanoseconds start{};
    // Written by the worker before it ends, read on the main thread after: the filled tape, or
    // why there is none, the frames it set out to read, and the tape's loudest sample, taken from
    // each piece as it lands (while it is still in the cache: a second pass over a long tape
    // afterwards finds every page cold).
    std::shared_ptr<SorvTape> tape;
    FileStatus status;
    std::int64_t wanted = 0;
    float peak = 0.0f;
    // For a sketch without layers: its overview layer's strokes, built from the same pieces, when
    // the whole tape came in.
    std::optional<std::vector<WaveformStroke>> overview;
};

TapeLoader::TapeLoader(RecordingSession& session, SorvStore& store, SorvAudioEngine& engine, Services services,
                       QObject* parent)
    : QObject(parent), session_(session), store_(store), engine_(engine), services_(std::move(services))
{}

TapeLoader::~TapeLoader()
{
    if (reading_)
        reading_->stop = true;
}

void TapeLoader::load(std::function<void()> done)
{
    const QString path = store_.tapePath(session_.sketch().id);
    std::shared_ptr<SorvTape> pending = store_.takeSaver().unsavedTape(session_.sketch().id);
    const QFileInfo file(path);
    if (!pending && !file.exists()) {
        services_.log("loadTape.noFile", {});
        done();
        return;
    }
    const qint64 bytes = file.exists() ? file.size() : 0;
    const bool legacyMono = readsAsLegacyMono(bytes, session_.sketch());
    services_.log("loadTape.start",
                  QStringLiteral("bytes=%1 legacyMono=%2").arg(bytes).arg(legacyMono ? "true" : "false"));
    if (pending) {
        tapeRead(std::move(pending), std::nullopt, std::nullopt, legacyMono, std::move(done));
        return;
    }
    // The store's load made the length follow the audio the file holds, so a file longer than
    // that (a sparse tail that holds nothing) is read only as far as the length.
    const std::int64_t fileFrames = bytes / (legacyMono ? 4 : 8);
    const std::int64_t length = session_.sketch().lengthSamples;
    const std::int64_t frames = length >= 1 ? std::min(fileFrames, length) : fileFrames;
    if (frames < fileFrames)
        services_.log("loadTape.beyondLength",
                      QStringLiteral("the file has %1 frames, the sketch %2: reads %2").arg(fileFrames).arg(frames));
    session_.arrival().begin(frames);
    readFile(path, legacyMono, frames, std::move(done));
}

void TapeLoader::readFile(const QString& path, bool legacyMono, std::int64_t frames, std::function<void()> done)
{
    auto reading = std::make_shared<Reading>();
    reading->generation = session_.arrival().generation();
    reading->start = services_.now();
    if (reading_)
        reading_->stop = true;
    reading_ = reading;
    const double rate = session_.sketch().sampleRate;
    const bool withOverview = session_.workingCopy().layerSnapshots.empty();
    QPointer<TapeLoader> self(this);
    session_.services().offload(
        [self, reading, path, rate, legacyMono, frames, withOverview, readPiece = session_.services().readTapePiece,
         log = services_.workerLog] {
            // The read's own span, stamped here: the main thread hears of its end only once it is
            // free to, and the time until then is the window's, not the read's.
            if (log)
                log("loadTape.readBegins", {});
            // And its parts apart, summed over the pieces: making the pages, reading the file into
            // them, and taking the peak and the overview from what landed.
            ReadPhases phases;
            const auto ended = qScopeGuard([&] {
                if (log)
                    log("loadTape.readEnds", QStringLiteral("frames=%1 %2")
                                                 .arg(reading->tape ? reading->tape->writeEnd() : 0)
                                                 .arg(phases.describe()));
            });
            auto reader = TapeReader::open(path, legacyMono);
            if (!reader) {
                reading->status = reader.error();
                return;
            }
            reading->wanted = std::min(reader->frames(), frames);
            // Room for those frames plus two minutes for the next takes (at a rate that can be
            // right); the pages are the kernel's zero pages until a piece lands in them.
            auto made = SorvTape::make(reading->wanted, rate, SorvRecording::plausibleSampleRate(rate) ? 120.0 : 0.0);
            if (!made) {
                reading->status = made.error();
                return;
            }
            std::shared_ptr<SorvTape> tape = std::move(*made);
            std::optional<OverviewEnvelope> overview;
            if (withOverview)
                overview.emplace(reading->wanted, overviewStrokeCount(reading->wanted, tape->sampleRate()));
            while (!reader->done() && tape->writeEnd() < reading->wanted) {
                if (reading->stop)
                    return;
                const std::int64_t at = tape->writeEnd();
                const std::int64_t room =
                    std::min({TapeReader::kPieceFrames, tape->capacity() - at, reading->wanted - at});
                // The piece's pages are made (huge where the kernel can) in one call before the
                // read fills them, not faulted in a page at a time by the copy.
                phases.time(phases.making, [&] { tape->mapAhead(at, room); });
                auto got = phases.time(phases.reading, [&] {
                    return readPiece(*reader, tape->buffer() + at * SorvTape::channels, room);
                });
                if (!got) {
                    reading->status = got.error();
                    return;
                }
                if (*got <= 0)
                    break;
                tape->setWriteEnd(at + *got);
                phases.time(phases.peaks, [&] {
                    reading->peak = std::max(reading->peak, tape->peak(at, at + *got));
                    if (overview)
                        overview->add(tape->buffer() + at * SorvTape::channels, *got);
                });
                callQueued(QCoreApplication::instance(), [self, reading, frames = at + *got] {
                    if (self)
                        self->arrived(reading, frames);
                });
            }
            // Strokes begun for the frames wanted are cut for that length: a tape that came in
            // short gets its overview worked out afresh from what it holds.
            if (overview && overview->framesAdded() == reading->wanted)
                reading->overview = overview->strokes();
            reading->tape = std::move(tape);
        },
        [self, reading, legacyMono, done = std::move(done)]() mutable {
            if (!self || !self->services_.visiting())
                return;
            self->readEnded(reading, legacyMono, std::move(done));
        });
}

bool TapeLoader::current(const Reading& reading) const
{
    return reading.generation == session_.arrival().generation() && services_.visiting();
}

void TapeLoader::arrived(const std::shared_ptr<Reading>& reading, std::int64_t frames)
{
    if (!current(*reading)) {
        reading->stop = true;
        return;
    }
    if (session_.arrival().framesArrived() == 0)
        services_.log("loadTape.firstPiece", QStringLiteral("frames=%1").arg(frames));
    session_.arrival().advance(frames);
}

void TapeLoader::readEnded(const std::shared_ptr<Reading>& reading, bool legacyMono, std::function<void()> done)
{
    if (reading_ == reading)
        reading_.reset();
    if (reading->generation != session_.arrival().generation()) {
        // The sketch was cleared while its tape arrived.
        services_.log("loadTape.dropped", {});
        done();
        return;
    }
    if (!reading->tape) {
        const QString failure =
            reading->status ? QString() : QString::fromStdString(reading->status.error().describe());
        services_.log("loadTape.failed", failure);
        session_.arrival().fail(failure);
        done();
        return;
    }
    services_.logTimed("loadTape.fileIO", reading->start);
    if (const std::int64_t got = reading->tape->writeEnd(); got < reading->wanted)
        services_.log("loadTape.short", QStringLiteral("read %1 of %2 frames").arg(got).arg(reading->wanted));
    tapeRead(std::move(reading->tape), reading->peak, std::move(reading->overview), legacyMono, std::move(done));
}

void TapeLoader::tapeRead(std::shared_ptr<SorvTape> tape, std::optional<float> peakRead,
                          std::optional<std::vector<WaveformStroke>> overviewRead, bool legacyMono,
                          std::function<void()> done)
{
    services_.log("loadTape.loaded", QStringLiteral("writeEnd=%1").arg(tape->writeEnd()));
    const bool fromFile = peakRead.has_value();

    bool stereoOnDisk = !legacyMono || !fromFile;
    if (fromFile && !legacyMono && session_.sketch().channels < 2) {
        // A stereo file under a stale one-channel flag: the flag follows the file.
        session_.workingCopy().channels = 2;
        session_.saveSketch();
    }
    if (legacyMono && fromFile) {
        // The file becomes the two-channel form, then the sketch says so; a sketch whose rewrite
        // failed stays one-channel on disk and in its metadata, and is read that way next time.
        std::int64_t written = 0;
        const QString path = store_.tapePath(session_.sketch().id);
        if (TapeWriter(*tape).writeRawAtomically(path, tape->writeEnd(), written, {})) {
            SorvRecording& local = session_.workingCopy();
            (void)TapeWriter(*tape).writeWAV(store_.wavPath(local));
            local.channels = 2;
            session_.saveSketch();
            stereoOnDisk = true;
        }
    }
    installTape(tape, stereoOnDisk);
    addOverviewLayer(*tape, std::move(overviewRead));
    session_.spectra().analyzeMissing();

    const auto start = services_.now();
    engine_.transport().loadTape(tape, peakRead);
    services_.logTimed("loadTape.playerLoad", start);
    session_.arrival().finish();
    services_.log("loadTape.done", {});
    done();
}

void TapeLoader::installTape(std::shared_ptr<SorvTape> tape, bool stereoOnDisk)
{
    session_.setTape(tape);
    SorvRecording& local = session_.workingCopy();
    const std::int64_t end = tape->writeEnd();
    if (end >= 1 && local.lengthSamples != end) {
        local.lengthSamples = end;
        if (local.channels < 2 && stereoOnDisk)
            local.channels = 2;
        session_.saveSketch();
    }
}

void TapeLoader::addOverviewLayer(const SorvTape& tape, std::optional<std::vector<WaveformStroke>> strokesRead)
{
    SorvRecording& local = session_.workingCopy();
    const std::int64_t end = tape.writeEnd();
    if (!local.layerSnapshots.empty() || end <= 0)
        return;
    const double rate = tape.sampleRate();
    WaveformLayer layer;
    layer.startSample = 0;
    layer.lengthSamples = end;
    layer.sampleRate = rate;
    layer.strokes = strokesRead ? std::move(*strokesRead) : tape.overviewStrokes(overviewStrokeCount(end, rate));
    layer.createdAt = session_.services().now();
    local.layerSnapshots = {std::move(layer)};
    session_.saveSketch();
}

} // namespace sorv
