#pragma once

// Counts every allocation of a test program made while counting is switched on for the calling
// thread (CountAllocationsHere): malloc, calloc, realloc and the aligned allocations, and operator
// new through them.
// - In a plain build the program defines the C allocator's entry points itself, which takes them
//   over for the whole process (the executable comes first in the dynamic linker's search), and
//   hands each call on to glibc's own allocator. Allocations that glibc makes internally, from
//   inside its own functions, do not pass through them.
// - Under AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator (defining malloc
//   here would pull its allocations out of the sanitizer's bookkeeping): its allocation hook
//   counts instead, and it sees every allocation, glibc's internal ones included.
// - On Windows the C runtime's allocator cannot be taken over from the program: operator new is
//   counted where the program defines it, as the only way the instrument's code allocates.
// It defines the program's allocator: include it in ONE source file of a test program, after
// every other header (its definitions must match the declarations those bring).

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>
#ifndef _WIN32
 #include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRELVANIX_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define BRELVANIX_SANITIZER_ALLOCATOR 1
 #endif
#endif

namespace
{
// Volatile: the compiler takes malloc for a builtin that reads no memory of ours, and would drop
// the switching on and off around a call it can see.
thread_local volatile bool countingAllocations = false;
thread_local long allocationsSeen = 0;

inline void noteAllocation() noexcept
{
    if (countingAllocations)
        ++allocationsSeen;
}

struct CountAllocationsHere
{
    CountAllocationsHere() { countingAllocations = true; }
    ~CountAllocationsHere() { countingAllocations = false; }
};
} // namespace

#if BRELVANIX_SANITIZER_ALLOCATOR
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
namespace
{
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks ([] (const volatile void*, std::size_t) { noteAllocation(); },
                                                                       [] (const volatile void*) {})
                            != 0;
} // namespace
#elif defined(_WIN32)
namespace
{
const bool hooksInstalled = true;
} // namespace
#else
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p) { __libc_free (p); }

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* valloc (std::size_t size)
{
    noteAllocation();
    return __libc_memalign ((std::size_t) sysconf (_SC_PAGESIZE), size);
}

void* pvalloc (std::size_t size)
{
    noteAllocation();
    const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
    return __libc_memalign (page, (size + page - 1) / page * page);
}
}
namespace
{
const bool hooksInstalled = true;
} // namespace
#endif

namespace
{
void* allocate (std::size_t size)
{
#if defined(_WIN32) && ! BRELVANIX_SANITIZER_ALLOCATOR
    noteAllocation();
#endif
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every operator new goes through malloc, where it is counted (on Windows, here).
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
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
// Keeps the compiler from dropping an allocation whose result nothing reads.
void keep (void* p) { asm volatile ("" : : "g"(p) : "memory"); }
} // namespace
