/*
 * Counts allocations, frees, locks, console or system log output and Qt signals by defining the C
 * library's functions, and QMetaObject::activate, in the test program itself. Each replacement
 * calls note() and then passes the call on to the real function. note() feeds two separate
 * tallies: one per thread, between RealtimeWatch::begin() and end(), and one for the whole
 * process, for code inside a render callback while a RenderThreadWatch lives. In sanitizer builds
 * the replacements are left out, so nothing is counted and available() says so.
 */
#include "support/realtime_watch.h"

#include "platform/realtime/realtime.h"

#include <QMetaObject>

#include <dlfcn.h>
#include <pthread.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace {

// Per thread, so a watched scope sees only its own thread's deeds, and begin() and end() must be
// called on the same thread.
thread_local bool watchedScope = false;
thread_local sorv::test::RealtimeCounts scopeCounts;

// Shared by the whole process, since the render callback runs on another thread than the test that
// reads the counts. Two RenderThreadWatch objects at once would reset and switch off each other's
// counting.
std::atomic<bool> renderWatched{false};
std::atomic<std::int64_t> renderAllocations{0};
std::atomic<std::int64_t> renderFrees{0};
std::atomic<std::int64_t> renderLocks{0};
std::atomic<std::int64_t> renderLogs{0};
std::atomic<std::int64_t> renderSignals{0};

enum class Deed { allocation, free, lock, log, signal };

std::int64_t& scopeCount(Deed deed) noexcept
{
    auto& c = scopeCounts;
    switch (deed) {
    case Deed::allocation:
        return c.allocations;
    case Deed::free:
        return c.frees;
    case Deed::lock:
        return c.locks;
    case Deed::log:
        return c.logs;
    case Deed::signal:
        // Leaves the switch for the return below, which gives the compiler a return on every path.
        break;
    }
    return c.signalled;
}

std::atomic<std::int64_t>& renderCount(Deed deed) noexcept
{
    switch (deed) {
    case Deed::allocation:
        return renderAllocations;
    case Deed::free:
        return renderFrees;
    case Deed::lock:
        return renderLocks;
    case Deed::log:
        return renderLogs;
    case Deed::signal:
        break;
    }
    return renderSignals;
}

// Runs inside malloc and the lock functions, so it must not allocate, lock, log or emit a signal
// itself: that would call it again without end. Unused in sanitizer builds, where its callers are
// left out.
[[maybe_unused]] void note(Deed deed) noexcept
{
    if (watchedScope)
        ++scopeCount(deed);
    // A deed inside both a watched scope and a render callback goes into both tallies. Relaxed
    // order will do for the increment, as each counter stands alone.
    if (renderWatched.load(std::memory_order_relaxed) && sorv::rt::inRenderCallback)
        renderCount(deed).fetch_add(1, std::memory_order_relaxed);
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
    // Cleared before counting starts; a begin() inside a running scope therefore starts the count
    // afresh instead of nesting.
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
    // Zeroed before the flag goes up, so a watch doesn't start with the counts of the one before
    // it.
    reset();
    renderWatched.store(true, std::memory_order_release);
}

RenderThreadWatch::~RenderThreadWatch()
{
    renderWatched.store(false, std::memory_order_release);
}

RealtimeCounts RenderThreadWatch::counts() const
{
    // Five separate loads, not one snapshot: while the render thread runs, a later figure may
    // include deeds newer than an earlier one. The order has to match that of RealtimeCounts.
    return {renderAllocations.load(std::memory_order_acquire), renderFrees.load(std::memory_order_acquire),
            renderLocks.load(std::memory_order_acquire), renderLogs.load(std::memory_order_acquire),
            renderSignals.load(std::memory_order_acquire)};
}

