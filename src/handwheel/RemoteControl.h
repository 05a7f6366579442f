#pragma once

#include "handwheel/HidHandWheel.h"
#include "handwheel/RemoteDisplayState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The USB remote control with display (015C:0100): feed, spindle and jog
// knobs, a step selector, eleven keys, a page key, an axis selector and a
// display of three 16-character lines. It only queues events; it never
// calls the back-end.
class RemoteControl final : public HidHandWheel {
public:
    static constexpr uint16_t kVendorId = 0x015C;
    static constexpr uint16_t kProductId = 0x0100;
    static constexpr int kReportLength = 8;
    static constexpr int kPages = 3;
    using Lines = std::array<std::string, 3>;

    RemoteControl(RCEventSink* mainWindow, const HandWheelServices& services);
    ~RemoteControl() override;

    bool UpdateDisplay() override;
    bool ResetDisplay() override { return false; }
    bool IsWheelActive() const override { return false; }
    int GetType() const override { return HW_REMOTE_CONTROL; }
    void SetJogStep(double) override {}

    void OnConnect(bool connected) override;
    void OnDataReport(const uint8_t* report, int length, int timeStamp);

    // Knob byte to percent.
    static double OverrideCurve(int b);
    // Knob byte to jog speed (units per second) below the limit v.
    static double JogCurve(int b, double v);
    // The three display lines for the current knob values and page.
    Lines BuildLines(const RemoteDisplayState& state) const;
    // The LED word of the modal bits: M3, M4, M7, M8 and G43.
    static uint16_t LedWord(uint32_t modeBits);
    // An unchanged LED word is sent again on this update, so a device that
    // lost it catches up.
    static constexpr int LedRepeatUpdates = 150;
    int Page() const { return m_page; }

private:
    void PostKeys(const uint8_t* report);
    void PostKey(int flags, int code, bool down) const;
    bool SendLine(int line, const std::string& text);
    void UpdateLeds(uint32_t modeBits);
    bool SendLeds(uint16_t word, bool repeat);

    // Reader-thread decoding state.
    uint8_t m_last[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    bool m_pressed[12] = {};
    int m_previousPage = 0;
    int m_axisSelection = 0;
    // Written by the reader, shown by the GUI thread.
    std::atomic<double> m_feedOverride{100.0};
    std::atomic<double> m_spindleOverride{100.0};
    std::atomic<double> m_jogSpeed{0.0};
    std::atomic<int> m_page{0};
    // GUI thread: the lines the device shows; empty after a (re)connection.
    std::mutex m_cacheMutex;
    Lines m_cache;
    uint16_t m_leds = 0;
    int m_ledRepeat = 0;
};
