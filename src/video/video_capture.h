#pragma once

// The app's one screen-video controller: starts and stops the recorder of our own window, has the
// recording cropped to the window's visible area, holds the one finished video on disk until it
// is shared or discarded ("kept"), optionally copies it into the Videos folder, and publishes all
// of that as observable fields for the export panel, the video cards and the pull-out tab.
//
// Threads: created, called and observed on the main thread only; every field changes there. The
// recorder's completions arrive on the main thread. The crop, the file moves and the save to the
// Videos folder run on this object's own worker thread and come back as queued calls; the
// destructor waits for that worker.
//
// One capture at a time across all sketches, and at most one kept video.

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace sorv {

class DelayScheduler;

// Why a start was refused, or why a crop failed. description() is the text a user sees.
struct CaptureError {
    enum class Kind {
        exportFailed, // "Video export failed: " + message
        notAvailable, // the recorder can't record right now
        alreadyRecording, // a capture records, or is starting
        stillCropping, // the last stop is still under way
        recorder, // the recorder's own failure; message is its text
    };
    Kind kind = Kind::recorder;
    QString message;

    static CaptureError exportFailed(QString message) { return {Kind::exportFailed, std::move(message)}; }
    QString description() const;
    bool operator==(const CaptureError&) const = default;
};

// The platform's screen recorder: records our own window (and the engine's output) into a file.
// Main thread only; both completions are called on the main thread, exactly once.
class ScreenRecorder {
public:
    using Done = std::function<void(std::optional<QString> error)>;
    virtual ~ScreenRecorder() = default;
    // False when nothing can be recorded right now (no window to grab, no encoder).
    virtual bool isAvailable() const = 0;
    // Starts writing a playable-as-it-goes recording to `capturePath` (in a private folder).
    virtual void start(const QString& capturePath, bool includeMicrophone, Done done) = 0;
    // Ends the recording and moves the finished file to `rawPath`.
    virtual void stop(const QString& rawPath, Done done) = 0;
};

// What part of the window to keep: a rectangle in points (origin top left) inside a window of
// screenWidth × screenHeight points.
struct VideoCropRequest {
    QRectF rect;
    double screenWidth = 0;
    double screenHeight = 0;
};

// The crop of a finished recording. Runs on the capture's worker thread; `progress` (0 to 1) may
// be called from that thread at most every 0.1 s. The output goes into `outputFolder` under a
// fresh name.
struct VideoCropOutcome {
    std::optional<QString> path;
    std::optional<CaptureError> error;
};
using VideoCropper =
    std::function<VideoCropOutcome(const QString& rawPath, const VideoCropRequest& request, const QString& outputFolder,
                                   const std::function<void(double)>& progress)>;

// The outcome of a copy into the Videos folder (the platform's photo library).
enum class VideosFolderSave { saved, accessOff, failed };
QString videosFolderSaveName(VideosFolderSave outcome); // "saved", "accessOff", "failed"

// How a copy into the Videos folder ended, and the copy's path when it was saved.
struct VideosFolderCopy {
    VideosFolderCopy(VideosFolderSave outcome = VideosFolderSave::failed, QString path = {})
        : outcome(outcome), path(std::move(path))
    {}
    VideosFolderSave outcome;
    QString path;
};

// Copies a finished video into the Videos folder under a name made from the sketch's title. Runs
// on the capture's worker thread.
using VideosFolderSaver = std::function<VideosFolderCopy(const QString& videoPath, const QString& title)>;

class VideoCapture : public QObject {
    Q_OBJECT
    // Observed fields, for the views. Optional fields have a "has" flag beside their value.
    Q_PROPERTY(QString owner READ ownerText NOTIFY ownerChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool savingToVideosFolder READ savingToVideosFolder NOTIFY savingToVideosFolderChanged)
    Q_PROPERTY(QString exportedPath READ exportedPathText NOTIFY exportedPathChanged)
    Q_PROPERTY(bool hasLastError READ hasLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool hasKept READ hasKept NOTIFY keptChanged)
    Q_PROPERTY(QString keptOwner READ keptOwnerText NOTIFY keptChanged)
    Q_PROPERTY(QString keptPath READ keptPathText NOTIFY keptChanged)
    Q_PROPERTY(bool keptCropped READ keptCropped NOTIFY keptChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeSaved READ noticeSaved NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeLine READ noticeLine NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeOpensSettings READ noticeOpensSettings NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeCovered READ noticeCovered WRITE setNoticeCovered NOTIFY noticeCoveredChanged)
    Q_PROPERTY(bool includeMicrophone READ includeMicrophone WRITE setIncludeMicrophone NOTIFY includeMicrophoneChanged)

public:
    // The one video on disk that is not in the Videos folder and waits to be shared or discarded.
    struct Kept {
        QUuid owner;
        QString path;
        bool cropped = false; // false: the uncropped recording (the crop failed or didn't finish)
        bool operator==(const Kept&) const = default;
    };

    // The short-lived notice of a save to the Videos folder. `opensSettings`: the folder can't be
    // written; the notice's tap shows the folder in the file manager.
    struct Notice {
        bool saved = false;
        QString line;
        bool opensSettings = false;
        bool operator==(const Notice&) const = default;
    };

    // Side effects, passed in. Without a recorder nothing can be recorded (start is refused with
    // notAvailable); without a cropper every crop fails; without a saver every save fails.
    struct Services {
        std::unique_ptr<ScreenRecorder> recorder;
        VideoCropper crop;
        VideosFolderSaver saveToVideosFolder;
        // The sketch's title, for the name of its video in the Videos folder.
        std::function<QString(const QUuid&)> sketchTitle;
        // Runs the notice timers (main thread).
        DelayScheduler* scheduler = nullptr;
        // The kept-video folder; empty: $XDG_DATA_HOME/Sorv/VideoKept.
        QString keptFolder;
    };

    explicit VideoCapture(Services services, QObject* parent = nullptr);
    ~VideoCapture() override;

    // ---- Observed fields ----
    // What it reaches beyond itself, as the composition root wired it.
    const Services& services() const { return services_; }
    const std::optional<QUuid>& owner() const { return owner_; }
    bool isRecording() const { return isRecording_; }
    bool isProcessing() const { return isProcessing_; }
    bool savingToVideosFolder() const { return savingToVideosFolder_; }
    const std::optional<QString>& exportedPath() const { return exportedPath_; }
    // The exported video's copy in the Videos folder, when it was saved there.
    const std::optional<QString>& exportedCopy() const { return exportedCopy_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<Kept>& kept() const { return kept_; }
    // A capture cut short that restoreKept found is still being rebuilt, its outcome not yet
    // taken (tests wait for false).
    bool restoringKept() const { return !restoring_.isEmpty(); }
    const std::optional<double>& progress() const { return progress_; }
    const std::optional<Notice>& notice() const { return notice_; }
    bool noticeCovered() const { return noticeCovered_; }
    void setNoticeCovered(bool covered);
    bool includeMicrophone() const { return includeMicrophone_; }
    // The title of sketch `id` (what its videos are named after); empty when unknown.
    QString sketchTitle(const QUuid& id) const;
    void setIncludeMicrophone(bool include);
    // A start was asked for and its recorder hasn't answered yet (a second start is refused).
    bool isStarting() const { return starting_; }

    // ---- Operations (main thread) ----
    using StartDone = std::function<void(std::optional<CaptureError> error)>;
    // Starts a capture owned by `sketch`; `done` (main thread) gets nothing on success, or why it
    // was refused or failed. A refusal changes nothing.
    void start(const QUuid& sketch, StartDone done = {});
    // Stops the running capture, crops it, keeps the result and, when asked, copies it into the
    // Videos folder. `done` runs once the result is final (at once when nothing records). A stop
    // while the capture is still starting waits for the start and then stops it.
    void stop(bool saveToVideosFolder, const QRectF& crop, double screenWidth, double screenHeight,
              std::function<void()> done = {});
    // The file a share sheet of `path` (the exported or the kept video) hands out: the user's own
    // copy in the Videos folder when this video was saved there; else a second name of the
    // private file, named as that copy would be (videoFileName of the sketch's title), that
    // outlives it until the next launch if the sheet hands it out.
    QString fileToShare(const QString& path);
    // A share sheet of a video file closed; `completed`: the user finished the share.
    void shareFinished(const QString& path, bool completed);
    // A share sheet that showed `shown` (what fileToShare gave) closed; `handedOut`: its path went
    // to the desktop (opened, shown in the folder, copied). What wasn't handed out goes now.
    void shareSheetClosed(const QString& shown, bool handedOut);
    // Deletes the kept video.
    void discard();
    // The sketch is being deleted.
    void forget(const QUuid& sketch);
    // The user dismissed the notice.
    void dismissNotice();
    // Once, at launch, with every loaded sketch's identity: finds the kept video again, and
    // deletes what belongs to no sketch. A capture cut short by a crash is rebuilt into a playable
    // raw video (or removed) on the worker; it becomes the kept video when that is done.
    void restoreKept(const QSet<QUuid>& sketches);
    // Quitting: stops a running capture (keeping the whole window, no save) and waits, running
    // the event loop, until no stop is under way or `timeoutMs` has passed. True when idle.
    bool finishForQuit(int timeoutMs);
    // The line the export panel shows after "DIDN'T START — ".
    static QString userMessage(const CaptureError& error);

    // Where kept videos and captures in progress live (a private 0700 folder).
    QString keptFolder() const;

    // ---- For QML ----
    QString ownerText() const;
    QString exportedPathText() const { return exportedPath_.value_or(QString()); }
    bool hasLastError() const { return lastError_.has_value(); }
    QString lastErrorText() const { return lastError_.value_or(QString()); }
    bool hasKept() const { return kept_.has_value(); }
    QString keptOwnerText() const;
    QString keptPathText() const { return kept_ ? kept_->path : QString(); }
    bool keptCropped() const { return kept_ && kept_->cropped; }
    bool hasProgress() const { return progress_.has_value(); }
    double progressValue() const { return progress_.value_or(0.0); }
    bool hasNotice() const { return notice_.has_value(); }
    bool noticeSaved() const { return notice_ && notice_->saved; }
    QString noticeLine() const { return notice_ ? notice_->line : QString(); }
    bool noticeOpensSettings() const { return notice_ && notice_->opensSettings; }
    Q_INVOKABLE void startFor(const QString& sketch) { start(QUuid::fromString(sketch)); }
    Q_INVOKABLE void shareFinishedFor(const QString& path, bool completed) { shareFinished(path, completed); }
    Q_INVOKABLE void discardKept() { discard(); }
    Q_INVOKABLE void dismissTheNotice() { dismissNotice(); }
    Q_INVOKABLE void clearLastError() { setLastError(std::nullopt); }

    // Test hooks: the lines of the notices.
    static Notice noticeFor(VideosFolderSave outcome);

signals:
    void ownerChanged();
    void isRecordingChanged();
    void isProcessingChanged();
    void savingToVideosFolderChanged();
    void exportedPathChanged();
    void lastErrorChanged();
    void keptChanged();
    void progressChanged();
    void noticeChanged();
    void noticeCoveredChanged();
    void includeMicrophoneChanged();

public:
    // Setters of the observed fields; each notifies only on a real change. Public for the views'
    // own writes (CLOSE clears lastError) and tests; the operations above are the way to drive it.
    void setLastError(std::optional<QString> error);

private:
    void setOwner(std::optional<QUuid> owner);
    void setIsRecording(bool value);
    void setIsProcessing(bool value);
    void setSavingToVideosFolder(bool value);
    // With the exported video's copy in the Videos folder, when it has one.
    void setExportedPath(std::optional<QString> path, std::optional<QString> copy = std::nullopt);
    void setKept(std::optional<Kept> kept);
    void setProgress(std::optional<double> progress);
    void setNotice(std::optional<Notice> notice);

    void showNotice(const Notice& notice);
    void dropIfOrphaned();
    void finishStop(const QString& finalPath, std::function<void()> done, std::optional<QString> copy = std::nullopt);
    void afterRecorderStopped(std::optional<QString> error, QString rawPath, bool saveToVideosFolder, VideoCropRequest crop,
                              std::function<void()> done);
    void afterCrop(VideoCropOutcome outcome, QString rawPath, bool saveToVideosFolder, std::function<void()> done);
    void saveFinalToVideosFolder(QString finalPath, std::function<void()> done);
    void rebuildKept(const QUuid& owner, const QString& capture, const QString& raw);
    // Runs `work` on the worker thread, then `then` on the main thread (dropped once destroyed).
    void offMain(std::function<void()> work, std::function<void()> then);

    Services services_;
    std::unique_ptr<DelayScheduler> ownScheduler_;
    DelayScheduler* scheduler_ = nullptr;
    std::unique_ptr<QThreadPool> worker_;

    std::optional<QUuid> owner_;
    bool isRecording_ = false;
    bool isProcessing_ = false;
    bool savingToVideosFolder_ = false;
    std::optional<QString> exportedPath_;
    std::optional<QString> exportedCopy_;
    // Second names of private files shown by a share sheet that is still open, and those a sheet
    // handed to the desktop, which stay until the next launch.
    QSet<QString> sharing_;
    QStringList handedOut_;
    std::optional<QString> lastError_;
    std::optional<Kept> kept_;
    std::optional<double> progress_;
    std::optional<Notice> notice_;
    bool noticeCovered_ = false;
    bool includeMicrophone_ = false;
    std::optional<std::uint64_t> noticeTask_;
    bool orphaned_ = false;
    bool starting_ = false;
    std::optional<QUuid> startingFor_;
    bool forgottenWhileStarting_ = false;
    // Sketches whose cut-short capture is being rebuilt at launch.
    QSet<QUuid> restoring_;
    // A stop asked for while the recorder was still starting: run once it records.
    std::function<void()> stopWhenStarted_;
};

} // namespace sorv
