#include "platform/threads/background_turn.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorv {
namespace {

// From the kernel's ioprio.h, which the C library doesn't wrap.
constexpr int kIoprioWhoProcess = 1; // a thread id, 0 the calling thread
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassIdle = 3;

} // namespace

bool enterIdlePriority()
{
    const sched_param none{};
    bool cpu = ::sched_setscheduler(0, SCHED_IDLE, &none) == 0;
    if (!cpu)
        cpu = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19) == 0;
    const bool io = ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift) == 0;
    return cpu && io;
}

void BackgroundTurn::hold(Reasons reason, bool held)
{
    {
        const std::lock_guard lock(mutex_);
        held_ = held ? (held_ | reason) : (held_ & ~reason);
    }
    changed_.notify_all();
}

bool BackgroundTurn::isHeld() const
{
    const std::lock_guard lock(mutex_);
    return held_ != 0;
}

bool BackgroundTurn::pass() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || held_ == 0; });
    return !closed_;
}

void BackgroundTurn::close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool BackgroundTurn::isClosed() const
{
    const std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace sorv
