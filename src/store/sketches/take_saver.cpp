/*
 * Carries takes from memory to disk in the background and keeps account of what became of them.
 * save() enters a flight under a new generation and queues a request; startNext() lets one request
 * at a time into proceed(), which stores a pending description and hands the file writing to the
 * worker. finish() then runs on the main thread, settles the flight by its outcome and starts the
 * next request. The maps and the queue are touched on the main thread alone, so they need no lock:
 * the worker uses what its task captured and answers with queued calls.
 */
#include "store/sketches/take_saver.h"

#include "platform/files/atomic_file.h"
#include "platform/base/event_log.h"
#include "platform/threads/thread_handoff.h"
#include "store/sketches/sorv_store.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace sorv {
namespace {

std::string id8(const QUuid& id)
{
    return uuidText(id).left(8).toStdString();
}

QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

QVariantMap entryValue(const QUuid& id, const QString& label, const QString& reason)
{
    return {{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("label"), label}, {QStringLiteral("reason"), reason}};
}

} // namespace

// ---- the loss record ----

QString TakeSaver::lostTakePath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kLostTakeFileName);
}

FileResult<std::string> TakeSaver::Lost::encode() const
{
    Json o = Json::object();
    o["id"] = jsonUuid(id);
    o["label"] = jsonString(label);
    o["reason"] = jsonString(reason);
    o["at"] = jsonDate(at);
    return encodeJson(o);
}

FileResult<TakeSaver::Lost> TakeSaver::Lost::decode(std::string_view text)
{
    return decodeJsonFile<Lost>(text, kLostTakeFileName, [](const Json& json) {
        const Json& o = expectObject(json, kLostTakeFileName);
        Lost lost;
        lost.id = decodeField(o, "id", decodeUuid);
        lost.label = decodeField(o, "label", decodeQString);
        lost.reason = decodeField(o, "reason", decodeQString);
        lost.at = decodeField(o, "at", decodeDate);
        return lost;
    });
}

// ---- the saver ----

TakeSaver::TakeSaver(SorvStore& store, QObject* parent) : QObject(parent), store_(store)
{
    // One thread keeps the tasks in the order they were started, so a save's writing and the
    // release of the files it replaced never overlap the next save's writing.
    writer_.setMaxThreadCount(1);
}

TakeSaver::~TakeSaver()
{
    // The tasks use `this` to queue their results, so they must end first. This wait runs no event
    // loop: a finish step still queued is not run from here, which is why quitting goes through
    // waitForSaves().
    writer_.waitForDone();
}

void TakeSaver::markTake(const QUuid& id, const QString& label)
{
    const QString path = lostTakePath(store_.folder(id));
    const auto standing = readWholeFile(path, kMaxJsonFileBytes, RegularFile::Links::refuse);
    // A record that decodes stands, and the id stays out of marked_, so unmarkTake() will not
    // delete it. A file that can't be read or decoded doesn't count and is replaced by the new
    // mark.
    if (standing && Lost::decode(std::string_view(standing->constData(), std::size_t(standing->size()))))
        return;
    auto text = Lost{id, label, QStringLiteral("SORV CLOSED"), Date::now()}.encode();
    FileStatus written = text ? writeFileAtomically(path, std::string_view(*text)) : FileStatus(text.error());
    if (!written) {
        perfLog("take.mark.ERR", "id=" + id8(id) + " " + written.error().describe());
        return;
    }
    // Reached only once the mark is on disk: marked_ holds the ids whose record unmarkTake() may
    // remove.
    marked_.insert(id);
}

void TakeSaver::unmarkTake(const QUuid& id)
{
    if (marked_.remove(id))
        QFile::remove(lostTakePath(store_.folder(id)));
}

