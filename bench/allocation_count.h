// Heap allocations of the whole process, counted by the malloc family that a
// benchmark binary linking allocation_count.cpp puts in front of the C
// library's. Qt's containers allocate with malloc, operator new ends in it too.
#pragma once

#include <cstdint>

namespace dvpbench {

// Calls of malloc, calloc and realloc since the process started.
uint64_t AllocationCalls();

} // namespace dvpbench
