#pragma once

// The video screen's types as the module "Sorv.VideoScreen" shows them to QML: the recording
// screen's side of the screen video (VideoScreenController), made by the recording screen, and the
// export panel's gear shift it holds.

#include "screens/video/gear_shift_model.h"
#include "screens/video/video_screen_controller.h"

#include <QtQml/qqml.h>

namespace sorv {

struct VideoScreenControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::VideoScreenController)
    QML_NAMED_ELEMENT(VideoScreenController)
    QML_UNCREATABLE("made by the recording screen")
};

// The export panel's rows and drag (no name: QML never makes one).
struct GearShiftModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::GearShiftModel)
    QML_ANONYMOUS
};

} // namespace sorv