// Generations start at 1 and grow by one per save, so their order is the request order, and 0 can
// mean "no save" in whenSaved(). A retry comes through here too and gets a generation of its own.
void TakeSaver::save(std::shared_ptr<SorvTape> tape, const SorvRecording& snapshot, BeforeWrite beforeWrite)
{
    const std::int64_t g = ++generation_;
    const std::int64_t w = tape->writeEnd();
    Request request;
    request.generation = g;
    request.snapshot = snapshot;
    // The bytes expected for both files, the measure of progress: 8 per frame for the tape, 44
    // plus 4 per frame for the render. 48000 frames give 384000 + 44 + 192000 = 576044. The worker
    // reads the tape's end again when it writes, so the real count can be higher.
    request.total = static_cast<double>(std::max<std::int64_t>(1, 8 * w + 44 + 4 * w));
    request.ready = !beforeWrite;

    flights_[g] = Flight{snapshot.id,
                         snapshot.durationText(),
                         std::move(tape),
                         store_.tapePath(snapshot.id),
                         store_.wavPath(snapshot),
                         0.0,
                         false};
    flightsDidChange();
    // The request must be in the queue before `beforeWrite` is called, since the step may report
    // ready at once, and the callback finds its request there by generation.
    queue_.push_back(std::move(request));
    if (beforeWrite) {
        // The step starts now; the write waits for it and for every earlier save.
        beforeWrite([this, g] {
            for (Request& r : queue_)
                if (r.generation == g)
                    r.ready = true;
            startNext();
        });
    }
    startNext();
}

void TakeSaver::startNext()
{
    // Only the front is looked at: a request whose step hasn't run holds back those behind it,
    // ready or not, which keeps the saves in request order.
    if (busy_ || queue_.empty() || !queue_.front().ready)
        return;
    busy_ = true;
    Request request = std::move(queue_.front());
    queue_.erase(queue_.begin());
    proceed(std::move(request));
}

void TakeSaver::proceed(Request request)
{
    auto it = flights_.find(request.generation);
    // A save cancelled while it waited writes nothing, but still goes through finish(), which
    // clears its flight, lowers busy_ and settles its waiters.
    if (it == flights_.end() || it->second.dropped) {
        finish(request, Outcome::skipped, std::nullopt);
        return;
    }
    const Flight& flight = it->second;
    const std::int64_t g = request.generation;
    const double total = request.total;
    // The description naming the new take, still pending, is on disk before the tape: a crash
    // after the tape is written leaves a take the next load confirms by the tape's time, one
    // before it a take the next load reports lost, never a layer list a take behind the tape.
    std::optional<SorvRecording> stored;
    if (const SorvRecording* r = store_.find(flight.id))
        stored = *r;
    const SorvRecording described = mergeSnapshot(stored, request.snapshot);
    if (std::any_of(described.layerSnapshots.begin(), described.layerSnapshots.end(),
                    [](const WaveformLayer& l) { return l.pending == std::optional<bool>(true); })) {
        // A failure here is logged and the tape is written all the same: the audio matters more
        // than the description, which finish() stores again.
        if (FileStatus written = store_.writeDescription(described); !written)
            perfLog("take.save.pending.ERR", "id=" + id8(flight.id) + " " + written.error().describe());
    }
    writer_.start(handedOver([this, g, total, tape = flight.tape, tapePath = flight.tapePath, wavPath = flight.wavPath,
                              request = std::move(request)]() mutable {
        const QString folder = folderOf(tapePath);
        request.replaced = std::make_shared<Replaced>(Replaced{HeldFile(tapePath), HeldFile(wavPath)});
        std::optional<FileError> error;
        // mkpath() tells only success or failure, so errno is cleared first: a value left by an
        // earlier call would name the wrong cause. Still 0 after a failure, it becomes EIO.
        errno = 0;
        if (!QDir().mkpath(folder)) {
            error = FileError::fromErrno(errno ? errno : EIO, "create " + folder.toStdString());
        } else {
            sweepPartFiles(folder);
            std::int64_t bytes = 0;
            double last = 0.0;
            const auto limit = static_cast<std::int64_t>(total);
            const TapeWriter::Progress progress = [this, g, total, limit, &last](std::int64_t b) {
                const double f = static_cast<double>(b) / total;
                // At most one report per hundredth, so the main thread isn't flooded: with 576044
                // bytes, about every 5760. Reaching the expected total reports regardless of the
                // step. A tape that grew passes that total; the fraction is then capped at 1.0,
                // and setFraction() ignores the repeats.
                if (f - last >= 0.01 || b >= limit) {
                    last = f;
                    callQueued(this, [this, g, f] { setFraction(g, std::min(f, 1.0)); });
                }
            };
            const std::int64_t frames = tape->writeEnd();
            FileStatus status = TapeWriter(*tape).writeTapeAndRender(tapePath, wavPath, frames, bytes, progress);
            if (!status) {
                error = status.error();
            } else {
                // The description gives the length of the tape and render written, the frames
                // the take's fade-out added after the snapshot was taken included.
                request.snapshot.lengthSamples = frames;
            }
        }
        const Outcome outcome = error ? Outcome::failed : Outcome::written;
        callQueued(this, [this, request = std::move(request), outcome, error] { finish(request, outcome, error); });
    }));
}

