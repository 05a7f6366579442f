#pragma once

#include <cstdint>

// The inputs and outputs the safety logic reads and switches, and the one
// module call it makes. Implemented by the real machine on its worker thread.
class SafetyIo {
public:
    virtual ~SafetyIo() = default;

    virtual bool GetInput(int signal) const = 0;
    virtual bool GetOutputState(int signal) const = 0;
    // immediate: switched at once instead of in step with the queued motion.
    virtual void SetOutput(int signal, bool on, bool immediate) = 0;
    virtual bool IsOutputAssigned(int signal) const = 0;
    // Discards the motion queued in the controller module.
    virtual void ClearBuffer() = 0;
    // The controller module's input word, for the log.
    virtual uint32_t ControllerInputs() const { return 0; }
};
