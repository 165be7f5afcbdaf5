// The screen's side of the app's screen video: the video controller waits through this screen's
// guarded delay, has its export panel and share sheet shown and closed by this screen's sheet
// presenter, and hears of every closing of them.
#include "screens/recording/recording_screen_controller.h"
#include "screens/share/share_controller.h"
#include "screens/video/video_screen_controller.h"

namespace sorv {

void RecordingScreenController::connectVideo()
{
    VideoScreenController::Services video;
    video.capture = services_.videoCapture;
    video.after = [this](std::chrono::milliseconds delay, std::function<void()> action) {
        after(delay, std::move(action));
    };
    video.present = [this](const QString& sheet) { sheets_->present(SheetPresenter::named(sheet)); };
    video.close = [this](const QString& sheet) { sheets_->close(SheetPresenter::named(sheet)); };
    video.showVideosFolder = services_.showVideosFolder;
    video.softImpact = services_.session.softImpact;
    video.selection = services_.session.selection;
    video.log = [log = services_.session.log](std::string_view event, const std::string& detail) {
        log(event, detail);
    };
    video_ = std::make_unique<VideoScreenController>(id_, std::move(video));
    connect(sheets_.get(), &SheetPresenter::dismissed, video_.get(),
            [video = video_.get()](SheetPresenter::Sheet sheet) { video->sheetClosed(SheetPresenter::nameOf(sheet)); });
    // "→ VIDEO" of the share targets.
    connect(share_.get(), &ShareController::videoPanelRequested, video_.get(), &VideoScreenController::openExportPanel);
}

QObject* RecordingScreenController::videoObject() const
{
    return video_.get();
}

} // namespace sorv
