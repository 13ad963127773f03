// Every allocation of this test program with operator new passes through here, so that the editor
// tests can see how much memory objects hold. The size of a block is asked of the allocator itself
// (malloc_usable_size), so a block is taken back with exactly the count it was handed out with.
#include "editor/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace
{
std::atomic<long long> bytesInUse { 0 };

void* allocate (std::size_t size)
{
    void* p = std::malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    bytesInUse.fetch_add ((long long) malloc_usable_size (p), std::memory_order_relaxed);
    return p;
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;
    bytesInUse.fetch_sub ((long long) malloc_usable_size (p), std::memory_order_relaxed);
    std::free (p);
}
} // namespace

long long brelvanix::test::heapBytesInUse()
{
    return bytesInUse.load (std::memory_order_relaxed);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
