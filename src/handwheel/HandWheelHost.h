#pragma once

#include "foundation/AxisVector.h"

// The main-window operations the network hand-set logic carries its keys out
// with. All calls come on the GUI thread.
class HandWheelHost {
public:
    virtual ~HandWheelHost() = default;

    // Step and speed of the wheel jog for a channel; level 0 is jog range 1.
    virtual bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level) = 0;
    // Enters (true) or leaves the hand-wheel activity; false when refused.
    virtual bool HandwheelMode(bool on) = 0;
    // The user may jog the channel; the operator is told when not.
    virtual bool MayJog(int channel) = 0;
    virtual bool CheckHoming() = 0;
    virtual bool IsStartEnabled() const = 0;
    virtual void OnStartButton() = 0;
    virtual void OnStopButton() = 0;
    virtual void Homing(int axis) = 0; // -1: all
    virtual void OnParkPosButton() = 0;
    virtual void MoveToZeroPos() = 0;
    virtual void InvokeUserMacro(int number) = 0;
    virtual void ToggleMFunction(int m) = 0;
    virtual void UnlockDoor() = 0;
    virtual void ResetAxis(int channel) = 0;
    virtual double GetFeedOverride() const = 0;
    virtual void SetFeedOverride(double percent) = 0;
    virtual double GetSpindleOverride() const = 0;
    virtual void SetSpindleOverride(double percent) = 0;
    virtual double GetCurrentFeed() const = 0;
    virtual double GetCurrentSpindleSpeed() const = 0;
    virtual AxisVector GetWorkPosition() const = 0;
    virtual void SelectJogSpeed(int index) = 0;
    // The machine reads the hand-set and shows its texts only while the
    // source is 1 (network hand-set); 0 when the logic goes away.
    virtual void SetHandWheelSource(int source) = 0;
};
