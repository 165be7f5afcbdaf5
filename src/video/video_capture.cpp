/*
 * Runs one screen recording at a time, from the recorder's start to a finished video in the kept
 * folder and, when asked, a copy in the Videos folder. A stop passes through recorder, crop, move
 * and optional save; each step does its file work on a single worker thread and hands its result
 * back as a queued call, which alone changes the observed fields. isProcessing_ stays up through
 * that whole chain, so no new start slips in between. If the sketch is forgotten meanwhile,
 * orphaned_ lets the chain run to its end, where dropIfOrphaned deletes the result. restoreKept
 * picks up at launch what an earlier run left in the folder.
 */
#include "video/video_capture.h"

#include "platform/scheduler/delay_scheduler.h"
#include "platform/base/event_log.h"
#include "platform/media/media_module.h"
#include "platform/base/folders.h"
#include "platform/threads/thread_handoff.h"
#include "video/kept_videos.h"
#include "video/video_remux.h"
#include "video/videos_folder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

namespace sorv {

using namespace std::chrono_literals;

QString CaptureError::description() const
{
    // No default case, so a compiler that warns about unhandled enum values points here when a
    // kind is added; the return below the switch only serves a value outside the enum.
    switch (kind) {
    case Kind::exportFailed:
        return QStringLiteral("Video export failed: ") + message;
    case Kind::notAvailable:
        return QStringLiteral("Screen recording isn't available on this device.");
    case Kind::alreadyRecording:
        return QStringLiteral("Already recording.");
    case Kind::stillCropping:
        return QStringLiteral("The last video is still finishing.");
    case Kind::recorder:
        return message;
    }
    return message;
}

QString videosFolderSaveName(VideosFolderSave outcome)
{
    switch (outcome) {
    case VideosFolderSave::saved:
        return QStringLiteral("saved");
    case VideosFolderSave::accessOff:
        return QStringLiteral("accessOff");
    case VideosFolderSave::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// The first value also decides how long showNotice keeps the notice up: 4.5 seconds when saved, 8
// seconds otherwise.
VideoCapture::Notice VideoCapture::noticeFor(VideosFolderSave outcome)
{
    switch (outcome) {
    case VideosFolderSave::saved:
        return {true, QStringLiteral("SAVED TO VIDEOS"), false};
    case VideosFolderSave::accessOff:
        return {false, QStringLiteral("CAN'T WRITE TO VIDEOS"), true};
    case VideosFolderSave::failed:
        break;
    }
    return {false, QStringLiteral("VIDEOS WOULDN'T TAKE IT"), false};
}

// Only two kinds get wording of their own here; a recorder's error passes through description() as
// the recorder's own text, and a failed export keeps its prefix.
QString VideoCapture::userMessage(const CaptureError& error)
{
    switch (error.kind) {
    case CaptureError::Kind::notAvailable:
        return QStringLiteral("screen recording isn't available right now. another recording may be running");
    case CaptureError::Kind::stillCropping:
        return QStringLiteral("the last video is still finishing. give it a moment");
    default:
        return error.description();
    }
}

VideoCapture::VideoCapture(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), worker_(std::make_unique<QThreadPool>())
{
    // One thread makes the jobs run in the order they were queued. The steps of a stop and the
    // rebuilds from restoreKept touch files in the same folder, and with a second thread they
    // could overlap.
    worker_->setMaxThreadCount(1);
    if (services_.keptFolder.isEmpty())
        services_.keptFolder = KeptVideos::defaultFolder();
    scheduler_ = services_.scheduler;
    if (!scheduler_) {
        ownScheduler_ = std::make_unique<TimerScheduler>();
        scheduler_ = ownScheduler_.get();
    }
}

VideoCapture::~VideoCapture()
{
    // Work still on the worker finishes; what it would hand back is dropped with this object.
    worker_->waitForDone();
    // The scheduled task holds a pointer to this object, and a scheduler passed in through the
    // services may outlive it, so the task must not stay queued.
    if (noticeTask_)
        scheduler_->cancel(*noticeTask_);
}

QString VideoCapture::keptFolder() const
{
    return services_.keptFolder;
}

QString VideoCapture::ownerText() const
{
    return owner_ ? owner_->toString(QUuid::WithoutBraces) : QString();
}

QString VideoCapture::keptOwnerText() const
{
    return kept_ ? kept_->owner.toString(QUuid::WithoutBraces) : QString();
}

// ---- Observed fields ----

namespace {
// Stores and signals only on a real change, so setting the same value twice emits once. The field
// is written before the signal, so a directly connected handler already reads the new value. That
// handler runs inside the setter, which makes the order of setter calls in the methods below
// visible outside.
template <typename T, typename Signal>
void assign(VideoCapture* self, T& field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    emit(self->*signal)();
}
} // namespace

void VideoCapture::setOwner(std::optional<QUuid> v)
{
    assign(this, owner_, std::move(v), &VideoCapture::ownerChanged);
}
void VideoCapture::setIsRecording(bool v)
{
    assign(this, isRecording_, v, &VideoCapture::isRecordingChanged);
}
void VideoCapture::setIsProcessing(bool v)
{
    assign(this, isProcessing_, v, &VideoCapture::isProcessingChanged);
}
void VideoCapture::setSavingToVideosFolder(bool v)
{
    assign(this, savingToVideosFolder_, v, &VideoCapture::savingToVideosFolderChanged);
}
void VideoCapture::setExportedPath(std::optional<QString> v, std::optional<QString> copy)
{
    // The copy is set before the path, because handlers of exportedPathChanged may ask
    // fileToShare, which needs the two to match. Clearing the path drops the copy with it,
    // whatever was passed. The same path with another copy updates the copy without a signal.
    exportedCopy_ = v ? std::move(copy) : std::nullopt;
    assign(this, exportedPath_, std::move(v), &VideoCapture::exportedPathChanged);
}
void VideoCapture::setLastError(std::optional<QString> v)
{
    assign(this, lastError_, std::move(v), &VideoCapture::lastErrorChanged);
}
void VideoCapture::setKept(std::optional<Kept> v)
{
    assign(this, kept_, std::move(v), &VideoCapture::keptChanged);
}
void VideoCapture::setProgress(std::optional<double> v)
{
    assign(this, progress_, std::move(v), &VideoCapture::progressChanged);
}
void VideoCapture::setNotice(std::optional<Notice> v)
{
    assign(this, notice_, std::move(v), &VideoCapture::noticeChanged);
}
void VideoCapture::setNoticeCovered(bool v)
{
    assign(this, noticeCovered_, v, &VideoCapture::noticeCoveredChanged);
}
void VideoCapture::setIncludeMicrophone(bool v)
{
    assign(this, includeMicrophone_, v, &VideoCapture::includeMicrophoneChanged);
}

// Runs `work` on the worker and then `then` on this object's thread; either may be empty. `work`
// may use `this` because the destructor waits for the worker, but it should only read what the
// main thread leaves alone and put its result in a shared object that `then` picks up. Observed
// fields belong in `then`.
void VideoCapture::offMain(std::function<void()> work, std::function<void()> then)
{
    worker_->start(handedOver([this, work = std::move(work), then = std::move(then)]() mutable {
        if (work)
            work();
        if (then)
            callQueued(this, std::move(then));
    }));
}

// ---- Start ----

void VideoCapture::start(const QUuid& sketch, StartDone done)
{
    const auto refuse = [&](CaptureError::Kind kind) {
        if (done)
            done(CaptureError{kind, {}});
    };
    if (!services_.recorder || !services_.recorder->isAvailable())
        return refuse(CaptureError::Kind::notAvailable);
    // A start that hasn't been answered yet counts as recording: two starts never overlap.
    if (isRecording_ || starting_)
        return refuse(CaptureError::Kind::alreadyRecording);
    if (isProcessing_)
        return refuse(CaptureError::Kind::stillCropping);

    setExportedPath(std::nullopt);
    // Set before the recorder is called, so an answer that comes back at once finds the flag up
    // and clears it. startingFor_ lets forget() recognise a sketch that isn't the owner yet.
    starting_ = true;
    startingFor_ = sketch;
    forgottenWhileStarting_ = false;
    const QString capture = KeptVideos::capturePath(services_.keptFolder, sketch);
    services_.recorder->start(capture, includeMicrophone_, [this, sketch, capture, done](std::optional<QString> error) {
        starting_ = false;
        startingFor_.reset();
        // Taken out and cleared before anything runs: a moved-from std::function has no guaranteed
        // state, and stop() tests this field to tell whether a stop is already waiting.
        std::function<void()> pendingStop = std::move(stopWhenStarted_);
        stopWhenStarted_ = nullptr;
        if (error) {
            if (done)
                done(CaptureError{CaptureError::Kind::recorder, *error});
            // With neither starting_ nor isRecording_ set, the waiting stop falls through to its
            // early return and only calls its `done`, so its caller still gets an answer.
            if (pendingStop)
                pendingStop();
            return;
        }
        // A new capture replaces any kept video, whichever sketch it belongs to.
        KeptVideos::clear(services_.keptFolder, QStringList(handedOut_) << capture);
        // Rebuilds still on the worker find their sketch missing from this set when they report
        // back, and delete their file instead of offering it.
        restoring_.clear();
        setOwner(sketch);
        // A forget() that came before the recorder's answer had no owner to mark. Its flag becomes
        // orphaned_ here, so the recording is dropped once it has been stopped and processed.
        orphaned_ = forgottenWhileStarting_;
        forgottenWhileStarting_ = false;
        setLastError(std::nullopt);
        setKept(std::nullopt);
        setIsRecording(true);
        if (done)
            done(std::nullopt);
        if (pendingStop)
            pendingStop();
    });
}

// ---- Stop ----

void VideoCapture::stop(bool saveToVideosFolder, const QRectF& crop, double screenWidth, double screenHeight,
                        std::function<void()> done)
{
    if (starting_ && !isRecording_) {
        // Left before the recorder answered: the capture is stopped as soon as it runs, so none
        // is left recording with no screen to stop it. One such stop is enough.
        if (stopWhenStarted_) {
            if (done)
                done();
            return;
        }
        // The arguments are captured by value, since `crop` is a reference that is gone by the
        // time the recorder answers.
        stopWhenStarted_ = [this, saveToVideosFolder, crop, screenWidth, screenHeight, done] {
            stop(saveToVideosFolder, crop, screenWidth, screenHeight, done);
        };
        return;
    }
    if (!isRecording_ || !owner_) {
        if (done)
            done();
        return;
    }
    // Processing is raised before recording drops, so the state never reads idle mid-stop.
    setIsProcessing(true);
    setIsRecording(false);
    setProgress(std::nullopt);
    const QString raw = KeptVideos::path(services_.keptFolder, *owner_, KeptKind::raw);
    const VideoCropRequest request{crop, screenWidth, screenHeight};
    // From here a second stop() finds isRecording_ down and only calls its own `done`; it doesn't
    // wait for the video to be finished.
    services_.recorder->stop(raw, [this, raw, saveToVideosFolder, request, done](std::optional<QString> error) {
        afterRecorderStopped(std::move(error), raw, saveToVideosFolder, request, done);
    });
}

void VideoCapture::afterRecorderStopped(std::optional<QString> error, QString rawPath, bool saveToVideosFolder,
                                        VideoCropRequest request, std::function<void()> done)
{
    if (error) {
        offMain([rawPath] { KeptVideos::remove(rawPath); },
                [this, error, done] {
                    setLastError(error);
                    setIsProcessing(false);
                    dropIfOrphaned();
                    if (done)
                        done();
                });
        return;
    }
    // Progress goes from null to 0 only now: while the recorder is closing its file there is no
    // fraction to show. The value also switches on the reports below.
    setProgress(0.0);
    auto outcome = std::make_shared<VideoCropOutcome>();
    const QString folder = KeptVideos::prepare(services_.keptFolder);
    offMain(
        [this, outcome, rawPath, request, folder] {
            if (!services_.crop) {
                outcome->error = CaptureError::exportFailed(QStringLiteral("no video cropper"));
                return;
            }
            // Called on the worker, so each fraction is queued to the main thread. One that lands
            // after processing ended or progress was cleared is ignored; otherwise it would bring
            // the progress back.
            const auto report = [this](double fraction) {
                callQueued(this, [this, fraction] {
                    if (isProcessing_ && progress_)
                        setProgress(fraction);
                });
            };
            *outcome = services_.crop(rawPath, request, folder, report);
            // A crop that returns neither a path nor an error is turned into an error here, so
            // afterCrop has a message to show.
            if (!outcome->path && !outcome->error)
                outcome->error = CaptureError::exportFailed(QStringLiteral("no output"));
        },
        [this, outcome, rawPath, saveToVideosFolder, done] { afterCrop(std::move(*outcome), rawPath, saveToVideosFolder, done); });
}

void VideoCapture::afterCrop(VideoCropOutcome outcome, QString rawPath, bool saveToVideosFolder, std::function<void()> done)
{
    const QUuid owner = owner_.value_or(QUuid());
    if (outcome.error || !outcome.path) {
        setLastError(outcome.error ? outcome.error->description() : QString());
        // The uncropped recording is kept, marked as not cropped, so a failed crop doesn't lose
        // the video. Kept video and error are both set before processing drops, so whoever waits
        // for that change finds them in place; dropIfOrphaned comes last because it deletes what
        // was just kept.
        setKept(Kept{owner, rawPath, false});
        setIsProcessing(false);
        dropIfOrphaned();
        if (done)
            done();
        return;
    }
    auto finalPath = std::make_shared<QString>(*outcome.path);
    const QString target = KeptVideos::path(services_.keptFolder, owner, KeptKind::cropped);
    offMain(
        [finalPath, target, rawPath] {
            // A failed move leaves the result where the crop wrote it.
            if (KeptVideos::moveReplacing(*finalPath, target))
                *finalPath = target;
            // The raw file goes only after the move was tried. A crash before this point still
            // leaves a raw video that restoreKept can offer at the next launch.
            KeptVideos::remove(rawPath);
        },
        [this, owner, finalPath, saveToVideosFolder, done] {
            // Kept before any save to the Videos folder is tried: if that save fails, the video is
            // still there to share or discard. Only a successful save clears it again.
            setKept(Kept{owner, *finalPath, true});
            setProgress(std::nullopt);
            if (saveToVideosFolder)
                saveFinalToVideosFolder(*finalPath, done);
            else
                finishStop(*finalPath, done);
        });
}

QString VideoCapture::sketchTitle(const QUuid& id) const
{
    return services_.sketchTitle ? services_.sketchTitle(id) : QString();
}

void VideoCapture::saveFinalToVideosFolder(QString finalPath, std::function<void()> done)
{
    setSavingToVideosFolder(true);
    const QUuid owner = owner_.value_or(QUuid());
    const QString title = sketchTitle(owner);
    auto outcome = std::make_shared<VideosFolderCopy>();
    offMain(
        [this, outcome, finalPath, title] {
            if (services_.saveToVideosFolder)
                *outcome = services_.saveToVideosFolder(finalPath, title);
            perfLog("video.photos", videosFolderSaveName(outcome->outcome).toStdString());
        },
        [this, outcome, owner, finalPath, done] {
            setSavingToVideosFolder(false);
            showNotice(noticeFor(outcome->outcome));
            if (outcome->outcome != VideosFolderSave::saved) {
                finishStop(finalPath, done);
                return;
            }
            // The copy is in the Videos folder now, so the app's own file is renamed to the
            // "saved" kind, which restoreKept deletes at the next launch instead of offering it.
            // Until then it stays on disk as the exported path.
            auto moved = std::make_shared<QString>(finalPath);
            const QString target = KeptVideos::path(services_.keptFolder, owner, KeptKind::saved);
            offMain(
                [moved, target] {
                    if (KeptVideos::moveReplacing(*moved, target))
                        *moved = target;
                },
                [this, moved, outcome, done] {
                    setKept(std::nullopt);
                    finishStop(*moved, done, outcome->path.isEmpty() ? std::nullopt : std::optional(outcome->path));
                });
        });
}

// Common end of a stop whose crop worked. The path is set before processing drops, so a handler of
// that change can read it, and `done` runs last, when an orphaned result has already been cleared
// away.
void VideoCapture::finishStop(const QString& finalPath, std::function<void()> done, std::optional<QString> copy)
{
    setExportedPath(finalPath, std::move(copy));
    setIsProcessing(false);
    dropIfOrphaned();
    if (done)
        done();
}

// ---- The rest ----

QString VideoCapture::fileToShare(const QString& path)
{
    // The copy in the Videos folder is preferred, but the user can move or delete it at any time,
    // hence the check on disk for each request.
    if (exportedCopy_ && exportedPath_ == path && QFileInfo::exists(*exportedCopy_))
        return *exportedCopy_;
    // Compares the file's parent with the kept folder: for a kept folder /k, /k/a.mp4 gets a link,
    // while /other/a.mp4 is returned as it is. The comparison is on absolute paths as text;
    // symbolic links are not resolved.
    if (QFileInfo(path).absolutePath() != QFileInfo(KeptVideos::prepare(services_.keptFolder)).absoluteFilePath())
        return path;
    // Handed out under the name its copy in the Videos folder would have.
    const QUuid owner = kept_ && kept_->path == path ? kept_->owner : owner_.value_or(QUuid());
    const std::optional<QString> link =
        KeptVideos::linkForSharing(path, VideosFolder::videoFileName(sketchTitle(owner)));
    if (!link)
        return path;
    sharing_.insert(*link);
    return *link;
}

void VideoCapture::shareSheetClosed(const QString& shown, bool handedOut)
{
    // Only links made by fileToShare are in the set, so closing a sheet that showed another file,
    // or reporting the same link twice, does nothing.
    if (!sharing_.remove(shown))
        return;
    // A receiver may still be reading what was handed out, so its folder stays: it is listed in
    // handedOut_ for the clearing in start() and removed by restoreKept in a later run. A link
    // nobody took goes at once.
    if (handedOut)
        handedOut_.append(KeptVideos::sharedFolder(shown));
    else
        KeptVideos::removeLink(shown);
}

void VideoCapture::shareFinished(const QString& path, bool completed)
{
    // A kept video has no copy in the Videos folder, so it is deleted only when the share
    // completed; a cancelled share leaves it for another try. An exported file that is no longer
    // kept is removed below either way.
    if (kept_ && kept_->path == path) {
        if (completed)
            discard();
        return;
    }
    if (exportedPath_ && *exportedPath_ == path) {
        KeptVideos::remove(path);
        setExportedPath(std::nullopt);
    }
}

void VideoCapture::discard()
{
    if (kept_)
        KeptVideos::remove(kept_->path);
    setKept(std::nullopt);
    setLastError(std::nullopt);
}

// Handles each stage a sketch's video can be in: a rebuild on the worker loses its claim, a kept
// video is deleted, and a start awaiting its answer is flagged. A recording or crop under way is
// not interrupted but marked orphaned, and its files go when it ends. When idle, only the error
// and owner are cleared.
void VideoCapture::forget(const QUuid& sketch)
{
    restoring_.remove(sketch);
    if (kept_ && kept_->owner == sketch)
        discard();
    if (starting_ && startingFor_ == sketch)
        forgottenWhileStarting_ = true;
    if (owner_ == sketch) {
        if (isRecording_ || isProcessing_) {
            orphaned_ = true;
        } else {
            setLastError(std::nullopt);
            setOwner(std::nullopt);
        }
    }
}

void VideoCapture::dropIfOrphaned()
{
    if (!orphaned_)
        return;
    // Lowered first, so the flag covers this one recording and cannot delete the result of the
    // next.
    orphaned_ = false;
    if (kept_)
        KeptVideos::remove(kept_->path);
    if (exportedPath_)
        KeptVideos::remove(*exportedPath_);
    setKept(std::nullopt);
    setExportedPath(std::nullopt);
    setLastError(std::nullopt);
    setOwner(std::nullopt);
}

void VideoCapture::showNotice(const Notice& notice)
{
    // Without this the older notice's timer would clear the new one early: a notice shown 3
    // seconds after a "saved" one would vanish after 1.5 seconds.
    if (noticeTask_)
        scheduler_->cancel(*noticeTask_);
    setNotice(notice);
    noticeTask_ = scheduler_->schedule(notice.saved ? 4500ms : 8000ms, [this] {
        noticeTask_.reset();
        setNotice(std::nullopt);
    });
}

void VideoCapture::dismissNotice()
{
    if (noticeTask_)
        scheduler_->cancel(*noticeTask_);
    noticeTask_.reset();
    setNotice(std::nullopt);
}

void VideoCapture::restoreKept(const QSet<QUuid>& sketches)
{
    // Restoring would otherwise replace the current video's state, or delete the files of a
    // recording in progress.
    if (kept_ || isRecording_ || isProcessing_ || starting_)
        return;
    const QString folder = services_.keptFolder;
    // Everything below deletes by name, so it must not run in a folder that isn't the app's own.
    if (!Folders::isOwnedFolder(folder))
        return;
    QDir dir(folder);
    // Hidden entries too: a capture cut short by a crash is ".<UUID>.capture.mp4". A link is never
    // one of ours: it is neither read nor kept.
    // What the last run handed out is no longer anyone's.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort))
        if (KeptVideos::isSharedFolderName(name))
            QDir(dir.filePath(name)).removeRecursively();
    // The names are listed once, before any rebuild starts, so a raw file the worker writes during
    // the loop isn't visited as well.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : names) {
        // What a crash left of our own temporaries (a crop's output, a rebuild's part file) has
        // no owner and no use: the folder is private, so nothing else cleans it.
        if (name.startsWith(QLatin1String("sorv-video-")) || name.endsWith(QLatin1String(".part"))) {
            KeptVideos::remove(dir.filePath(name));
            continue;
        }
        const std::optional<KeptVideos::Entry> entry = KeptVideos::parse(name);
        if (!entry)
            continue;
        const QString path = dir.filePath(name);
        QString kind = entry->kind;
        // "saved": a video whose copy went to the Videos folder, kept only for that run.
        if (kind == QLatin1String("saved")) {
            KeptVideos::remove(path);
            continue;
        }
        const bool known = sketches.contains(entry->owner);
        QString file = path;
        if (kind == QLatin1String("capture")) {
            // Rebuilt into a playable raw video of its sketch, or removed: never left half-written.
            const QString raw = dir.filePath(KeptVideos::fileName(entry->owner, KeptKind::raw));
            // An existing raw video of the sketch wins over its capture, which is then deleted; a
            // rebuild would write to that same path.
            if (known && !QFileInfo::exists(raw))
                rebuildKept(entry->owner, path, raw);
            else
                KeptVideos::remove(path);
            continue;
        } else if (kind != QLatin1String("raw") && kind != QLatin1String("cropped")) {
            continue;
        }
        if (!known) {
            KeptVideos::remove(file);
            continue;
        }
        // There is one slot for a kept video, so the first usable file found takes it, and the
        // listing is unsorted. The others stay on disk for a later launch.
        if (kept_)
            continue;
        const bool cropped = kind == QLatin1String("cropped");
        setKept(Kept{entry->owner, file, cropped});
        setLastError(cropped ? std::nullopt
                             : std::optional<QString>(QStringLiteral("the last video's crop didn't finish")));
    }
}

void VideoCapture::rebuildKept(const QUuid& owner, const QString& capture, const QString& raw)
{
    // On the worker: the copy takes a while for a long capture, and launching shouldn't wait.
    restoring_.insert(owner);
    auto rebuilt = std::make_shared<bool>(false);
    offMain(
        [rebuilt, capture, raw] {
            // A null entry counts as a failed rebuild. The capture is removed in either case, so
            // the same broken file isn't tried again at each launch.
            auto* rebuild = MediaModule::process().entry<RebuildCaptureEntry>(kRebuildCaptureEntry);
            *rebuilt = rebuild && rebuild(capture, raw);
            KeptVideos::remove(capture);
        },
        [this, rebuilt, owner, raw] {
            // A capture started since (the folder was cleared) or a forgotten sketch: not wanted.
            if (!restoring_.remove(owner)) {
                KeptVideos::remove(raw);
                return;
            }
            if (!*rebuilt || kept_ || isRecording_ || isProcessing_ || starting_)
                return; // a second restorable video stays on disk, as the others do
            setKept(Kept{owner, raw, false});
            setLastError(QStringLiteral("the last video's crop didn't finish"));
        });
}

// Waits for the current video to finish, up to the timeout, and tells whether all is idle. The
// crop given is the whole of a 1 by 1 screen, and no copy goes to the Videos folder. If a start is
// still unanswered, the loop turns until isRecording_ rises and stops it on the next pass.
bool VideoCapture::finishForQuit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    while (true) {
        if (isRecording_)
            stop(false, QRectF(0, 0, 1, 1), 1, 1);
        if (!isRecording_ && !isProcessing_ && !starting_)
            return true;
        if (deadline.hasExpired())
            return false;
        // The worker's results arrive as queued calls to this thread, so without handling events
        // here isProcessing_ would never drop and the wait would run to its deadline.
        loop.processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
    }
}

} // namespace sorv
