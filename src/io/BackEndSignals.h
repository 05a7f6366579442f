#pragma once

// The back-end's input and output signals as the logic array and the
// machine-stop texts read and switch them. Numbers are always 0..2047 here.
class BackEndSignals {
public:
    virtual ~BackEndSignals() = default;
    virtual bool GetInput(int signal) const = 0;
    // The scaled value of an analogue (ranged Modbus) input, else 0.
    virtual double GetAnalogInput(int signal) const
    {
        (void)signal;
        return 0.0;
    }
    // The input is defined but reads from no module, net or register.
    virtual bool IsInputUnwired(int signal) const
    {
        (void)signal;
        return false;
    }
    // Last commanded state of an output.
    virtual bool GetOutputState(int signal) const = 0;
    // Switches at once, not in step with the motion queue.
    virtual void SetOutputUnbuffered(int signal, bool on) = 0;
};
