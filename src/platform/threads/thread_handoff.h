#pragma once

// Hand-offs between threads that go through Qt: a queued call (QMetaObject::invokeMethod, a
// queued signal) and a job on a QThreadPool. Qt orders them with its own locks and reference
// counts, which ThreadSanitizer can't see in a Qt that was not built with it, so it would report
// the handed-over callable (written on one thread, run and freed on another) as a race. These
// marks tell it about the edge Qt really provides, and only that one: what the sending thread
// did before the hand-off is seen by the callable when it runs on the receiving thread, and what
// the callable did is seen by whichever thread destroys it.
//
//   callQueued(this, [this, result] { ... });   // a queued call on this object's thread
//   pool.start(handedOver([data] { ... }));
//
//   callBlocking(server, [&] { ok = server->listen(path); });   // waits for it, reads `ok`
//
// In a build without ThreadSanitizer the marks are empty and handedOver returns the callable as
// it is (moved). Threads: a HandedOver is made on the sending thread, then run and destroyed on
// any one thread at a time, as Qt does with a queued call or a pool job.

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>

#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define SORV_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SORV_TSAN 1
#endif
#endif

#ifdef SORV_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace sorv {

// Publishes what this thread wrote so far to the thread that later acquires the same token.
inline void handoffRelease([[maybe_unused]] const void* token) noexcept
{
#ifdef SORV_TSAN
    __tsan_release(const_cast<void*>(token));
#endif
}

// Takes in what was published on `token` before.
inline void handoffAcquire([[maybe_unused]] const void* token) noexcept
{
#ifdef SORV_TSAN
    __tsan_acquire(const_cast<void*>(token));
#endif
}

#ifdef SORV_TSAN

// The callable with the marks: each copy publishes from where it is put (the last place is
// inside Qt's call object or the pool's job, once they are built and before Qt hands them on);
// a call takes that in and publishes its own work for the destruction, which Qt may run on
// either thread.
template <class F>
class HandedOver {
public:
    explicit HandedOver(F f) : f_(std::move(f)) { handoffRelease(this); }
    HandedOver(const HandedOver& other) : f_(other.f_) { handoffRelease(this); }
    HandedOver(HandedOver&& other) noexcept(std::is_nothrow_move_constructible_v<F>) : f_(std::move(other.f_))
    {
        handoffRelease(this);
    }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() { handoffAcquire(this); }

    decltype(auto) operator()()
    {
        handoffAcquire(this);
        struct Publish {
            const void* token;
            ~Publish() { handoffRelease(token); }
        } publish{this};
        return f_();
    }

private:
    F f_;
};

template <class F>
HandedOver<std::decay_t<F>> handedOver(F&& f)
{
    return HandedOver<std::decay_t<F>>(std::forward<F>(f));
}

#else

template <class F>
std::decay_t<F> handedOver(F&& f)
{
    return std::forward<F>(f);
}

#endif

// Calls `f` on `context`'s thread from its event loop (dropped with `context`), handed over.
template <class F>
void callQueued(QObject* context, F&& f)
{
    QMetaObject::invokeMethod(context, handedOver(std::forward<F>(f)), Qt::QueuedConnection);
}

// Calls `f` on `context`'s thread and waits for it (never from that thread); what `f` did is
// seen here afterwards. The wait is a queued call's and a semaphore of its own, not Qt's blocking
// call: that one still reads its arguments on the caller's stack after the callable has returned,
// past the mark, where ThreadSanitizer takes the caller's next use of that stack for a race. As
// with Qt's, a call dropped with `context` ends the wait too: the semaphore is released when Qt
// lets go of the callable, run or not.
template <class F>
void callBlocking(QObject* context, F&& f)
{
    const char token = 0; // its address marks this call's way back
    QSemaphore done;
    // Shared by the callable's copies; the last one to go releases the wait.
    std::shared_ptr<void> letGo(nullptr, [&done](void*) { done.release(); });
    QMetaObject::invokeMethod(context, handedOver([&f, &token, letGo] {
                                  f();
                                  handoffRelease(&token);
                              }),
                              Qt::QueuedConnection);
    letGo.reset();
    done.acquire();
    handoffAcquire(&token);
}

} // namespace sorv
