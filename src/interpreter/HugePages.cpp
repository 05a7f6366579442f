/*
 * Rounds a buffer inwards to 2 MB bounds before advising the kernel.
 */
#include "interpreter/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

void PreferHugePages(void* data, std::size_t size)
{
    constexpr uintptr_t Huge = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Huge - 1) & ~(Huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(Huge - 1);
    // A small buffer can leave end below begin, where the length would wrap.
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
