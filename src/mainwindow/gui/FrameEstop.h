#pragma once

#include "mainwindow/EstopActions.h"
#include "mainwindow/EstopMonitor.h"

#include <functional>

class BackEnd;
class GUI_Handler;
class MachineState;
class PrgExecState;
class ProgramSession;

// The emergency-stop and door handling of the main window, run from its main
// timer: the status pictures, the traffic light outputs, the program stop,
// the deferred "everything off" and the startup macro.
class FrameEstop final : public EstopActions {
public:
    struct Parts {
        GUI_Handler& handler;
        PrgExecState& execState;
        ProgramSession& session;
        MachineState& state;
        std::function<BackEnd*()> machine;
        std::function<void()> enableJogging;
        // Switches every output off; empty when the machine has none.
        std::function<void()> allOutputsOff;
        // Maintenance mode off, as the window's toggle shows it; empty: the back-end is told directly.
        std::function<void()> leaveMaintenance;
        // Whether maintenance mode (the open-door override) is on; empty: never.
        std::function<bool()> maintenanceMode;
    };

    explicit FrameEstop(Parts parts) : m_parts(std::move(parts)), m_monitor(*this) {}

    // One main-timer tick with the active back-end's status.
    void Tick(int machineStatus, FrameActivity activity);
    EstopMonitor& Monitor() { return m_monitor; }

    void ShowMachineStatus(int status) override;
    bool IsProgramRunning() const override;
    bool IsBackEndBusy() const override;
    int RunMode() const override { return 0; }
    void StopBackEnd() override;
    void AllOutputsOff() override;
    void ClearSpindleAndCoolantBits() override;
    void EnableJogging() override;
    void LeaveMaintenanceMode() override;
    void StartMacro(const std::string& line) override;
    void RefreshSpindleAndCoolant() override;
    void QueueSetOutput(int signal, bool on) override;

private:
    Parts m_parts;
    EstopMonitor m_monitor;
};