void TakeSaver::setFraction(std::int64_t generation, double fraction)
{
    auto it = flights_.find(generation);
    // A report for a flight already finished is ignored.
    if (it == flights_.end() || it->second.fraction == fraction)
        return;
    it->second.fraction = fraction;
    flightsDidChange();
}

void TakeSaver::finish(const Request& request, Outcome outcome, const std::optional<FileError>& error)
{
    const std::int64_t g = request.generation;
    auto it = flights_.find(g);
    if (it != flights_.end()) {
        // A copy, as the erase destroys the entry. It also keeps the tape alive for keepUnsaved()
        // when the save failed.
        const Flight flight = it->second;
        flights_.erase(it);
        // Listeners of flightsChanged run here, before the outcome is recorded; saveFinished is
        // emitted once unsaved_ and lost_ are up to date.
        flightsDidChange();
        const QUuid id = flight.id;
        const QString folder = folderOf(flight.tapePath);
        // The save removes the take's mark, or puts its own record of the loss in its place.
        marked_.remove(id);
        if (flight.dropped) {
            // With the sketch gone from the store, its whole folder goes. With the sketch still
            // there, only the tape and render go, and not after a skipped save, which put nothing
            // in place.
            if (!store_.find(id))
                QDir(folder).removeRecursively();
            else if (outcome != Outcome::skipped) {
                // What the write put in place goes, also when it failed later: a tape cleared
                // while its save ran may have been put back before the render failed.
                QFile::remove(flight.tapePath);
                QFile::remove(flight.wavPath);
            }
            perfLog("take.save.dropped", "id=" + id8(id));
        } else if (outcome == Outcome::written) {
            forgetLost(id);
            QFile::remove(lostTakePath(folder));
            std::optional<SorvRecording> stored;
            if (const SorvRecording* r = store_.find(id))
                stored = *r;
            // The store is read again because the sketch may have changed while the worker wrote;
            // applySaved() keeps those changes and clears the pending flags this save covers.
            FileStatus saved = store_.save(applySaved(stored, request.snapshot));
            if (saved) {
                forgetUnsaved(id);
                perfLog("take.save.ok", "id=" + id8(id) + " " + flight.label.toStdString());
            } else {
                // The audio is on disk but its description isn't, so the take stays listed for a
                // retry, which writes both again.
                keepUnsaved(id, Unsaved{flight.tape, request.snapshot, flight.label, failureReason(saved.error())});
                perfLog("take.save.meta.ERR", "id=" + id8(id) + " " + saved.error().describe());
            }
            // A library found unwritable before is checked again now that a take was written to it.
            if (!saved || !store_.writable())
                (void)store_.recheckWritable(id);
        } else if (outcome == Outcome::failed && error) {
            const QString reason = failureReason(*error);
            keepUnsaved(id, Unsaved{flight.tape, request.snapshot, flight.label, reason});
            // This record is for the next launch and goes to disk only: in this session the take
            // is listed under unsaved_, and lost_ is filled by recordLost() alone.
            if (auto text = Lost{id, flight.label, reason, Date::now()}.encode())
                (void)writeFileAtomically(lostTakePath(folder), std::string_view(*text));
            perfLog("take.save.ERR", "id=" + id8(id) + " " + error->describe());
            // A library that can no longer be written (remounted read-only, its permission taken
            // away) says so, and refuses the next take, as it does when found so at launch.
            (void)store_.recheckWritable(id);
        }
        emit saveFinished(g, id);
    }
    if (request.replaced) {
        // Freeing a long take's old files takes tens of milliseconds: on the worker, after the
        // report, before the next save writes.
        writer_.start(handedOver([replaced = std::make_shared<Replaced>(std::move(*request.replaced))] {
            replaced->tape.release();
            replaced->render.release();
        }));
    }
    // Lowered before the waiters run, so one that calls save() can start it at once; the
    // startNext() below then finds busy_ set and returns.
    busy_ = false;
    settleWaiters(g);
    startNext();
}

