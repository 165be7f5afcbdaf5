#include "kit/preview_player.h"

#include "kit/kit_scheduler.h"

#include <algorithm>
#include <cmath>

namespace sorv {

QXPreviewPlayer::QXPreviewPlayer(PreviewStarter starter, KitScheduler& scheduler, QObject* parent)
    : QObject(parent), starter_(std::move(starter)), scheduler_(scheduler)
{}

QXPreviewPlayer::~QXPreviewPlayer()
{
    if (ticker_)
        scheduler_.cancel(*ticker_);
}

bool QXPreviewPlayer::play(const QUuid& id, const QUrl& file)
{
    stop();
    player_ = starter_ ? starter_(file) : nullptr;
    if (!player_)
        return false; // stop() above already published the idle state
    playingID_ = id;
    emit playingIDChanged();
    ticker_ = scheduler_.schedule(kTickSeconds, [this] { tick(); });
    return true;
}

void QXPreviewPlayer::stop()
{
    if (ticker_)
        scheduler_.cancel(*ticker_);
    ticker_.reset();
    player_.reset();
    playingID_ = QUuid();
    progress_ = 0;
    // Published also when already idle, as observers of the idle player expect.
    emit playingIDChanged();
    emit progressChanged();
}

void QXPreviewPlayer::tick()
{
    ticker_.reset();
    if (!player_)
        return;
    const double duration = player_->duration();
    const double p = duration > 0 ? std::clamp(player_->position() / duration, 0.0, 1.0) : 0.0;
    if (p != progress_) {
        progress_ = p;
        emit progressChanged();
    }
    if (player_->finished()) {
        // The end is handled after this tick, as a finished player's own callback would be.
        QMetaObject::invokeMethod(this, &QXPreviewPlayer::stop, Qt::QueuedConnection);
        return;
    }
    ticker_ = scheduler_.schedule(kTickSeconds, [this] { tick(); });
}

} // namespace sorv
