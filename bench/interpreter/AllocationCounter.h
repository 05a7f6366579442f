#pragma once

#include <cstdint>

// Heap allocations made through operator new since the program started
// (AllocationCounter.cpp replaces the global operators).
int64_t AllocationCount();
