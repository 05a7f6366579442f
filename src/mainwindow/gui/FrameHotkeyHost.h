/*
 * Declares the adapter between the hot-key table and the main window. The table knows only the
 * HotkeyHost interface; this class implements it with the objects and callbacks bundled in Parts.
 * It holds no state of its own beyond these, so conditions such as a running program are asked for
 * when a key arrives.
 */
#pragma once

#include "hotkeys/HotkeyHost.h"

#include <functional>
#include <string>

class BackEnd;
class DirectMoves;
class FrameMachineFunctions;
class FrameOverrides;
class JogControl;
class JogSettings;
class PrgExecState;
class ProgramSession;

// The main window's operations as the hot-key actions call them.
class FrameHotkeyHost final : public HotkeyHost {
public:
    // The references are borrowed: the objects behind them must outlive the host. Callbacks used
    // by the actions are invoked without a test for empty, so they must be set before the first
    // key arrives; an empty std::function throws when called.
    struct Parts {
        JogControl& jog;
        JogSettings& jogSettings;
        FrameOverrides& overrides;
        DirectMoves& moves;
        ProgramSession& session;
        PrgExecState& execState;
        std::function<BackEnd*()> machine;
        std::function<void()> pressStart;  // the start toggle as a click
        std::function<void()> pressRewind; // the rewind button as a click
        std::function<void()> openMdi;
        std::function<void()> endHandwheelMode;
        std::function<void()> offsetToCamera;
        // Used in three ways: directly, through Functions() and through Commands().
        FrameMachineFunctions& functions;
        // The zero buttons: -1 all axes.
        std::function<void(int axis)> resetAxis;
        std::function<void(const std::string&)> print; // to the message list
    };

    // Moving parts transfers the callbacks only; the references go on naming the same objects.
    explicit FrameHotkeyHost(Parts parts) : m_parts(std::move(parts)) {}

    void Hotkey_JogStart(int channel, bool positive, int speedIndex, int channel2, bool positive2) override;
    void Hotkey_JogStop() override;
    void FeedHoldOrAbort() override;
    void FeedResume() override;
    void ToggleMFunction(int m) override;
    void PressStartButton() override;
    void HotkeyRewind() override;
    void IncreaseFeedOverride() override;
    void DecreaseFeedOverride() override;
    void OpenMdiFromHotkey() override;
    void ResetAxis(int axis) override;
    void IncreaseJogSpeed() override;
    void DecreaseJogSpeed() override;
    void Homing(int axis) override;
    void SetJogSpeedIndex(int index) override;
    void SelectJogSpeed(int index) override;
    void SelectJogStep(int index) override;
    void MoveToZero(int axis) override;
    void MoveToZeroPos() override;
    void OnParkPosButton() override;
    void OnStartButton() override;
    void OnStopButton() override;
    void InvokeUserMacro(int number) override;
    void ToggleThc() override;
    void SetThcEnabled(bool on) override;
    void IncreaseThcOverride() override;
    void DecreaseThcOverride() override;
    void MoveToCamera(int toCamera) override;
    void SetOffsetToCamera() override;
    void IncreaseSpindleOverride() override;
    void DecreaseSpindleOverride() override;
    void SelectCoordSystem(int index) override;
    void UnlockDoor() override;
    void EndHandwheelMode() override;
    // Only asks for a text and changes nothing, hence const.
    std::string GetUserMacroTitle(int index) const override;

private:
    using OverrideValue = double (FrameOverrides::*)() const;
    using OverrideStep = void (FrameOverrides::*)();
    // Shared by the feed, spindle and THC keys. Value and step must belong to the same override,
    // or a change would go unnoticed or be reported with a wrong number. The name is passed
    // untranslated.
    void StepOverride(const char* name, OverrideValue value, OverrideStep step);

    Parts m_parts;
};
