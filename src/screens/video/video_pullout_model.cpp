/*
 * Keeps one pull-out tab in step with the capture: the signals connected in the constructor lead
 * to `refresh`, which rebuilds the tab from the current state and publishes it. Changing the
 * on-screen sketch takes the same path, because the tab depends on it too.
 */
#include "screens/video/video_pullout_model.h"

#include "screens/video/capture_state.h"
#include "video/video_capture.h"

namespace sorv {

VideoPulloutModel::VideoPulloutModel(VideoCapture& capture, std::function<void()> showVideosFolder, QObject* parent)
    : PulloutTabModel(parent), capture_(&capture), showVideosFolder_(std::move(showVideosFolder))
{
    for (auto signal :
         {&VideoCapture::ownerChanged, &VideoCapture::isProcessingChanged, &VideoCapture::savingToVideosFolderChanged,
          &VideoCapture::progressChanged, &VideoCapture::noticeChanged, &VideoCapture::noticeCoveredChanged,
          &VideoCapture::keptChanged, &VideoCapture::lastErrorChanged})
        connect(capture_, signal, this, &VideoPulloutModel::refresh);
    refresh();
}

void VideoPulloutModel::setOnScreen(std::optional<QUuid> sketch)
{
    if (sketch == onScreen_)
        return;
    onScreen_ = sketch;
    refresh();
}

void VideoPulloutModel::refresh()
{
    // Once the capture is destroyed `capture_` is null, and an empty tab is published.
    publish(capture_ ? videoTab(videoState(*capture_), onScreen_) : std::nullopt);
}

void VideoPulloutModel::tap(const ColumnTab& tab)
{
    switch (tab.tap) {
    case ColumnTab::Tap::dismissVideoNotice:
        if (capture_)
            capture_->dismissNotice();
        if (tab.opensSettings && showVideosFolder_)
            showVideosFolder_();
        return;
    // Other kinds of tap do nothing here.
    default:
        return;
    }
}

} // namespace sorv
