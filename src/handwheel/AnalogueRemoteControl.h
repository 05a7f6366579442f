#pragma once

#include "handwheel/HidHandWheel.h"
#include "handwheel/RemoteDisplayState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The analogue remote control (04D8:ED16): feed and spindle knobs, two
// joysticks that act as direction keys in step mode, a six-position speed
// and step selector, twelve keys (shift, mode and page among them), LEDs and
// a display of three 16-character lines in one 53-byte feature report.
class AnalogueRemoteControl final : public HidHandWheel {
public:
    static constexpr uint16_t kVendorId = 0x04D8;
    static constexpr uint16_t kProductId = 0xED16;
    static constexpr int kReportLength = 9;
    static constexpr int kOutputLength = 53;
    using OutputReport = std::array<uint8_t, kOutputLength>;

    struct Axis {
        int channel;
        char letter;
        bool rotary = false;
    };

    AnalogueRemoteControl(RCEventSink* mainWindow, const HandWheelServices& services);
    ~AnalogueRemoteControl() override;

    // Builds the report and sends it when it changed, or every 150th time unchanged.
    bool UpdateDisplay() override;
    bool ResetDisplay() override { return false; }
    bool IsWheelActive() const override { return false; }
    int GetType() const override { return HW_REMOTE_CONTROL; }
    void SetJogStep(double) override {}

    void OnConnect(bool connected) override;
    void OnDataReport(const uint8_t* report, int length, int timeStamp);

    // Knob byte 0..255 to 0..150 %.
    static double ScaleKnob(int b);
    // LEDs and display for the machine state, without sending.
    OutputReport BuildReport(const RemoteDisplayState& state) const;

    int Page() const { return m_page; }
    bool IsContinuous() const { return m_continuous; }
    double Speed1() const { return m_speed1; }
    double Speed2() const { return m_speed2; }
    double Step() const { return m_step; }
    const std::vector<Axis>& Axes() const { return m_axes; }

private:
    void UpdateJogSettings();
    void OnJoysticks(int joystick1, int joystick2);
    void PostKeys(const uint8_t* report);
    void StopJogAfterModeChange();
    double MaxVelocity(size_t entry) const;

    std::vector<Axis> m_axes;
    // Reader-thread decoding state: bytes 1..5 of the last report.
    uint8_t m_last[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    bool m_pressed[12] = {};
    int m_pressedCode[12] = {};
    int m_joystickCode = 0;
    double m_lastJogSpeed = 0.0;
    double m_lastJogStep = 0.0;
    // Written by the reader, read by the display on the GUI thread.
    std::atomic<bool> m_continuous{true};
    std::atomic<bool> m_shift{false};
    std::atomic<int> m_page{0};
    std::atomic<double> m_feedOverride{0.0};
    std::atomic<double> m_spindleOverride{0.0};
    std::atomic<double> m_speed1{0.0};
    std::atomic<double> m_speed2{0.0};
    std::atomic<double> m_step{0.0};
    // GUI thread: the report the device last took; zero after a (re)connection.
    std::mutex m_sentMutex;
    OutputReport m_lastSent{};
    int m_repeat = 0;
};
