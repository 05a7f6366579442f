#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

// The resident memory of this process around a piece of work, for the
// import benchmarks' memory goals.
namespace ResidentMemory {

// A value of /proc/self/status in bytes (VmRSS, VmHWM).
inline long long StatusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::atoll(line.c_str() + prefix.size()) * 1024;
    return -1;
}

// Starts a new peak at the present resident size.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Phase {
    double seconds;
    long long peak;  // the highest resident size during the phase
    long long after; // the resident size at its end
};

inline Phase Measure(const std::function<void()>& f)
{
    ResetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {s, StatusBytes("VmHWM"), StatusBytes("VmRSS")};
}

} // namespace ResidentMemory
