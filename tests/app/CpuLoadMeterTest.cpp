/*
 * Drives the load meter with hand-set clocks, so its percentages can be worked out exactly, and
 * then checks the warning threshold and the real system clocks. The meter keeps a reference to the
 * clocks, so a test changes their fields between readings.
 */
#include "app/CpuLoadMeter.h"
#include "app/CpuClocks.h"
#include "app/SystemCpuClocks.h"

#include <gtest/gtest.h>

namespace {

class FakeCpuClocks : public CpuClocks {
public:
    int64_t ProcessCpuNanos() override { return cpu; }
    int64_t MonotonicNanos() override { return wall; }
    int OnlineProcessors() override { return processors; }
    // Starting away from zero makes the first reading depend on the baseline taken at
    // construction.
    int64_t cpu = 5'000'000;
    int64_t wall = 70'000'000;
    int processors = 4;
};

TEST(CpuLoadMeter, SharesBusyTimeOverAllProcessorsAndMovesTheBaseline)
{
    FakeCpuClocks clocks;
    CpuLoadMeter meter(clocks);
    // One of four cores busy for two seconds.
    clocks.cpu += 2'000'000'000;
    clocks.wall += 2'000'000'000;
    // 2 s of processor time over 2 s on 4 processors is 2 / 8, or 25%.
    EXPECT_DOUBLE_EQ(meter.ReadPercent(), 25.0);
    // Idle for a second since that reading.
    clocks.wall += 1'000'000'000;
    EXPECT_DOUBLE_EQ(meter.ReadPercent(), 0.0);
    // Two cores busy on a two-processor machine.
    clocks.processors = 2;
    clocks.cpu += 2'000'000'000;
    clocks.wall += 1'000'000'000;
    // 2 s over 1 s on 2 processors is 2 / 2, or 100%.
    EXPECT_DOUBLE_EQ(meter.ReadPercent(), 100.0);
}

TEST(CpuLoadMeter, NoElapsedTimeReadsZero)
{
    FakeCpuClocks clocks;
    CpuLoadMeter meter(clocks);
    // The wall clock stands still here, which would otherwise mean dividing by zero.
    clocks.cpu += 1000;
    EXPECT_EQ(meter.ReadPercent(), 0.0);
}

TEST(CpuLoadMeter, WarnsOnlyAboveTheThreshold)
{
    struct Case {
        double percent;
        bool warn;
    };
    for (Case c : {Case{25.0, false}, Case{45.0, false}, Case{45.1, true}, Case{100.0, true}})
        EXPECT_EQ(CpuLoadMeter::NeedsWarning(c.percent), c.warn) << c.percent;
}

TEST(CpuLoadMeter, SystemClocksAdvanceAndCountProcessors)
{
    SystemCpuClocks clocks;
    EXPECT_GE(clocks.OnlineProcessors(), 1);
    const int64_t wall = clocks.MonotonicNanos();
    const int64_t cpu = clocks.ProcessCpuNanos();
    // volatile keeps the compiler from removing the loop that uses up processor time.
    volatile double sink = 0;
    for (int i = 0; i < 2'000'000; ++i)
        sink = sink + i * 0.5;
    EXPECT_GT(clocks.MonotonicNanos(), wall);
    EXPECT_GT(clocks.ProcessCpuNanos(), cpu);
}

} // namespace
