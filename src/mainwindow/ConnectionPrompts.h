#pragma once

// The module search and the operator's choices while the main window connects the hardware.
class ConnectionPrompts {
public:
    enum Answer { OpenDialog, Retry, DemoMode };
    // Simulate: the operator was told at the start already; the simulation
    // runs this time and the hardware stays chosen for a start with access.
    enum NetworkCheck { NoProblem = 2, RunDemo = 8, Quit = 16, Simulate = 32 };

    virtual ~ConnectionPrompts() = default;
    // Opens every listed module: 0 none found, 1 firmware too old, 2 and above usable.
    virtual int CheckModulesOpen() = 0;
    // The driver's pending error; no adapter asks to run in demo mode or quit.
    virtual NetworkCheck CheckNetworkProblem() = 0;
    // "Hardware problem": open the set-up dialog, retry or demo mode.
    virtual Answer AskHardwareProblem() = 0;
    // The set-up dialog; it may store a new demo-mode choice.
    virtual void OpenHardwareDialog() = 0;
    // "DemoMode": bit 0 demo, bit 1 connect the hardware, 0 undecided.
    virtual int GetDemoMode() const = 0;
    virtual void SetDemoMode(int mode) = 0;
    virtual void DropModules() = 0;
    // The window goes: a question still waiting for the operator is answered
    // as dismissed and no new one is asked, so the search ends with nothing decided.
    virtual void Withdraw() {}
    virtual bool Withdrawn() const { return false; }
};
