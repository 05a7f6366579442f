#pragma once

#include <cstdint>

// The wait for an idle back-end while the main window closes. It runs from
// the main timer, so the window stays live (a shutdown macro may still ask
// the operator something); after a while the operator is offered to stop
// the machine and close, and a stopped machine gets a bounded time to settle.
class CloseWait {
public:
    enum class Action {
        Wait,         // still busy: tick again later
        Proceed,      // idle: go on closing
        AskStop,      // busy too long: offer "stop and close"
        ForceProceed, // stopped, but still busy after the grace time: close anyway
    };

    CloseWait(int64_t patienceMicros, int64_t graceMicros) : m_patience(patienceMicros), m_grace(graceMicros) {}

    void Begin(int64_t nowMicros);
    Action Tick(int64_t nowMicros, bool busy);
    // The operator's answer to AskStop: the machine was told to stop, or keep waiting.
    void StopChosen(int64_t nowMicros);
    void KeepWaiting(int64_t nowMicros);

    bool IsActive() const { return m_active; }
    void Cancel() { m_active = false; }

private:
    int64_t m_patience;
    int64_t m_grace;
    int64_t m_since = 0;
    bool m_active = false;
    bool m_asking = false;
    bool m_stopped = false;
};
