#include "preview/preview_player.h"

#include "kit/scheduler/kit_scheduler.h"
#include "platform/threads/thread_handoff.h"

#include <algorithm>

namespace sorv {

PreviewPlayer::PreviewPlayer(PreviewStarter starter, KitScheduler& scheduler, QObject* parent)
    : QObject(parent), starter_(std::move(starter)), scheduler_(scheduler)
{}

PreviewPlayer::~PreviewPlayer()
{
    if (ticker_)
        scheduler_.cancel(*ticker_);
}

std::optional<double> PreviewPlayer::playheadFraction(const QUuid& id) const
{
    if (id.isNull() || id != nowPlaying_ || !(duration_ > 0))
        return std::nullopt;
    return std::clamp(currentTime_ / duration_, 0.0, 1.0);
}

void PreviewPlayer::toggle(const QUuid& id, const QUrl& file)
{
    if (!nowPlaying_.isNull() && nowPlaying_ == id)
        stop();
    else
        play(id, file);
}

bool PreviewPlayer::play(const QUuid& id, const QUrl& file)
{
    // The old sound ends before the new one is opened; what is published waits for the outcome,
    // so a replacement goes straight from one item to the next.
    output_.reset();
    auto next = starter_ ? starter_(file) : nullptr;
    if (!next) {
        stop();
        return false;
    }
    output_ = std::move(next);
    ++generation_;
    publish(id, 0, std::max(output_->duration(), 0.0));
    startTicker();
    return true;
}

void PreviewPlayer::stop()
{
    output_.reset();
    ++generation_;
    publish(QUuid(), 0, 0);
    if (ticker_)
        scheduler_.cancel(*ticker_);
    ticker_.reset();
}

void PreviewPlayer::publish(const QUuid& id, double time, double duration)
{
    const bool idChanged = id != nowPlaying_;
    const bool timeChanged = time != currentTime_;
    const bool durationMoved = duration != duration_;
    nowPlaying_ = id;
    currentTime_ = time;
    duration_ = duration;
    // The idle values are announced again when already idle, as observers of a stop expect.
    if (idChanged || id.isNull())
        emit nowPlayingChanged();
    if (timeChanged || id.isNull())
        emit currentTimeChanged();
    if (durationMoved || id.isNull())
        emit durationChanged();
}

void PreviewPlayer::startTicker()
{
    if (ticker_)
        scheduler_.cancel(*ticker_);
    const std::uint64_t generation = generation_;
    ticker_ = scheduler_.schedule(kTickSeconds, [this, generation] { tick(generation); });
}

void PreviewPlayer::tick(std::uint64_t generation)
{
    ticker_.reset();
    if (generation != generation_ || !output_)
        return;
    const double t = output_->position();
    if (t != currentTime_) {
        currentTime_ = t;
        emit currentTimeChanged();
    }
    if (output_->finished()) {
        // Handled one turn later, like a player's own end callback; by then a newer preview may
        // have started, and the generation tells the two apart.
        callQueued(this, [this, generation] { ended(generation); });
        return;
    }
    ticker_ = scheduler_.schedule(kTickSeconds, [this, generation] { tick(generation); });
}

void PreviewPlayer::ended(std::uint64_t generation)
{
    if (generation == generation_)
        stop();
}

} // namespace sorv
