#pragma once

#include <atomic>

class MachineState;

// Torch-height-control state of one chain stage. The request (bit 17) and
// arc-OK (bit 18) bits live in the bound machine state's mode word.
class ThcState {
public:
    ThcState() = default;
    virtual ~ThcState();
    ThcState(const ThcState&) = delete;
    ThcState& operator=(const ThcState&) = delete;

    void SetMachineState(MachineState* state) { machineState = state; }
    MachineState* GetMachineState() const { return machineState; }

    bool RequestOn();
    void RequestOff();
    bool SetArcOk(bool on);
    void Arm();
    void Disarm();
    void SetAutoMode(bool on) { autoMode = on; }
    bool GetAutoMode() const { return autoMode; }
    bool TakeActivated();
    bool GetArcOk() const { return arcOk; }
    bool IsActive() const { return active; }
    bool IsArmed() const { return armed; }

private:
    bool ModeBit(int n) const;
    void SetModeBit(int n, bool on);

    // Written by the worker thread, read by the GUI thread without a lock.
    std::atomic<bool> active{false};
    std::atomic<bool> arcOk{false};
    std::atomic<bool> armed{false};
    std::atomic<bool> autoMode{false};
    std::atomic<bool> activated{false};
    MachineState* machineState = nullptr;
};
