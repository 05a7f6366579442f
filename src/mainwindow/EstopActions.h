#pragma once

#include <string>

// What the emergency-stop logic reads from and does to the rest of the main window.
class EstopActions {
public:
    virtual ~EstopActions() = default;
    // The status pictures and their tool tips.
    virtual void ShowMachineStatus(int status) = 0;
    virtual bool IsProgramRunning() const = 0;
    virtual bool IsBackEndBusy() const = 0;
    // The chain stage's run mode; 3 while the stop or end macro after a program runs.
    virtual int RunMode() const = 0;
    virtual void StopBackEnd() = 0;
    virtual void AllOutputsOff() = 0;
    // Mode bits 0..3: spindle both ways, mist, flood.
    virtual void ClearSpindleAndCoolantBits() = 0;
    virtual void EnableJogging() = 0;
    virtual void LeaveMaintenanceMode() = 0;
    virtual void StartMacro(const std::string& line) = 0;
    virtual void RefreshSpindleAndCoolant() = 0;
    virtual void QueueSetOutput(int signal, bool on) = 0;
};
