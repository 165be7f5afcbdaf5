#include "platform/threads/background_turn.h"

#include <algorithm>
#include <cerrno>
#include <optional>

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

// Lowers the calling thread to the idle class, for the processor and the disk.
void enterIdlePriority()
{
    const sched_param none{};
    if (::sched_setscheduler(0, SCHED_IDLE, &none) != 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift);
}

} // namespace

bool BackgroundTurn::restorePriority(const Lowered& w)
{
    const sched_param param{.sched_priority = w.realtimePriority};
    const bool cpu = ::sched_setscheduler(w.thread, w.policy, &param) == 0 &&
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(w.thread), w.nice) == 0;
    const bool io = ::syscall(SYS_ioprio_set, kIoprioWhoProcess, w.thread, w.ioPriority) == 0;
    return cpu && io;
}

BackgroundTurn::Worker::Worker(BackgroundTurn& turn) : turn_(turn), thread_(::gettid())
{
    if (turn_.isClosed())
        return;
    Lowered before{.thread = thread_, .policy = ::sched_getscheduler(0)};
    sched_param param{};
    ::sched_getparam(0, &param);
    before.realtimePriority = param.sched_priority;
    errno = 0;
    before.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread_));
    const long io = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, 0);
    if (before.policy < 0 || errno != 0 || io < 0)
        return; // what to lift it back to is unknown: the thread stays as it is
    before.ioPriority = static_cast<int>(io);
    // The priorities change outside the lock: a thread of the idle class that holds it could keep
    // the main thread waiting for as long as the machine is busy.
    enterIdlePriority();
    bool listed = false;
    {
        const std::lock_guard lock(turn_.mutex_);
        if (!turn_.closed_) {
            turn_.workers_.push_back(before);
            listed = true;
        }
    }
    if (!listed) // closed meanwhile: lifted back as the close would have done
        restorePriority(before);
}

BackgroundTurn::Worker::~Worker()
{
    // Once off the list its thread is never touched by a close again: the id may go to another
    // thread. A thread left at the idle class would hold up the end of the process on a busy
    // machine, so it gets its priorities back as it leaves.
    std::optional<Lowered> mine;
    {
        const std::lock_guard lock(turn_.mutex_);
        const auto listed = std::find_if(turn_.workers_.begin(), turn_.workers_.end(),
                                         [this](const Lowered& w) { return w.thread == thread_; });
        if (listed != turn_.workers_.end()) {
            mine = *listed;
            turn_.workers_.erase(listed);
        }
    }
    if (mine)
        restorePriority(*mine);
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

bool BackgroundTurn::rest(std::chrono::nanoseconds pause) const
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, pause, [this] { return closed_; });
    return !closed_;
}

bool BackgroundTurn::close()
{
    bool lifted = true;
    {
        // Under the lock: a worker's thread is still alive while it is listed.
        const std::lock_guard lock(mutex_);
        closed_ = true;
        for (const Lowered& w : workers_)
            lifted = restorePriority(w) && lifted;
        workers_.clear();
    }
    changed_.notify_all();
    return lifted;
}

bool BackgroundTurn::isClosed() const
{
    const std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace sorv
