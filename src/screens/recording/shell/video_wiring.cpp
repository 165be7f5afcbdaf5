/*
 * Translates sheet requests between the video controller, which knows sheets by name, and the
 * presenter, which uses its own Sheet values.
 */
#include "screens/recording/shell/video_wiring.h"

#include "screens/recording/shell/sheet_presenter.h"
#include "screens/share/share_controller.h"

namespace sorv {

VideoWiring::VideoWiring(const QUuid& sketch, VideoScreenController::Services video, SheetPresenter& sheets,
                         ShareController& share, QObject* parent)
    : QObject(parent)
{
    // Set before the services are moved into the controller below; set afterwards, they would not
    // reach it.
    video.present = [&sheets](const QString& sheet) { sheets.present(SheetPresenter::named(sheet)); };
    video.close = [&sheets](const QString& sheet) { sheets.close(SheetPresenter::named(sheet)); };
    controller_ = std::make_unique<VideoScreenController>(sketch, std::move(video));
    // With the controller as context, Qt drops the connection when it is destroyed, so the
    // captured raw pointer never outlives it.
    connect(&sheets, &SheetPresenter::dismissed, controller_.get(), [video = controller_.get()](SheetPresenter::Sheet sheet) {
        video->sheetClosed(SheetPresenter::nameOf(sheet));
    });
    // "→ VIDEO" of the share targets.
    connect(&share, &ShareController::videoPanelRequested, controller_.get(), &VideoScreenController::openExportPanel);
}

VideoWiring::~VideoWiring() = default;

} // namespace sorv
