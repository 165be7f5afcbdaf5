#pragma once

#include <cstdint>

namespace sorv::capture::test {

// Counts heap allocations made by this thread while a counting scope is open. The process's
// malloc family and operator new are replaced (in alloc_counter.cpp) so that allocations inside
// a dlopen'ed plug-in are seen too. Not available under the address and thread sanitizers, which own malloc.
class AllocationCounter {
public:
    static bool available();
    static void begin();
    static int64_t end(); // allocations since begin()
};

} // namespace sorv::capture::test
