#pragma once

// What the override sliders, their reset buttons, the maintenance toggle and the
// function buttons ask of the main window.
class GuiCommands {
public:
    virtual ~GuiCommands() = default;
    virtual void SetFeedOverride(double percent) = 0;
    virtual void SetSpindleOverride(double percent) = 0;
    virtual void SetThcOverride(double percent) = 0;
    virtual void ToggleMaintenance(bool on) = 0;
    virtual void DispatchFunctionButton(int number, bool pressed) = 0;
};
