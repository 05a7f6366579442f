/*
 * Reads process CPU time and monotonic time in nanoseconds, and counts the online processors.
 */
#include "app/SystemCpuClocks.h"

#include <ctime>
#include <unistd.h>

namespace {

int64_t Read(clockid_t id)
{
    timespec ts{};
    // A clock that cannot be read gives 0.
    if (clock_gettime(id, &ts) != 0)
        return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

int64_t SystemCpuClocks::ProcessCpuNanos()
{
    return Read(CLOCK_PROCESS_CPUTIME_ID);
}

int64_t SystemCpuClocks::MonotonicNanos()
{
    return Read(CLOCK_MONOTONIC);
}

int SystemCpuClocks::OnlineProcessors()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // At least 1, even when sysconf fails with -1.
    return n > 0 ? static_cast<int>(n) : 1;
}
