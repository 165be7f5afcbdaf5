/*
 * Replaces the process's malloc family, operator new and operator delete with forwarders to
 * glibc's `__libc_` functions, and tallies the calls that hand out memory. Each such call first
 * passes through note(), which adds one only while the calling thread's flag is up. begin() zeroes
 * the tally and raises the flag, end() lowers it and returns the tally, so the two must be called
 * on the same thread. A sanitizer build leaves the forwarders out, and end() then returns 0.
 */
#include "alloc_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local int64_t counted = 0;

#if !defined(SORV_SANITIZER_BUILD)
inline void note()
{
    if (counting)
        ++counted;
}
#endif

} // namespace

namespace sorv::capture::test {

#if defined(SORV_SANITIZER_BUILD)
bool AllocationCounter::available()
{
    return false;
}
#else
bool AllocationCounter::available()
{
    return true;
}
#endif

void AllocationCounter::begin()
{
    counted = 0;
    counting = true;
}

int64_t AllocationCounter::end()
{
    counting = false;
    return counted;
}

} // namespace sorv::capture::test

#if !defined(SORV_SANITIZER_BUILD)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
    note();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    note();
    return __libc_calloc(count, size);
}
// A realloc counts as one allocation even when the block grows or shrinks in place.
void* realloc(void* pointer, size_t size)
{
    note();
    return __libc_realloc(pointer, size);
}
void free(void* pointer)
{
    __libc_free(pointer);
}
void* memalign(size_t alignment, size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    note();
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return 12; // ENOMEM
    *out = pointer;
    return 0;
}
}

void* operator new(size_t size)
{
    // This malloc is the one above and does the counting, so one new adds one, not two.
    if (void* pointer = malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* pointer) noexcept
{
    free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    free(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    free(pointer);
}
#endif
