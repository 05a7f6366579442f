#pragma once

#include <string>

class ActionRights;
class BackEnd;

// What the homing, user-macro and work-offset commands need of the main window.
class OperatorCommandHost {
public:
    virtual ~OperatorCommandHost() = default;
    // Homed, homing optional, or the operator's answer to the homing question.
    virtual bool CheckHoming() = 0;
    // The machine may move (maintenance accepted); prints the reason when not.
    virtual bool CheckReady() = 0;
    // Runs a line as an MDI command once the user holds right (told when not).
    virtual bool ExecuteMdi(const std::string& line, int right) = 0;
    // The operator's rights, asked before homing or a macro starts.
    virtual const ActionRights& Rights() const = 0;
    // Null without a machine.
    virtual BackEnd* Machine() = 0;
    // "Homing axis ..." with OK and Cancel (answered at once once the operator ticked "don't show again").
    virtual bool ConfirmAxisHoming(const std::string& axisName) = 0;
    virtual void EndHandwheelMode() = 0;
    virtual bool IsProgramRunning() = 0;
    // A stopped program counts as moved since its stop.
    virtual void MarkMoved() = 0;
    // The work offset changed: the read-outs follow; rebuild: the preview as well.
    virtual void OffsetsChanged(bool rebuild) = 0;
    // The network hand-set back to idle before a macro or homing; keepOverrideMode
    // leaves a feed or spindle override mode on.
    virtual void ResetHandSet(bool keepOverrideMode) = 0;
};
