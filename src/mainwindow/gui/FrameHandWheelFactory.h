#pragma once

#include "handwheel/HandWheel.h"
#include "handwheel/HandWheelHost.h"
#include "hotkeys/HandWheelFactory.h"
#include "mainwindow/ActionRights.h"

#include <functional>

class BackEnd;
class FrameMachine;
class FrameOverrides;
class HotkeyHost;
class JogSettings;
class WorkOffsetTarget;

// Makes the network hand-set logic for the main window's hot-key table and
// is the window's side of it: the keys' operations go to the hot-key host,
// jog settings, overrides and positions to the window's parts. Must outlive
// the hand-set it made (the hot-key table owns that).
class FrameHandWheelFactory final : public HandWheelFactory, private HandWheelHost {
public:
    struct Parts {
        JogSettings& jogSettings;
        FrameOverrides& overrides;
        WorkOffsetTarget& offsets;
        std::function<BackEnd*()> machine;
        std::function<bool(bool on)> handwheelMode;
        std::function<bool()> checkHoming;
        std::function<bool()> isStartEnabled;
        FrameMachine& attached; // the hand-wheel kind it reads the wheel by
        const ActionRights& rights;
    };

    explicit FrameHandWheelFactory(Parts parts) : m_parts(std::move(parts)) {}

    std::unique_ptr<HandWheelKeys> Create(HotkeyHost* host, DravelModule& module) override;

    // Null until the table made one.
    HandWheel* Wheel() const { return m_wheel; }
    // The main timer's refresh, after the hardware inputs were polled.
    void Update();
    void Reset(bool keepOverrideMode);
    // The wheel jog ends and the hand-set leaves every mode.
    void EndJog();
    void Close();
    void ToggleFeedModeUnlessRunning();
    // A saved configuration: the hand-set takes its axes and rules anew.
    void Reconfigure();

private:
    static HandWheel::Settings CurrentSettings();
    // HandWheelHost
    bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level) override;
    bool HandwheelMode(bool on) override { return m_parts.handwheelMode(on); }
    bool MayJog(int channel) override { return m_parts.rights.Permits(ActionRights::JogAxis(channel)); }
    bool CheckHoming() override { return m_parts.checkHoming(); }
    bool IsStartEnabled() const override { return m_parts.isStartEnabled(); }
    void OnStartButton() override;
    void OnStopButton() override;
    void Homing(int axis) override;
    void OnParkPosButton() override;
    void MoveToZeroPos() override;
    void InvokeUserMacro(int number) override;
    void ToggleMFunction(int m) override;
    void UnlockDoor() override;
    void ResetAxis(int channel) override;
    double GetFeedOverride() const override;
    void SetFeedOverride(double percent) override;
    double GetSpindleOverride() const override;
    void SetSpindleOverride(double percent) override;
    double GetCurrentFeed() const override;
    double GetCurrentSpindleSpeed() const override;
    AxisVector GetWorkPosition() const override;
    void SelectJogSpeed(int index) override;
    void SetHandWheelSource(int source) override;

    Parts m_parts;
    HotkeyHost* m_keys = nullptr;
    HandWheel* m_wheel = nullptr;
};
