#pragma once

// Counts malloc calls made by the testing thread by standing in for malloc
// (glibc only; not with the sanitizers, which bring their own). Include in
// exactly one file of a test program; DZ_COUNT_MALLOC says whether it counts.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DZ_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DZ_COUNT_MALLOC 0
#endif
#endif
#if !defined(DZ_COUNT_MALLOC) && defined(__GLIBC__)
#define DZ_COUNT_MALLOC 1
#endif

namespace malloc_counter {
inline thread_local bool counting = false;
inline thread_local long allocations = 0;
} // namespace malloc_counter

#if DZ_COUNT_MALLOC
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size)
{
    if (malloc_counter::counting)
        ++malloc_counter::allocations;
    return __libc_malloc(size);
}
#endif

template <typename F> long CountAllocations(F&& f)
{
    malloc_counter::allocations = 0;
    malloc_counter::counting = true;
    f();
    malloc_counter::counting = false;
    return malloc_counter::allocations;
}
