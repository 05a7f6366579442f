#pragma once

#include <optional>
#include <string>

// Who holds the main window's parser. A load, a preview rebuild or a
// run-from fast-forward works on it (usually on a worker) and must not be
// disturbed: a start, an MDI line or a run-from is refused meanwhile, a load
// asked for during a load is refused, one asked for during a rebuild or
// run-from scan is remembered (only the last one counts) and a rebuild
// request merges into one pass afterwards. All calls on the GUI thread.
class ParserOwner {
public:
    enum class Job { None, Load, Rebuild, FastForward };

    // What to do once a job has ended.
    struct FollowUp {
        std::optional<std::string> load; // a load was asked for meanwhile (it rebuilds too)
        bool rebuild = false;            // only a rebuild was asked for
    };

    bool IsBusy() const { return m_job != Job::None; }
    Job Owner() const { return m_job; }

    // True when the job may start now; false when another job holds the parser.
    bool Begin(Job job);
    // Ends the running job and hands over what was asked for meanwhile.
    FollowUp End();

    // A load runs: another one is refused, not remembered (the operator
    // waits for it or aborts it).
    bool RefusesLoad() const { return m_job == Job::Load; }
    // True when the load may start now; otherwise it is remembered, unless
    // RefusesLoad.
    bool RequestLoad(const std::string& path);
    const std::optional<std::string>& PendingLoad() const { return m_pendingLoad; }
    // True when the rebuild may start now; otherwise it is remembered once.
    bool RequestRebuild();

    // The operator's message when a start, MDI line or run-from is refused
    // while job runs (they are refused whenever IsBusy).
    static std::string RefusalText(Job job);

private:
    Job m_job = Job::None;
    std::optional<std::string> m_pendingLoad;
    bool m_pendingRebuild = false;
};
