#pragma once

class ActionRights;
class BackEnd;

// What starting and stopping a jog needs from the main window.
class JogHost {
public:
    virtual ~JogHost() = default;
    // Maintenance mode and, where the door mode allows jogging, an open door accepted; prints the reason.
    virtual bool CheckReady() = 0;
    // Asks for homing when it is required; false when refused.
    virtual bool CheckHoming() = 0;
    virtual void ResetHandSet() = 0;
    virtual void RestartTimer() = 0;
    virtual void MarkMoved() = 0;
    virtual bool RoundPosition() const = 0;
    // The active back-end, null when none.
    virtual BackEnd* ActiveBackEnd() = 0;
    // The operator's rights, asked before a jog starts.
    virtual const ActionRights& Rights() const = 0;
};