bool TakeSaver::retry(const QUuid& id)
{
    auto it = unsaved_.find(id);
    if (it == unsaved_.end())
        return false;
    const SorvRecording* stored = store_.find(id);
    if (!stored) {
        forgetUnsaved(id);
        return false;
    }
    // A copy, since save() emits signals whose listeners may change unsaved_. The entry stays
    // listed during the retry and is removed when the save succeeds.
    const Unsaved entry = it.value();
    save(entry.tape, mergeSnapshot(*stored, entry.snapshot));
    return true;
}

// Flights are flagged, not erased: the worker may be writing one, and finish() needs the entry to
// remove what was written. A failed take kept in memory is let go here, so it can no longer be
// retried.
void TakeSaver::cancel(const QUuid& id)
{
    bool changed = false;
    for (auto& [g, flight] : flights_) {
        if (flight.id == id && !flight.dropped) {
            flight.dropped = true;
            changed = true;
        }
    }
    if (changed)
        flightsDidChange();
    marked_.remove(id);
    forgetUnsaved(id);
    forgetLost(id);
}

std::optional<TakeSaver::Saving> TakeSaver::saving() const
{
    // The map runs from the oldest generation up, so the first flight not dropped is the one
    // writing or next. When the one writing is cancelled, the next one shows, at fraction 0.
    for (const auto& [g, flight] : flights_)
        if (!flight.dropped)
            return Saving{flight.id, flight.label, flight.fraction};
    return std::nullopt;
}

QVariant TakeSaver::savingValue() const
{
    // Reads shown_, not saving(), so the value views get is the one last announced.
    if (!shown_)
        return {};
    return QVariantMap{{QStringLiteral("id"), uuidText(shown_->id)}, {QStringLiteral("label"), shown_->label}};
}

QVariantList TakeSaver::unsavedValues() const
{
    QVariantList values;
    for (auto it = unsaved_.cbegin(); it != unsaved_.cend(); ++it)
        values.append(entryValue(it.key(), it->label, it->reason));
    return values;
}

QVariantList TakeSaver::lostValues() const
{
    QVariantList values;
    for (auto it = lost_.cbegin(); it != lost_.cend(); ++it)
        values.append(entryValue(it.key(), it->label, it->reason));
    return values;
}

void TakeSaver::flightsDidChange()
{
    emit flightsChanged();
    const std::optional<Saving> now = saving();
    const bool savingMoved =
        now.has_value() != shown_.has_value() || (now && (now->id != shown_->id || now->label != shown_->label));
    // Compared before shown_ is replaced, because progress() reads it. The signals come after, so
    // their handlers read the new values.
    const bool progressMoved = (now ? now->fraction : 0.0) != progress();
    shown_ = now;
    if (savingMoved)
        emit savingChanged();
    if (progressMoved)
        emit progressChanged();
}

std::optional<std::pair<std::int64_t, TakeSaver::Flight>> TakeSaver::flight(const QUuid& id) const
{
    for (auto it = flights_.rbegin(); it != flights_.rend(); ++it)
        if (it->second.id == id && !it->second.dropped)
            return std::make_pair(it->first, it->second);
    return std::nullopt;
}

std::shared_ptr<SorvTape> TakeSaver::unsavedTape(const QUuid& id) const
{
    // A save in flight comes before a failed one: during a retry, or after a newer take, its tape
    // is the latest.
    if (auto f = flight(id))
        return f->second.tape;
    auto it = unsaved_.find(id);
    return it == unsaved_.end() ? nullptr : it->tape;
}

void TakeSaver::recordLost(const Lost& lost, const QString& folder, bool write)
{
    auto it = lost_.find(lost.id);
    if (it == lost_.end() || !(it.value() == lost)) {
        lost_[lost.id] = lost;
        emit lostChanged();
    }
    // Written even when the record in memory is unchanged; `write` alone decides it.
    if (write) {
        if (auto text = lost.encode())
            (void)writeFileAtomically(lostTakePath(folder), std::string_view(*text));
    }
}

