#pragma once

// Re-entry guard and idle wake-up count of a repeating GUI timer. A modal
// dialog opened inside a tick runs a nested event loop in which the timer
// fires again; that nested tick must not run the tick's work a second time.
class TimerTickGuard {
public:
    // Held for the length of one tick; Entered() is false for a nested one.
    class Scope {
    public:
        explicit Scope(TimerTickGuard& guard) : m_guard(guard), m_entered(guard.m_depth++ == 0)
        {
            if (!m_entered)
                ++m_guard.m_nestedTicks;
        }
        ~Scope() { --m_guard.m_depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool Entered() const { return m_entered; }

    private:
        TimerTickGuard& m_guard;
        bool m_entered;
    };

    bool IsInTick() const { return m_depth > 0; }
    // Ticks that found another one running, since construction.
    int NestedTicks() const { return m_nestedTicks; }

    // Counts a full tick; true on the second one in a row without idle
    // processing (ResetIdleTicks), when the caller wakes the idle processing.
    bool IdleWakeDue();
    // The application's idle processing ran.
    void ResetIdleTicks() { m_idleTicks = 0; }

private:
    int m_depth = 0;
    int m_nestedTicks = 0;
    int m_idleTicks = 0;
};
