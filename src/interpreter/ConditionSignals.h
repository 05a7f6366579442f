#pragma once

// The signal states a condition reads: inputs and outputs of the active
// back-end and the nets of the logic array. The main window registers the
// implementation that reaches them; without one every signal reads off.
class ConditionSignals {
public:
    virtual ~ConditionSignals() = default;
    virtual bool GetInput(int signal) const = 0;
    virtual bool GetOutputState(int signal) const = 0;
    virtual bool GetNet(int net) const = 0;

    static void SetActive(const ConditionSignals* signals);
    static const ConditionSignals* GetActive();
};
