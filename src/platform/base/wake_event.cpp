/*
 * Turns writes to an eventfd into calls of `onWake` from the owner's event loop. Each notify adds
 * one to the kernel's counter and drain's read resets it to zero, so three notifies before the
 * loop runs give one call.
 */
#include "platform/base/wake_event.h"

#include <QSocketNotifier>

#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

namespace sorv {

WakeEvent::WakeEvent(std::function<void()> onWake) : onWake_(std::move(onWake))
{
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("eventfd failed");
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

WakeEvent::~WakeEvent()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed one.
    notifier_.reset();
    ::close(fd_);
}

void WakeEvent::notify() noexcept
{
    const std::uint64_t one = 1;
    // A full counter (never reached in practice) already means "woken": the result is not needed.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void WakeEvent::drain()
{
    std::uint64_t count = 0;
    if (::read(fd_, &count, sizeof count) == sizeof count && onWake_)
        onWake_();
}

} // namespace sorv
