#pragma once

class CpuClocks;

// The share of the whole machine's processor capacity this process used
// since the last reading: one busy core of four reads 25 percent.
class CpuLoadMeter {
public:
    static constexpr double WarnAbovePercent = 45.0;

    // Takes the baseline now.
    explicit CpuLoadMeter(CpuClocks& clocks);

    // Load since the baseline in percent; the baseline moves to now.
    double ReadPercent();

    // The start-up warns only above the threshold, not at it.
    static bool NeedsWarning(double percent) { return percent > WarnAbovePercent; }

private:
    CpuClocks& m_clocks;
    long long m_cpuAtBase;
    long long m_wallAtBase;
};
