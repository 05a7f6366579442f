#pragma once

#include "app/CpuClocks.h"

// The clocks of the running process (CLOCK_PROCESS_CPUTIME_ID, CLOCK_MONOTONIC).
class SystemCpuClocks : public CpuClocks {
public:
    int64_t ProcessCpuNanos() override;
    int64_t MonotonicNanos() override;
    int OnlineProcessors() override;
};
