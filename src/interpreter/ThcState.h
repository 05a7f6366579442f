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

    void SetMachineState(MachineState* state) { m_machineState = state; }
    MachineState* GetMachineState() const { return m_machineState; }

    bool RequestOn();
    void RequestOff();
    bool SetArcOk(bool on);
    void Arm();
    void Disarm();
    void SetAutoMode(bool on) { m_autoMode = on; }
    bool GetAutoMode() const { return m_autoMode; }
    bool TakeActivated();
    bool GetArcOk() const { return m_arcOk; }
    bool IsActive() const { return m_active; }
    bool IsArmed() const { return m_armed; }

private:
    bool ModeBit(int n) const;
    void SetModeBit(int n, bool on);

    // Written by the worker thread, read by the GUI thread without a lock.
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_arcOk{false};
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_autoMode{false};
    std::atomic<bool> m_activated{false};
    MachineState* m_machineState = nullptr;
};
