#pragma once

// What closing the main window asks of it and does to it.
class CloseHost {
public:
    virtual ~CloseHost() = default;
    // The power-off option: only the power-off button ends the program.
    virtual bool PowerOffOnly() const = 0;
    // Ends hand-wheel jogging when the window is in hand-wheel mode.
    virtual void EndHandwheelMode() = 0;
    // Shows "Machine running" and returns true while the machine works.
    virtual bool RefuseWhileBusy() = 0;
    virtual void StartShutdownMacro() = 0;
    virtual bool IsBackEndBusy() const = 0;
    // "Stop and close"? true: stop the machine now.
    virtual bool AskStopAndClose() = 0;
    virtual void StopBackEnd() = 0;
    // Operator inputs off, timer stopped, outputs off, settings saved, the window goes.
    virtual void FinishClose() = 0;
};
