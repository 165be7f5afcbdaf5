/*
 * Tracks a tape load as a small state machine that emits a change signal for its listeners. A load
 * begins, advances and then finishes or fails, while abandoning it resets the phase.
 */
#include "session/tape_arrival.h"

#include <algorithm>
#include <cmath>

namespace sorv {

double TapeArrival::fraction() const
{
    if (phase_ != Phase::arriving || expected_ <= 0)
        return 1.0;
    return std::clamp(double(arrived_) / double(expected_), 0.0, 1.0);
}

QString TapeArrival::text() const
{
    if (phase_ != Phase::arriving)
        return QString();
    // Rounded down, so 995 of 1000 frames reads 99% and 100% waits for the last frame.
    return QStringLiteral("LOADING THE TAPE \u00b7 %1%").arg(int(std::floor(fraction() * 100.0)));
}

void TapeArrival::begin(std::int64_t expected)
{
    phase_ = Phase::arriving;
    expected_ = std::max<std::int64_t>(expected, 0);
    arrived_ = 0;
    failure_.clear();
    emit changed();
}

void TapeArrival::advance(std::int64_t arrived)
{
    if (phase_ != Phase::arriving || arrived == arrived_)
        return;
    arrived_ = std::clamp<std::int64_t>(arrived, 0, expected_);
    emit changed();
}

void TapeArrival::finish()
{
    // A finish arriving after a failure or an abandon must not change the phase.
    if (phase_ != Phase::arriving)
        return;
    phase_ = Phase::in;
    arrived_ = expected_;
    emit changed();
}

void TapeArrival::fail(const QString& failure)
{
    phase_ = Phase::unreadable;
    failure_ = failure;
    emit changed();
}

void TapeArrival::abandon()
{
    // Moves on before the early return, so even an abandon with nothing arriving outdates older
    // reads.
    ++generation_;
    if (phase_ == Phase::in)
        return;
    phase_ = Phase::in;
    failure_.clear();
    emit changed();
}

} // namespace sorv
