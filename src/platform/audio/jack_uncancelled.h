#pragma once

// libjack runs its threads (the process cycle's, the notifications') open to asynchronous
// cancellation, and cancels them as the client is deactivated or closed, whatever they are doing.
// Cut short inside our code, a callback would end the process (a noexcept frame on the way out) or
// leave a lock of ours or the allocator's taken. So each callback handed to libjack is
// `uncancelled<&callback>`: our code runs with cancellation off, and a cancel asked meanwhile acts
// as it is turned back on, here, where nothing is held, on the way back into libjack.
//
// Real-time safe: turning cancellation off and on is an atomic update of the thread's own state.
// Threads: whichever thread libjack calls the callback on.

#include <pthread.h>

#include <type_traits>

namespace sorv {

namespace detail {

template <auto callback>
struct Uncancelled;

// Not noexcept, and holding nothing with a destructor: a cancel acting as the state is restored
// unwinds through it.
template <typename Result, typename... Args, bool isNoexcept, Result (*callback)(Args...) noexcept(isNoexcept)>
struct Uncancelled<callback> {
    static Result call(Args... args)
    {
        int previous = PTHREAD_CANCEL_ENABLE;
        ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        if constexpr (std::is_void_v<Result>) {
            callback(args...);
            ::pthread_setcancelstate(previous, nullptr);
        } else {
            const Result result = callback(args...);
            ::pthread_setcancelstate(previous, nullptr);
            return result;
        }
    }
};

} // namespace detail

template <auto callback>
inline constexpr auto uncancelled = &detail::Uncancelled<callback>::call;

} // namespace sorv
