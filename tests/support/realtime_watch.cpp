#include "support/realtime_watch.h"

#include "platform/realtime/realtime.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

thread_local bool watchedScope = false;
thread_local sorv::test::RealtimeCounts scopeCounts;

std::atomic<bool> renderWatched{false};
std::atomic<std::int64_t> renderAllocations{0};
std::atomic<std::int64_t> renderFrees{0};
std::atomic<std::int64_t> renderLocks{0};

enum class Deed { allocation, free, lock };

[[maybe_unused]] void note(Deed deed) noexcept
{
    if (watchedScope) {
        auto& c = scopeCounts;
        ++(deed == Deed::allocation ? c.allocations : deed == Deed::free ? c.frees : c.locks);
    }
    if (renderWatched.load(std::memory_order_relaxed) && sorv::rt::inRenderCallback) {
        auto& c = deed == Deed::allocation ? renderAllocations : deed == Deed::free ? renderFrees : renderLocks;
        c.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

namespace sorv::test {

bool RealtimeWatch::available()
{
#if defined(SORV_SANITIZER_BUILD)
    return false;
#else
    return true;
#endif
}

void RealtimeWatch::begin()
{
    scopeCounts = {};
    watchedScope = true;
}

RealtimeCounts RealtimeWatch::end()
{
    watchedScope = false;
    return scopeCounts;
}

RenderThreadWatch::RenderThreadWatch()
{
    reset();
    renderWatched.store(true, std::memory_order_release);
}

RenderThreadWatch::~RenderThreadWatch()
{
    renderWatched.store(false, std::memory_order_release);
}

RealtimeCounts RenderThreadWatch::counts() const
{
    return {renderAllocations.load(std::memory_order_acquire), renderFrees.load(std::memory_order_acquire),
            renderLocks.load(std::memory_order_acquire)};
}

void RenderThreadWatch::reset()
{
    renderAllocations.store(0, std::memory_order_release);
    renderFrees.store(0, std::memory_order_release);
    renderLocks.store(0, std::memory_order_release);
}

} // namespace sorv::test

#if !defined(SORV_SANITIZER_BUILD)
// The process's allocator and locks, counted and passed on to the C library's own. The C++
// library's operator new and delete call these, so they are counted here too.
namespace {

// The C library's lock functions, found at the first lock (its allocator has names of its own).
template <typename Function>
Function* libcs(std::atomic<Function*>& slot, const char* name)
{
    Function* function = slot.load(std::memory_order_acquire);
    if (!function) {
        function = reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
        slot.store(function, std::memory_order_release);
    }
    return function;
}
std::atomic<int (*)(pthread_mutex_t*)> libcMutexLock{nullptr};
std::atomic<int (*)(pthread_mutex_t*)> libcMutexTrylock{nullptr};
std::atomic<int (*)(pthread_rwlock_t*)> libcRdlock{nullptr};
std::atomic<int (*)(pthread_rwlock_t*)> libcWrlock{nullptr};

} // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    note(Deed::allocation);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    note(Deed::allocation);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size)
{
    note(Deed::allocation);
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    note(Deed::allocation);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    note(Deed::allocation);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    note(Deed::allocation);
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}
void free(void* pointer)
{
    if (pointer)
        note(Deed::free);
    __libc_free(pointer);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    note(Deed::lock);
    return libcs(libcMutexLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    note(Deed::lock);
    return libcs(libcMutexTrylock, "pthread_mutex_trylock")(mutex);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    note(Deed::lock);
    return libcs(libcRdlock, "pthread_rwlock_rdlock")(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    note(Deed::lock);
    return libcs(libcWrlock, "pthread_rwlock_wrlock")(lock);
}
}
#endif
