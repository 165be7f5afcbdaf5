#pragma once

// The recording screen's side of its ways out: it makes the share controller on the screen's
// session and the app's poster and keeps it. The controller waits through the delay it is given
// (the screen's, which does nothing once the screen has left), its other services default to the
// session's, and its sheets (the share targets, sign-in, compose, the share sheet) are shown and
// closed by the screen's sheet presenter, which reports every closing of them back.
//
// Threads: main thread only.

#include "screens/share/share_services.h"

#include <QObject>

#include <memory>

namespace sorv {

class RecordingSession;
class SheetPresenter;
class ShareController;
class SocialPoster;
class SorvStore;
class SorvTweaks;

class ShareWiring : public QObject {
    Q_OBJECT

public:
    // `share.after` must be set; its other unset members are the session's. The sheet presenter
    // and everything else outlive the wiring.
    ShareWiring(RecordingSession& session, SorvStore& store, SocialPoster& poster, SorvTweaks& tweaks,
                ShareServices share, SheetPresenter& sheets, QObject* parent = nullptr);
    ~ShareWiring() override;

    ShareController& controller() { return *controller_; }

private:
    std::unique_ptr<ShareController> controller_;
};

} // namespace sorv
