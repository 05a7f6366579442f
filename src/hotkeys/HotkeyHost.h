#pragma once

#include <string>

// The main window's operations that hot-key actions call.
class HotkeyHost {
public:
    virtual ~HotkeyHost() = default;

    // speedIndex -1: the jog speed currently selected; channel2 -1: no second axis.
    virtual void Hotkey_JogStart(int channel, bool positive, int speedIndex, int channel2, bool positive2) = 0;
    virtual void Hotkey_JogStop() = 0;
    virtual void FeedHoldOrAbort() = 0;
    virtual void FeedResume() = 0;
    virtual void ToggleMFunction(int m) = 0;
    virtual void PressStartButton() = 0;
    virtual void HotkeyRewind() = 0;
    virtual void IncreaseFeedOverride() = 0;
    virtual void DecreaseFeedOverride() = 0;
    virtual void OpenMdiFromHotkey() = 0;
    virtual void ResetAxis(int axis) = 0; // -1: all
    virtual void IncreaseJogSpeed() = 0;
    virtual void DecreaseJogSpeed() = 0;
    virtual void Homing(int axis) = 0; // -1: all
    virtual void SetJogSpeedIndex(int index) = 0;
    virtual void SelectJogSpeed(int index) = 0; // -1: the next entry
    virtual void SelectJogStep(int index) = 0;  // 0 continuous, -1 the next entry
    virtual void MoveToZero(int axis) = 0;      // -1 stops a running move
    virtual void MoveToZeroPos() = 0;
    virtual void OnParkPosButton() = 0;
    virtual void OnStartButton() = 0;
    virtual void OnStopButton() = 0;
    virtual void InvokeUserMacro(int number) = 0; // 1 to 20
    virtual void ToggleThc() = 0;
    virtual void SetThcEnabled(bool on) = 0;
    virtual void IncreaseThcOverride() = 0;
    virtual void DecreaseThcOverride() = 0;
    virtual void MoveToCamera(int toCamera) = 0;
    virtual void SetOffsetToCamera() = 0;
    virtual void IncreaseSpindleOverride() = 0;
    virtual void DecreaseSpindleOverride() = 0;
    virtual void SelectCoordSystem(int index) = 0; // 0 G53 .. 6 G59
    virtual void UnlockDoor() = 0;
    virtual void EndHandwheelMode() = 0;
    // The description a user macro's file gives itself (index 0 to 19).
    virtual std::string GetUserMacroTitle(int index) const = 0;
};
