#include "screens/recording/shell/share_wiring.h"

#include "screens/recording/shell/sheet_presenter.h"
#include "screens/share/share_controller.h"
#include "session/recording_session.h"

namespace sorv {

namespace {

// The share controller's sheets that the sheet host shows (its install prompt is an alert).
bool isShareSheet(SheetPresenter::Sheet sheet)
{
    using Sheet = SheetPresenter::Sheet;
    return sheet == Sheet::shareTargets || sheet == Sheet::signIn || sheet == Sheet::compose ||
        sheet == Sheet::exportShare;
}

// The share services with every unset member but the delay taken from the session's.
ShareServices withSessionDefaults(ShareServices share, const RecordingSession::Services& session)
{
    if (!share.offload)
        share.offload = session.offload;
    if (!share.log)
        share.log = session.log;
    if (!share.softImpact)
        share.softImpact = session.softImpact;
    if (!share.markTraining)
        share.markTraining = session.markTraining;
    return share;
}

} // namespace

ShareWiring::ShareWiring(RecordingSession& session, SorvStore& store, SocialPoster& poster, SorvTweaks& tweaks,
                         ShareServices share, SheetPresenter& sheets, QObject* parent)
    : QObject(parent)
{
    Q_ASSERT(share.after);
    controller_ = std::make_unique<ShareController>(session, store, poster, tweaks,
                                                    withSessionDefaults(std::move(share), session.services()));
    connect(controller_.get(), &ShareController::presentRequested, this, [&sheets](const QString& name) {
        if (const SheetPresenter::Sheet sheet = SheetPresenter::named(name); isShareSheet(sheet))
            sheets.present(sheet);
    });
    connect(controller_.get(), &ShareController::dismissRequested, this,
            [&sheets](const QString& name) { sheets.close(SheetPresenter::named(name)); });
    // However a sheet went (its close button, Escape, another sheet), the controller hears of it.
    connect(&sheets, &SheetPresenter::dismissed, controller_.get(), [share = controller_.get()](SheetPresenter::Sheet sheet) {
        share->sheetClosed(SheetPresenter::nameOf(sheet));
    });
}

ShareWiring::~ShareWiring() = default;

} // namespace sorv
