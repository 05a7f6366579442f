#pragma once

#include <cstddef>

// Fresh memory is faulted in page by page; in pages of 2 MB a large buffer
// faults a few hundred times less often. Only advice: where the kernel does
// not take it, the pages stay small. Covers the whole 2 MB pages inside
// [data, data + size).
void PreferHugePages(void* data, std::size_t size);
