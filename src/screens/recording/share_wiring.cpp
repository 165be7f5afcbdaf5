// The screen's side of its ways out: the share controller is built on this screen's session and
// the app's poster, waits through this screen's guarded delay, and has its sheets shown and
// closed by this screen's sheet presenter.
#include "screens/recording/recording_screen_controller.h"
#include "screens/share/share_controller.h"

namespace sorv {

namespace {

// The share controller's sheets that the sheet host shows (its install prompt is an alert).
bool isShareSheet(SheetPresenter::Sheet sheet)
{
    using Sheet = SheetPresenter::Sheet;
    return sheet == Sheet::shareTargets || sheet == Sheet::signIn || sheet == Sheet::compose ||
        sheet == Sheet::exportShare;
}

} // namespace

void RecordingScreenController::connectShare()
{
    Q_ASSERT(services_.poster);
    ShareServices share = services_.share;
    // A hand-over still pending when the screen leaves never shows anything.
    share.after = [this](std::chrono::milliseconds delay, std::function<void()> action) {
        after(delay, std::move(action));
    };
    if (!share.offload)
        share.offload = services_.session.offload;
    if (!share.log)
        share.log = services_.session.log;
    if (!share.softImpact)
        share.softImpact = services_.session.softImpact;
    if (!share.markTraining)
        share.markTraining = services_.session.markTraining;
    share_ = std::make_unique<ShareController>(*session_, store_, *services_.poster, tweaks_, std::move(share));

    connect(share_.get(), &ShareController::presentRequested, this, [this](const QString& name) {
        if (const SheetPresenter::Sheet sheet = SheetPresenter::named(name); isShareSheet(sheet))
            sheets_->present(sheet);
    });
    connect(share_.get(), &ShareController::dismissRequested, this,
            [this](const QString& name) { sheets_->close(SheetPresenter::named(name)); });
    // However a sheet went (its close button, Escape, another sheet), the wiring hears of it.
    connect(sheets_.get(), &SheetPresenter::dismissed, share_.get(),
            [share = share_.get()](SheetPresenter::Sheet sheet) { share->sheetClosed(SheetPresenter::nameOf(sheet)); });
}

QObject* RecordingScreenController::shareObject() const
{
    return share_.get();
}

} // namespace sorv
