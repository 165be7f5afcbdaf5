// The screen's side of its ways out: the share controller is built on this screen's session and
// the app's poster, waits through this screen's guarded delay, and has its sheets shown and
// closed by this screen's sheet host.
#include "screens/recording/recording_screen_controller.h"
#include "screens/share/share_controller.h"

#include <QSet>

namespace sorv {

namespace {

// The share controller's sheets that the sheet host shows (its install prompt is an alert).
bool isShareSheet(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("shareTargets"), QStringLiteral("signIn"),
                                     QStringLiteral("compose"), QStringLiteral("exportShare")};
    return names.contains(name);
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
        if (isShareSheet(name))
            present(name);
    });
    connect(share_.get(), &ShareController::dismissRequested, this, [this](const QString& name) {
        if (presentedSheet_ == name)
            dismiss();
    });
    // However a sheet went (its close button, Escape, another sheet), the wiring hears of it.
    connect(this, &RecordingScreenController::sheetDismissed, share_.get(), &ShareController::sheetClosed);
}

QObject* RecordingScreenController::shareObject() const
{
    return share_.get();
}

} // namespace sorv
