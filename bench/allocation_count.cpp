#include "allocation_count.h"

#include <atomic>
#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<uint64_t> g_allocationCalls{0};

void Count()
{
    g_allocationCalls.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// Interposed for every library of the process: the executable's definitions
// come first in symbol lookup.
extern "C" {

void *malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    Count();
    return __libc_realloc(pointer, size);
}

void free(void *pointer)
{
    __libc_free(pointer);
}

} // extern "C"

namespace dvpbench {

uint64_t AllocationCalls()
{
    return g_allocationCalls.load(std::memory_order_relaxed);
}

} // namespace dvpbench
