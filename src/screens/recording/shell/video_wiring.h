#pragma once

// The recording screen's side of the app's screen video: it makes the screen's video controller
// and keeps it. The controller waits through the delay it is given (the screen's, which does
// nothing once the screen has left), has its export panel and share sheet shown and closed by the
// screen's sheet presenter, hears of every closing of them, and opens its export panel when the
// share targets ask for a video.
//
// Threads: main thread only.

#include "screens/video/video_screen_controller.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace sorv {

class SheetPresenter;
class ShareController;

class VideoWiring : public QObject {
    Q_OBJECT

public:
    // `video`'s present and close are the sheet presenter's; the caller fills the rest. The sheet
    // presenter and the share controller outlive the wiring.
    VideoWiring(const QUuid& sketch, VideoScreenController::Services video, SheetPresenter& sheets,
                ShareController& share, QObject* parent = nullptr);
    ~VideoWiring() override;

    VideoScreenController& controller() { return *controller_; }

private:
    std::unique_ptr<VideoScreenController> controller_;
};

} // namespace sorv
