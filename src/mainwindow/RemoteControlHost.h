#pragma once

// What the events of a USB hand-wheel or remote control do in the main
// window. All calls come on the GUI thread.
class ActionRights;

class RemoteControlHost {
public:
    virtual ~RemoteControlHost() = default;

    virtual bool IsBackEndBusy() const = 0;
    virtual void StartHandwheelJog(bool on, int axis, double step, double speed) = 0;
    // Enters (true) or leaves the hand-wheel activity; may ask the homing question.
    virtual bool HandwheelMode(bool on) = 0;
    // Writes nothing and answers false for a level other than 0 or 1.
    virtual bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level) = 0;
    virtual bool IsChannelUsed(int channel) const = 0;
    virtual void SetJogSpeed(double speed) = 0;
    virtual void SetJogStep(double step) = 0;
    virtual void DispatchRemoteKey(int key, bool pressed) = 0;
    virtual void SetFeedOverride(double percent) = 0;
    virtual void SetSpindleOverride(double percent) = 0;
    // The operator's rights, asked before a wheel jog starts (stopping needs none).
    virtual const ActionRights& Rights() const = 0;
};
