#pragma once

// The signal states a condition reads: inputs and outputs of the active
// back-end and the nets of the logic array. Whoever builds the machine binds
// the implementation that reaches them into the parser (GCodeParser::Bind).
class ConditionSignals {
public:
    virtual ~ConditionSignals() = default;
    virtual bool GetInput(int signal) const = 0;
    virtual bool GetOutputState(int signal) const = 0;
    virtual bool GetNet(int net) const = 0;
};