void TakeSaver::dismissLost(const QUuid& id, const QString& folder)
{
    forgetLost(id);
    QFile::remove(lostTakePath(folder));
}

QString TakeSaver::failureReason(const FileError& error)
{
    return QString::fromLatin1(saveFailureText(error));
}

void TakeSaver::keepUnsaved(const QUuid& id, Unsaved entry)
{
    auto it = unsaved_.find(id);
    // The same tape failing again for the same reason, with nothing else changed, causes no
    // signal.
    if (it != unsaved_.end() && it.value() == entry)
        return;
    unsaved_[id] = std::move(entry);
    emit unsavedChanged();
}

void TakeSaver::forgetUnsaved(const QUuid& id)
{
    if (unsaved_.remove(id) > 0)
        emit unsavedChanged();
}

void TakeSaver::forgetLost(const QUuid& id)
{
    if (lost_.remove(id) > 0)
        emit lostChanged();
}

void TakeSaver::whenSaved(const QUuid& id, std::function<void()> done)
{
    std::int64_t newest = 0;
    // Ascending order leaves the newest match. Dropped flights count too, so a caller can wait
    // until a cancelled write has ended and its files are removed.
    for (const auto& [g, flight] : flights_)
        if (flight.id == id)
            newest = g;
    if (newest == 0) {
        done();
        return;
    }
    waiters_.emplace_back(newest, std::move(done));
}

void TakeSaver::settleWaiters(std::int64_t finished)
{
    std::vector<std::function<void()>> ready;
    // Saves finish in ascending order, so a waiter for generation 5 is due once 5 has finished.
    // The callbacks are moved out before any runs, because one may call whenSaved() and so change
    // waiters_.
    std::erase_if(waiters_, [&](auto& waiter) {
        if (waiter.first > finished)
            return false;
        ready.push_back(std::move(waiter.second));
        return true;
    });
    for (auto& done : ready)
        done();
}

bool TakeSaver::waitForSaves(int timeoutMs)
{
    if (flights_.empty())
        return true;
    // Sleeps in the event loop (no polling) until the last finish step or the deadline.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // flightsChanged comes from inside the finish step, but quit() lets the current event end
    // first, so that step has stored its result by the time exec() returns.
    const auto connection = QObject::connect(this, &TakeSaver::flightsChanged, &loop, [this, &loop] {
        if (flights_.empty())
            loop.quit();
    });
    deadline.start(timeoutMs);
    loop.exec();
    QObject::disconnect(connection);
    return flights_.empty();
}

SorvRecording TakeSaver::mergeSnapshot(const std::optional<SorvRecording>& stored, const SorvRecording& snapshot)
{
    if (!stored)
        return snapshot;
    SorvRecording result = *stored;
    // The stored description wins, so edits made since the snapshot survive. Stored 2 layers,
    // snapshot 3: the snapshot's layers are taken. Both 3: the stored layers stay, but length,
    // rate and channels follow the snapshot. Stored 4, snapshot 3: a newer take is already
    // described, and nothing is taken from the snapshot.
    if (snapshot.layerSnapshots.size() >= stored->layerSnapshots.size()) {
        if (snapshot.layerSnapshots.size() > stored->layerSnapshots.size())
            result.layerSnapshots = snapshot.layerSnapshots;
        result.lengthSamples = snapshot.lengthSamples;
        result.sampleRate = snapshot.sampleRate;
        result.channels = snapshot.channels;
    }
    return result;
}

SorvRecording TakeSaver::applySaved(const std::optional<SorvRecording>& stored, const SorvRecording& snapshot)
{
    SorvRecording result = mergeSnapshot(stored, snapshot);
    // Only layers the snapshot knew are on the tape just written. With 4 stored and 3 in the
    // snapshot, the first 3 lose their pending flag and the fourth keeps its own until its save.
    const std::size_t covered = std::min(result.layerSnapshots.size(), snapshot.layerSnapshots.size());
    for (std::size_t i = 0; i < covered; ++i)
        result.layerSnapshots[i].pending.reset();
    return result;
}

} // namespace sorv
