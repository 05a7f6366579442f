#pragma once

// The back-end's input and output signals as the logic array and the
// machine-stop texts read and switch them. Numbers are always 0..2047 here.
class BackEndSignals {
public:
    virtual ~BackEndSignals() = default;
    virtual bool GetInput(int signal) const = 0;
    // Last commanded state of an output.
    virtual bool GetOutputState(int signal) const = 0;
    // Switches at once, not in step with the motion queue.
    virtual void SetOutputUnbuffered(int signal, bool on) = 0;
};
