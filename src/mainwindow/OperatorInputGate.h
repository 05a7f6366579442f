#pragma once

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

    void Suspend() { ++m_depth; }
    // An unbalanced Resume is ignored rather than reopening inputs early.
    void Resume()
    {
        if (m_depth > 0)
            --m_depth;
    }
    bool IsSuspended() const { return m_depth > 0; }
    int Depth() const { return m_depth; }

private:
    int m_depth = 0;
};
