#pragma once

#include "mainwindow/FrameActivity.h"
#include "mainwindow/MachineFunctionHost.h"
#include "mainwindow/OperatorCommandHost.h"

#include <functional>
#include <memory>

class GUI_Handler;
class MachineFunctionRunner;
class MachineState;
class OperatorCommands;
class OperatorInputGate;
class PrgExecState;
class ProgramSession;
class WorkOffsetTarget;
class wxWindow;

// The main window's spindle, coolant and torch toggles, its tool change,
// homing, user macros and work-offset choice: binds the buttons and hands
// each request to the headless runners. The hot keys reach the same runners.
class FrameMachineFunctions final : private MachineFunctionHost, private OperatorCommandHost {
public:
    struct Parts {
        wxWindow& frame;
        GUI_Handler& handler;
        ProgramSession& session;
        PrgExecState& exec;
        FrameActivity& activity;
        MachineState& state;
        WorkOffsetTarget& offsets;
        OperatorInputGate& inputs;
        std::function<BackEnd*()> machine;
        std::function<bool()> checkReady; // maintenance accepted
        std::function<void()> endHandwheelMode;
        std::function<void(int tool)> followTool;
        // The offset changed: read-outs, and the preview when rebuild is set.
        std::function<void(bool rebuild)> offsetsChanged;
        std::function<void(const std::string&)> print;
        std::function<void(bool keepOverrideMode)> resetHandSet;
        // The one check of the operator's rights.
        const ActionRights& rights;
    };

    explicit FrameMachineFunctions(Parts parts);
    ~FrameMachineFunctions() override;
    FrameMachineFunctions(const FrameMachineFunctions&) = delete;
    FrameMachineFunctions& operator=(const FrameMachineFunctions&) = delete;

    MachineFunctionRunner& Functions() { return *m_functions; }
    OperatorCommands& Commands() { return *m_commands; }

    // "Change Tool": refused while the machine is busy, then the dialog with
    // the operator's inputs paused.
    void OnChangeToolButton();
    // One axis (a channel), or all for a negative axis, by the user's right.
    void HomeAxis(int axis);
    // THC toggle as the toggles show it now.
    void ToggleThc();
    // The user macros of the macro folder into the "Custom" page's list of frame.
    static void FillUserMacroList(wxWindow& frame);
    // Main timer: a waiting tool change or homing run ends.
    // True when a homing run ended at this tick.
    bool Poll();
    // The torch toggles follow the current user's right; the other machine
    // functions follow the machine, the window and the user in EnableJogging.
    void ApplyRights();

private:
    void BindControls();
    // MachineFunctionHost
    bool CheckReady() override;
    bool CheckHoming() override;
    bool IsBusy() override;
    BackEnd* Machine() override { return m_parts.machine(); }
    void StartMacro(const std::string& line) override;
    bool ExecuteMdi(const std::string& line, int right) override;
    const ActionRights& Rights() const override { return m_parts.rights; }
    void FollowTool(int tool) override { m_parts.followTool(tool); }
    void Tell(const std::string& text) override { m_parts.print(text); }
    void Notify(const std::string& text) override;
    // OperatorCommandHost
    bool ConfirmAxisHoming(const std::string& axisName) override;
    void EndHandwheelMode() override { m_parts.endHandwheelMode(); }
    bool IsProgramRunning() override;
    void MarkMoved() override;
    void OffsetsChanged(bool rebuild) override { m_parts.offsetsChanged(rebuild); }
    void ResetHandSet(bool keepOverrideMode) override { m_parts.resetHandSet(keepOverrideMode); }

    Parts m_parts;
    std::unique_ptr<MachineFunctionRunner> m_functions;
    std::unique_ptr<OperatorCommands> m_commands;
};
