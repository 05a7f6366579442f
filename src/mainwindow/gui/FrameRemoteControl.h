#pragma once

#include "handwheel/gui/RCEventQueue.h"
#include "mainwindow/RemoteControlEvents.h"
#include "mainwindow/RemoteControlHost.h"
#include "mainwindow/RemoteDeviceDetection.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class BackgroundJob;
class Clock;
class FrameMachine;
class FrameOverrides;
class HidSystem;
class Hotkeys;
class JogSettings;
class UiMessageQueue;
class WorkOffsetTarget;
class USB_HandWheel;
class WheelJogRights;
class wxWindow;

// The main window's USB hand-wheel or remote control: finds it once after
// start (on a worker), turns its events into jogs, settings and keys on the
// GUI thread, refreshes its display and lets it go at close.
class FrameRemoteControl final : private RemoteControlHost {
public:
    struct Parts {
        wxWindow* window; // parent of the messages
        UiMessageQueue& queue;
        JogSettings& jogSettings;
        FrameOverrides& overrides;
        Hotkeys& hotkeys;
        FrameMachine& machine; // its back-end is leased to the device's threads
        std::function<bool(bool on)> handwheelMode;
        std::function<bool()> inputsSuspended;
        std::function<void(const std::string&)> print; // the message list
        WorkOffsetTarget& offsets;                     // the half key's offset change
        const ActionRights& rights;
    };

    explicit FrameRemoteControl(Parts parts);
    ~FrameRemoteControl() override;
    FrameRemoteControl(const FrameRemoteControl&) = delete;
    FrameRemoteControl& operator=(const FrameRemoteControl&) = delete;

    // Starts the search; the result is taken when the queue's job message is
    // drained. Once: later calls do nothing.
    void Detect(HidSystem& hid, Clock& clock);
    bool IsDetecting() const;
    // Main timer: the jog steps the device may ask for, and its display.
    void Tick();
    // A change of user: the wheel counts follow the new user's jog rights.
    void ApplyRights();
    // Closing: asks to turn the wheel's switch off, resets its outputs, deletes it.
    void Close();
    // Off while a modal window of the main window is open.
    void SetListening(bool on);

    USB_HandWheel* Device() const { return m_device.get(); }
    const std::string& DeviceName() const { return m_name; }
    // Events as the device queues them (tests inject through it).
    RCEventQueue& Sink() { return m_sink; }

private:
    void TakeResult();
    void OnEvent(const RCEvent& event);
    HandWheelServices Services(HidSystem& hid, Clock& clock);
    void PublishJogSteps();
    void HalveAxis(int axis);

    // RemoteControlHost
    bool IsBackEndBusy() const override;
    void StartHandwheelJog(bool on, int axis, double step, double speed) override;
    bool HandwheelMode(bool on) override { return m_parts.handwheelMode(on); }
    bool GetHandwheelJogSettings(double& step, double& speed, int channel, int level) override;
    bool IsChannelUsed(int channel) const override;
    void SetJogSpeed(double speed) override;
    void SetJogStep(double step) override;
    void DispatchRemoteKey(int key, bool pressed) override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    const ActionRights& Rights() const override { return m_parts.rights; }

    Parts m_parts;
    RCEventQueue m_sink;
    RemoteControlEvents m_events;
    std::unique_ptr<BackgroundJob> m_job;
    bool m_started = false;
    bool m_closed = false;
    // The search's result until the GUI thread takes it.
    std::mutex m_resultLock;
    RemoteDeviceDetection::Result m_found;
    std::unique_ptr<USB_HandWheel> m_device;
    std::string m_name;
    // Jog steps per channel and level for the device's reader thread.
    mutable std::mutex m_stepLock;
    std::array<std::array<double, 2>, 6> m_jogSteps{};
    std::atomic<bool> m_jogRapid{false};
    std::shared_ptr<WheelJogRights> m_jogRights;
};