void RenderThreadWatch::reset()
{
    renderAllocations.store(0, std::memory_order_release);
    renderFrees.store(0, std::memory_order_release);
    renderLocks.store(0, std::memory_order_release);
    renderLogs.store(0, std::memory_order_release);
    renderSignals.store(0, std::memory_order_release);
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
    // RTLD_NEXT looks past this program's own definition, which would otherwise call itself. Two
    // threads may both look a name up at first use, but they store the same pointer, so no lock is
    // needed; a lock here would come straight back through the functions below.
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
std::atomic<ssize_t (*)(int, const void*, std::size_t)> libcWrite{nullptr};
std::atomic<std::size_t (*)(const void*, std::size_t, std::size_t, FILE*)> libcFwrite{nullptr};
std::atomic<int (*)(const char*, FILE*)> libcFputs{nullptr};
std::atomic<int (*)(FILE*, const char*, va_list)> libcVfprintf{nullptr};
std::atomic<void (*)(int, const char*, va_list)> libcVsyslog{nullptr};

bool isConsole(FILE* stream)
{
    return stream == stdout || stream == stderr;
}
std::atomic<void (*)(QObject*, const QMetaObject*, int, void**)> qtActivate{nullptr};

} // namespace

// Every Qt signal is sent through this; Qt's own is found under its mangled name.
void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** argv)
{
    // Counted at the emission, before Qt looks for receivers, so a signal counts once however many
    // slots it reaches.
    note(Deed::signal);
    // The mangled name spells out exactly this overload's parameters; if the signature changes,
    // the name must change with it, or the lookup finds nothing to call.
    libcs(qtActivate, "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv")(sender, meta, localSignalIndex, argv);
}

extern "C" {
// The allocator's entry points are linked by name rather than looked up with dlsym, which may
// itself allocate and so come back into malloc before the lookup is done.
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
    // Counts as one allocation, whether the block grows in place, moves or shrinks; no free is
    // noted for the old block.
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
    // Failure is told through the return value, as posix_memalign does, and `out` is left
    // untouched.
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}
void free(void* pointer)
{
    // Freeing null does nothing, so it isn't counted.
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
    // An attempt counts even when the mutex is busy and the call returns without it.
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

// The console: the C library's streams reach the file by calls of their own, so each is counted.
ssize_t write(int fd, const void* bytes, std::size_t count)
{
    // Only the two console descriptors count; writes to files, pipes and sockets pass through
    // unnoted.
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO)
        note(Deed::log);
    return libcs(libcWrite, "write")(fd, bytes, count);
}
std::size_t fwrite(const void* bytes, std::size_t size, std::size_t count, FILE* stream)
{
    if (isConsole(stream))
        note(Deed::log);
    return libcs(libcFwrite, "fwrite")(bytes, size, count, stream);
}
int fputs(const char* text, FILE* stream)
{
    if (isConsole(stream))
        note(Deed::log);
    return libcs(libcFputs, "fputs")(text, stream);
}
int puts(const char* text)
{
    note(Deed::log);
    // Goes straight to the C library's fputs, not the counting one above, so one puts is one log.
    // The newline is added here because fputs writes none.
    const int written = libcs(libcFputs, "fputs")(text, stdout);
    return written < 0 ? written : std::fputc('\n', stdout);
}
int vfprintf(FILE* stream, const char* format, va_list arguments)
{
    if (isConsole(stream))
        note(Deed::log);
    return libcs(libcVfprintf, "vfprintf")(stream, format, arguments);
}
int fprintf(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Calls the counting vfprintf above, which notes the deed, so noting it here as well would
    // count each call twice. vprintf and printf work the same way.
    const int written = vfprintf(stream, format, arguments);
    va_end(arguments);
    return written;
}
int vprintf(const char* format, va_list arguments)
{
    return vfprintf(stdout, format, arguments);
}
int printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return written;
}
// The system log.
void vsyslog(int priority, const char* format, va_list arguments)
{
    // Noted whatever the priority, so a message that the log mask then drops still counts.
    note(Deed::log);
    libcs(libcVsyslog, "vsyslog")(priority, format, arguments);
}
void syslog(int priority, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Passed through vsyslog above, which does the counting, so one syslog call is one log.
    vsyslog(priority, format, arguments);
    va_end(arguments);
}
}
#endif
