/*
 * Turns the growth of processor time and wall time between two readings into a percentage of the
 * whole machine's capacity.
 */
#include "app/CpuLoadMeter.h"

#include "app/CpuClocks.h"

CpuLoadMeter::CpuLoadMeter(CpuClocks& clocks)
    : m_clocks(clocks), m_cpuAtBase(clocks.ProcessCpuNanos()), m_wallAtBase(clocks.MonotonicNanos())
{}

double CpuLoadMeter::ReadPercent()
{
    const long long cpu = m_clocks.ProcessCpuNanos();
    const long long wall = m_clocks.MonotonicNanos();
    const double busy = static_cast<double>(cpu - m_cpuAtBase);
    const double elapsed = static_cast<double>(wall - m_wallAtBase);
    m_cpuAtBase = cpu;
    m_wallAtBase = wall;
    const int processors = m_clocks.OnlineProcessors();
    // No time passed: nothing measured, nothing to warn about.
    if (elapsed <= 0 || processors <= 0)
        return 0.0;
    // Example: 2 s of processor time within 4 s on 4 processors gives 100 * 0.5 / 4 = 12.5.
    return 100.0 * (busy / elapsed) / processors;
}
