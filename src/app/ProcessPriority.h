#pragma once

#include <functional>

// Raises the scheduling priority of the whole process while the machine is
// controlled, where the system permits it (CAP_SYS_NICE or a negative nice
// limit), and puts it back at the end. Both outcomes are logged.
class ProcessPriority {
public:
    // The process's nice value, and a setter answering 0 or an errno.
    struct Nice {
        std::function<int()> get;
        std::function<int(int)> set;
    };
    static Nice System();
    // Five steps above the normal level: ahead of desktop work, well below
    // the real-time threads' own priorities.
    static constexpr int Raised = -5;

    explicit ProcessPriority(Nice nice = System());
    ~ProcessPriority();
    ProcessPriority(const ProcessPriority&) = delete;
    ProcessPriority& operator=(const ProcessPriority&) = delete;

    // True when the process runs at `Raised` or higher afterwards.
    bool Raise();
    // The nice value from before Raise; nothing when it did not change it.
    void Restore();

private:
    Nice m_nice;
    bool m_changed = false;
    int m_saved = 0;
};
