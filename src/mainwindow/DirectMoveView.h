#pragma once

#include <string>

class ActionRights;
class BackEnd;
class MachineState;

// What the direct moves read from and do to the main window.
class DirectMoveView {
public:
    enum MoveToggle { ParkToggle, ZeroToggle };

    virtual ~DirectMoveView() = default;
    virtual bool CheckHoming() = 0;
    // An open door is never accepted; maintenance mode where allowMaintenance.
    virtual bool CheckReady(bool allowMaintenance) = 0;
    virtual BackEnd* ActiveBackEnd() = 0;
    virtual MachineState& ActiveState() = 0;
    // The Z mode choice: all axes, XY only, Z not down, Z only.
    virtual int ZMode() const = 0;
    // The jog speed; 0 rapid.
    virtual double MoveSpeed() const = 0;
    virtual void SetToggle(MoveToggle toggle, bool pressed) = 0;
    virtual bool IsTogglePressed(MoveToggle toggle) const = 0;
    virtual void Print(const std::string& text) = 0;
    // The network hand-set back to idle, an override mode kept.
    virtual void ResetHandSetKeepingOverride() = 0;
    // A stopped program no longer resumes where the machine stands.
    virtual void MarkMoved() = 0;
    // The operator's rights, asked before a move starts (stopping needs none).
    virtual const ActionRights& Rights() const = 0;
};
