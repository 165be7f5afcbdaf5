/*
 * Asks glibc to release free heap memory; does nothing with other C libraries.
 */
#include "platform/base/freed_memory.h"

#include <malloc.h>

namespace sorv {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

} // namespace sorv
