#pragma once

#include <functional>

// Hot keys and the remote device's listener pause while a modal window of
// the main window is open. Sections nest; inputs come back when the last
// one ends.
class OperatorInputGate {
public:
    // Opens a section for its lifetime.
    class Section {
    public:
        explicit Section(OperatorInputGate& gate) : m_gate(gate) { m_gate.Suspend(); }
        ~Section() { m_gate.Resume(); }
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        OperatorInputGate& m_gate;
    };

    // Told true when the first section opens and false when the last ends,
    // so the hot-key table and the remote listener follow the gate.
    void SetListener(std::function<void(bool suspended)> listener) { m_listener = std::move(listener); }

    void Suspend()
    {
        if (++m_depth == 1 && m_listener)
            m_listener(true);
    }
    // An unbalanced Resume is ignored rather than reopening inputs early.
    void Resume()
    {
        if (m_depth == 0)
            return;
        if (--m_depth == 0 && m_listener)
            m_listener(false);
    }
    bool IsSuspended() const { return m_depth > 0; }
    int Depth() const { return m_depth; }

private:
    int m_depth = 0;
    std::function<void(bool)> m_listener;
};
