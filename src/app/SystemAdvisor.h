#pragma once

#include <string>
#include <vector>

// Looks at how the PC is set up for real-time streaming and logs advice. It
// reads only: nothing on the system is changed, so there is nothing to undo.
class SystemAdvisor {
public:
    struct Facts {
        long rtPriorityLimit = 0;      // RLIMIT_RTPRIO soft limit
        bool canRaisePriority = false; // CAP_SYS_NICE in the effective set
        bool canUseRawNetwork = false; // CAP_NET_RAW in the effective set
    };

    // sysRoot stands for "/sys" (tests give a folder of their own).
    SystemAdvisor(std::string sysRoot, Facts facts);

    // The facts of this process; the capabilities from the "CapEff" line of
    // a /proc/<pid>/status text.
    static Facts ReadFacts(const std::string& procStatusPath = "/proc/self/status");

    // The advice lines, each also logged.
    std::vector<std::string> Advise() const;
    // Nothing was changed.
    void Restore() {}

private:
    std::string m_sysRoot;
    Facts m_facts;
};
