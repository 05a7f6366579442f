#pragma once

#include <cstdint>

// What the start-up load measurement reads: the process's processor time,
// the monotonic wall time and the number of online processors.
class CpuClocks {
public:
    virtual ~CpuClocks() = default;
    virtual int64_t ProcessCpuNanos() = 0;
    virtual int64_t MonotonicNanos() = 0;
    virtual int OnlineProcessors() = 0;
};
