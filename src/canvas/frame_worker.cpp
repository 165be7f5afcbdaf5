/*
 * Runs one job at a time on a single long-lived thread. The owner starts a job, then collects it
 * by blocking in finish() or polling with take(), and both end in handBack(). The go, done and
 * quit flags change under the mutex, which also publishes the job and its times between the
 * threads.
 */
#include "canvas/frame_worker.h"

#include <chrono>
#include <utility>

namespace sorv {

namespace {

std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

FrameWorker::FrameWorker(std::function<void()> finished) : m_finished(std::move(finished)), m_thread([this] { run(); })
{}

FrameWorker::~FrameWorker()
{
    // A running job is completed first, because run() tests m_quit before m_go and would drop a
    // job not yet picked up.
    finish();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FrameWorker::start(std::function<void()> job)
{
    finish();
    // Written before m_go is set under the lock, so the worker sees the whole job when it wakes.
    m_job = std::move(job);
    m_startedNs = monotonicNs();
    {
        std::lock_guard lock(m_mutex);
        m_go = true;
    }
    m_busy = true;
    m_wake.notify_all();
}

bool FrameWorker::finish()
{
    if (!m_busy)
        return false;
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
    }
    handBack();
    return true;
}

bool FrameWorker::take()
{
    if (!m_busy)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_done)
            return false;
    }
    handBack();
    return true;
}

void FrameWorker::handBack()
{
    {
        std::lock_guard lock(m_mutex);
        // Left set, it would make the next finish() return before its job had run.
        m_done = false;
    }
    m_busy = false;
    m_lastJobMs = double(m_doneNs - m_startedNs) / 1e6;
}

void FrameWorker::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_go || m_quit; });
            if (m_quit)
                return;
            m_go = false;
        }
        m_job();
        m_doneNs = monotonicNs();
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        // Called on the worker thread, outside the lock and after m_done is set, so it may call
        // code that takes the mutex, and the owner may already have collected the job.
        if (m_finished)
            m_finished();
    }
}

} // namespace sorv
