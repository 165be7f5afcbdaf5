/*
 * Ties one sketch's screen to the shared capture. Capture signals lead to `refresh`, which derives
 * the flags, card, notice and chrome afresh and emits a signal only for a group that changed; user
 * actions go the other way, as calls on the capture. Sheets are opened and closed through the
 * services, and a share ends in `finishShare`, whether its sheet closed or the screen was left.
 * `screenLeft` is the last step: it stops a running capture, ends an open share and cuts the
 * connections.
 */
#include "screens/video/video_screen_controller.h"

#include "platform/base/event_log.h"
#include "screens/video/capture_state.h"
#include "video/video_capture.h"

#include <QRectF>

namespace sorv {

// `capture_` reads from `services_`, not from the moved-from parameter; this relies on `services_`
// being declared first in the class.
VideoScreenController::VideoScreenController(const QUuid& sketch, Services services, QObject* parent)
    : QObject(parent), sketch_(sketch), services_(std::move(services)), capture_(services_.capture)
{
    const auto row = [](const char* label, QStringList states) {
        return QVariantMap{{QStringLiteral("label"), QString::fromLatin1(label)}, {QStringLiteral("states"), states}};
    };
    // The row order fixes the meaning of the `settings_` indexes: 0 is UI, 1 is MIC, 2 is SAVE.
    // The initial 0, 0, 1 therefore selects FULL, OFF and ON.
    gearShift_.setRows({row("UI", {"FULL", "MINIMAL", "HIDDEN"}), row("MIC", {"OFF", "ON"}), row("SAVE", {"OFF", "ON"})});
    gearShift_.setValues(videoSettings());
    gearShift_.setRowHeight(56);
    gearShift_.setCommitThreshold(42);
    gearShift_.setHaptics(services_.softImpact, services_.selection);
    connect(&gearShift_, &GearShiftModel::valueCommitted, this, &VideoScreenController::setVideoSetting);
    connect(&gearShift_, &GearShiftModel::action, this, &VideoScreenController::start);
    if (capture_) {
        for (auto signal :
             {&VideoCapture::ownerChanged, &VideoCapture::isRecordingChanged, &VideoCapture::isProcessingChanged,
              &VideoCapture::savingToVideosFolderChanged, &VideoCapture::lastErrorChanged, &VideoCapture::keptChanged,
              &VideoCapture::progressChanged, &VideoCapture::noticeChanged})
            connect(capture_, signal, this, &VideoScreenController::refresh);
        // Kept apart from `refresh` because a new path is an event that may open the share sheet,
        // not state to derive again.
        connect(capture_, &VideoCapture::exportedPathChanged, this, &VideoScreenController::exportedPathChanged);
    }
    // The capture may already be busy or hold a video when the screen opens, so the state is read
    // once without waiting for a signal.
    refresh();
}

VideoScreenController::~VideoScreenController() = default;

void VideoScreenController::log(std::string_view event, const std::string& detail) const
{
    if (services_.log)
        services_.log(event, detail);
    else
        perfLog(event, detail);
}

// ---- Derived state ----

void VideoScreenController::refresh()
{
    const VideoState state = capture_ ? videoState(*capture_) : VideoState{};
    const bool owns = state.owner && *state.owner == sketch_;
    const bool recording = owns && capture_->isRecording();
    const bool processing = owns && state.isProcessing;
    // Unlike the three flags above, this one is also true for another sketch's capture.
    const bool busy = capture_ && (capture_->isRecording() || capture_->isProcessing());
    // The members are stored before the signal, so a listener that reads the getters sees the new
    // state. Several capture signals may fire for one transition; the comparison keeps the repeats
    // quiet.
    if (owns != owns_ || recording != recording_ || processing != processing_ || busy != busy_) {
        owns_ = owns;
        recording_ = recording;
        processing_ = processing;
        busy_ = busy;
        emit captureChanged();
    }

    const bool cardShown = showsVideoCard(state, sketch_);
    // A hidden card is stored as an empty one, which also makes `dismissCard` do nothing while no
    // card shows.
    const VideoCard card = cardShown ? videoCard(state) : VideoCard{};
    if (cardShown != cardShown_ || !(card == card_)) {
        cardShown_ = cardShown;
        card_ = card;
        emit cardChanged();
    }

    const std::optional<VideoNoticeTab> notice = videoNoticeTab(state.notice);
    if (notice != notice_) {
        notice_ = notice;
        emit noticeChanged();
    }

    // The UI row and the zen setting enter the chrome here, which is why their setters call
    // `refresh` although the capture itself has not changed.
    const VideoChrome chrome = videoChrome(owns, recording, settings_[0], minimalUI_);
    if (!(chrome == chrome_)) {
        chrome_ = chrome;
        emit chromeChanged();
    }
}

QVariantList VideoScreenController::videoSettings() const
{
    return {settings_[0], settings_[1], settings_[2]};
}

bool VideoScreenController::ownsCapture() const
{
    return owns_;
}

bool VideoScreenController::isRecording() const
{
    return recording_;
}

bool VideoScreenController::isProcessing() const
{
    return processing_;
}

bool VideoScreenController::captureBusy() const
{
    return busy_;
}

QString VideoScreenController::cardForm() const
{
    switch (card_.form) {
    case VideoCard::Form::processing:
        return QStringLiteral("processing");
    case VideoCard::Form::kept:
        return QStringLiteral("kept");
    case VideoCard::Form::error:
        return QStringLiteral("error");
    case VideoCard::Form::none:
        break;
    }
    return {};
}

QString VideoScreenController::bottomChrome() const
{
    switch (chrome_.bottom) {
    case VideoChrome::Bottom::minimal:
        return QStringLiteral("minimal");
    case VideoChrome::Bottom::none:
        return QStringLiteral("none");
    case VideoChrome::Bottom::full:
        break;
    }
    return QStringLiteral("full");
}

void VideoScreenController::setMinimalUI(bool minimal)
{
    if (minimal == minimalUI_)
        return;
    minimalUI_ = minimal;
    refresh();
}

void VideoScreenController::setWindowSize(const QSizeF& size)
{
    if (size == windowSize_)
        return;
    windowSize_ = size;
    emit windowSizeChanged();
}

void VideoScreenController::setStartError(std::optional<QString> error)
{
    if (error == startError_)
        return;
    startError_ = std::move(error);
    emit panelLineChanged();
}

// ---- The export panel ----

void VideoScreenController::openExportPanel()
{
    setStartError(std::nullopt);
    // The wait gives the sheet in front time to go. The guarded pointer turns the action into a
    // no-op if the controller is destroyed in the meantime.
    if (services_.after)
        services_.after(kHandOver, [self = QPointer(this)] {
            if (self && self->services_.present)
                self->services_.present(QString::fromLatin1(kPanelSheet));
        });
}

void VideoScreenController::setVideoSetting(int row, int value)
{
    if (row < 0 || row >= static_cast<int>(settings_.size()) || settings_[static_cast<std::size_t>(row)] == value)
        return;
    settings_[static_cast<std::size_t>(row)] = value;
    // After a step in the panel the gear shift already holds this value and ignores the call;
    // after a direct call this is what moves the panel to the new setting.
    gearShift_.setValues(videoSettings());
    emit videoSettingsChanged();
    // A UI change during this sketch's recording takes effect on the chrome at once.
    refresh();
}

void VideoScreenController::start()
{
    setStartError(std::nullopt);
    if (services_.close)
        services_.close(QString::fromLatin1(kPanelSheet));
    if (!capture_)
        return;
    // MIC is read here, at START; SAVE when the capture stops; UI while it records.
    capture_->setIncludeMicrophone(settings_[1] == 1);
    // Built before the start, so the log reports the settings used for it even if they change
    // before the callback runs. With UI at MINIMAL and MIC on it reads "ui=1 mic=1".
    const std::string detail = "ui=" + std::to_string(settings_[0]) + " mic=" + std::to_string(settings_[1]);
    // The callback may come after the controller is destroyed, hence the guarded pointer. An empty
    // error means the capture started.
    capture_->start(sketch_, [self = QPointer(this), detail](std::optional<CaptureError> error) {
        if (!self)
            return;
        if (!error) {
            self->log("video.capture.start", detail);
            return;
        }
        self->log("video.capture.start.fail", error->description().toStdString());
        // Set before the panel is presented again, so it comes back with its reason already in
        // place.
        self->setStartError(VideoCapture::userMessage(*error));
        if (self->services_.after)
            self->services_.after(kHandOver, [self] {
                if (self && self->services_.present)
                    self->services_.present(QString::fromLatin1(kPanelSheet));
            });
    });
}

void VideoScreenController::stopForExit()
{
    // `recording_` is true only for this sketch's own capture, so another sketch's recording is
    // never stopped from here.
    if (!capture_ || !recording_)
        return;
    // A desktop window has no safe areas: the whole window is kept.
    const double w = windowSize_.width();
    const double h = windowSize_.height();
    // The callback holds the capture and the log function instead of `this`, so it does not depend
    // on the controller's lifetime.
    QPointer<VideoCapture> capture = capture_;
    auto log = services_.log;
    // SAVE is read at this moment, so a change made during the recording still counts. The
    // rectangle and the two sizes describe the same full window.
    capture_->stop(settings_[2] == 1, QRectF(0, 0, w, h), w, h, [capture, log] {
        const std::string detail = capture && capture->lastError() ? capture->lastError()->toStdString() : "ok";
        // Logged also when the screen has gone: the stop outlives it.
        if (log)
            log("video.capture.stop", detail);
        else
            perfLog("video.capture.stop", detail);
    });
}

// ---- The card and the notice ----

void VideoScreenController::share()
{
    if (!capture_ || !capture_->kept())
        return;
    openShare(capture_->kept()->path);
}

void VideoScreenController::dismissCard()
{
    if (!capture_)
        return;
    // The same button means two things: it discards a kept video, but only clears the message on
    // an error card. On a processing card it does nothing.
    if (card_.form == VideoCard::Form::kept)
        capture_->discard();
    else if (card_.form == VideoCard::Form::error)
        capture_->setLastError(std::nullopt);
}

void VideoScreenController::tapNotice()
{
    if (!capture_ || !capture_->notice())
        return;
    // Read before the dismissal, after which the notice may no longer be there to ask.
    const bool opensFolder = capture_->notice()->opensSettings;
    capture_->dismissNotice();
    if (opensFolder && services_.showVideosFolder)
        services_.showVideosFolder();
}

// ---- The share sheet ----

void VideoScreenController::exportedPathChanged()
{
    // Only a stop of this screen's capture that ends with a file opens the sheet by itself.
    if (left_ || !capture_ || !capture_->exportedPath() || capture_->owner() != sketch_)
        return;
    openShare(*capture_->exportedPath());
}

void VideoScreenController::openShare(const QString& path)
{
    // The original path is kept because `fileToShare` may give a different name, and `finishShare`
    // reports both: the source with the outcome, the shown file with the hand-out.
    shareSource_ = path;
    shareUrls_ = {QUrl::fromLocalFile(capture_ ? capture_->fileToShare(path) : path)};
    // Cleared for each sheet, so the outcome of an earlier share can't be reported for this one.
    shareCompleted_ = false;
    shareHandedOut_ = false;
    emit videoShareChanged();
    // While the sheet is up its own notice tab shows the notice; the pull-out leaves it.
    if (capture_)
        capture_->setNoticeCovered(true);
    if (services_.present)
        services_.present(QString::fromLatin1(kShareSheet));
}

QString VideoScreenController::shareTitle() const
{
    return capture_ ? capture_->sketchTitle(sketch_) : QString();
}

void VideoScreenController::shareCompleted()
{
    if (shareUrls_.isEmpty())
        return;
    // Only noted here; `finishShare` reports it once the sheet has closed. It must be set before
    // the close request, since `sheetClosed` may follow from within that call.
    shareCompleted_ = true;
    if (services_.close)
        services_.close(QString::fromLatin1(kShareSheet));
}

void VideoScreenController::shareHandedOut()
{
    if (!shareUrls_.isEmpty())
        shareHandedOut_ = true;
}

void VideoScreenController::sheetClosed(const QString& sheet)
{
    // Closing the export panel needs no work.
    if (sheet == QLatin1String(kShareSheet))
        finishShare(shareCompleted_);
}

void VideoScreenController::finishShare(bool completed)
{
    // A non-empty list marks a share in progress. It is cleared below before anything is reported,
    // so a second call for the same sheet, such as `sheetClosed` after `screenLeft`, returns here.
    if (shareUrls_.isEmpty())
        return;
    // Copied out first, because the reset below wipes what the capture still has to be told.
    const QString shown = shareUrls_.constFirst().toLocalFile();
    const bool handedOut = shareHandedOut_;
    shareUrls_.clear();
    shareCompleted_ = false;
    shareHandedOut_ = false;
    emit videoShareChanged();
    if (!capture_)
        return;
    capture_->setNoticeCovered(false);
    capture_->shareFinished(shareSource_, completed);
    capture_->shareSheetClosed(shown, handedOut);
}

void VideoScreenController::screenLeft()
{
    if (left_)
        return;
    // The stop comes while the capture is still connected; its completion callback needs no
    // connection and still logs afterwards.
    if (recording_)
        stopForExit();
    // A share sheet still up goes with the screen, as a share that was not completed.
    finishShare(false);
    // From here on `exportedPathChanged` opens no sheet, and a repeated call returns at the top.
    left_ = true;
    if (capture_) {
        capture_->setNoticeCovered(false);
        // Removes all connections from the capture to this object, so `refresh` no longer runs on
        // its signals.
        disconnect(capture_, nullptr, this, nullptr);
    }
}

} // namespace sorv
