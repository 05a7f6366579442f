#pragma once

#include <cstdint>

// What the module I/O needs of the real-machine back-end around it: the parts
// of start-up, polling and shut-down that work on the back-end's own state.
class ModuleIoHost {
public:
    virtual ~ModuleIoHost() = default;

    // Machine parameters, compensation and overrides before streaming starts;
    // fills the counts of the actual position for the first position record.
    virtual void PrepareMachine(int32_t* counts, int n) = 0;
    // The trace buffer from the first position record's reference on.
    virtual void StartTrace(int bufferLimit, uint16_t firstReference) = 0;
    virtual void EndTrace() = 0;
    // An output switched at once through the worker (servo enable, charge pump).
    virtual void SwitchOutput(int signal, bool on) = 0;
    // Position and trace read-back after a successful status poll.
    virtual void ReadBack(int bufferLevel, uint16_t status) = 0;
    // One step of the safety logic; IsHalted afterwards.
    virtual void SafetyStep(int bufferLevel, uint16_t status) = 0;
    virtual bool IsHalted() const = 0;
    // A failed driver call: the network error message, the primary module closed.
    virtual void ReportDriverFailure() = 0;
    virtual void ServosOff() = 0;
    // 0 none, 1 network hand-set, 3 USB hand-wheel.
    virtual int HandwheelKind() const = 0;
    // Count, event time and stamp last given for a USB hand-wheel.
    virtual void UsbHandwheel(int32_t values[3]) const = 0;
    virtual bool IsHandwheelJogActive() const = 0;
};
