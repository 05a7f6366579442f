#pragma once

// The mapped input and output signals a simulated machine reads and writes.
// A signal that is not mapped has no state (null).
class SignalStates {
public:
    virtual ~SignalStates() = default;
    virtual const bool* GetInput(int signal) const = 0;
    virtual bool* GetOutput(int signal) = 0;
};
