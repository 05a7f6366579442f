#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class Clock;

// Looks at how the PC is set up for real-time streaming and logs advice. It
// reads only: nothing on the system is changed, so there is nothing to undo.
class SystemAdvisor {
public:
    struct Facts {
        long rtPriorityLimit = 0;      // RLIMIT_RTPRIO soft limit
        bool canRaisePriority = false; // CAP_SYS_NICE in the effective set
        bool canUseRawNetwork = false; // CAP_NET_RAW in the effective set
        // Without it: whether raw sockets come another way (the helper),
        // else false with the reason. None: there is no other way.
        std::function<bool(std::string* why)> askRawNetwork;
    };

    // sysRoot stands for "/sys", procStat for "/proc/stat" (tests give
    // files of their own).
    SystemAdvisor(std::string sysRoot, Facts facts, std::string procStat = "/proc/stat");

    // The facts of this process; the capabilities from the "CapEff" line of
    // a /proc/<pid>/status text.
    static Facts ReadFacts(const std::string& procStatusPath = "/proc/self/status");

    // The advice lines, each also logged.
    std::vector<std::string> Advise() const;
    // Nothing was changed.
    void Restore() {}

    // A battery that powers the system (not a mouse's or a pen's), and
    // whether the system runs on it now.
    bool HasBattery() const;
    bool IsOnBattery() const;

    // Waits until the processor load of the whole system (from procStat)
    // stays below thresholdPercent for three samples in a row, sampled every
    // intervalMs, for at most timeoutMs; logs the outcome. False when it did
    // not settle, the file cannot be read or Stop was called.
    bool WaitForQuietLoad(Clock& clock, double thresholdPercent = 10, int timeoutMs = 30000, int intervalMs = 500);
    // Ends a wait at once (from another thread).
    void Stop();

private:
    struct CpuTimes {
        unsigned long long idle = 0, total = 0;
    };
    bool ReadCpuTimes(CpuTimes& times) const;

    std::string m_sysRoot;
    Facts m_facts;
    std::string m_procStat;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
};
