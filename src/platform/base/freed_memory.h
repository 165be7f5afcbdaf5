#pragma once

// Hands the memory the allocator keeps after a burst of work back to the system: the free pages of
// every thread's heap, such as those a load on several threads leaves behind once its temporaries
// are freed. Costs a walk over the heaps (milliseconds); for after a burst, never in a loop.
//
// Threads: any but the real-time one (it takes the allocator's locks).

namespace sorv {

void returnFreedMemory();

} // namespace sorv
