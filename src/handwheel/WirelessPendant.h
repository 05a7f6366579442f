#pragma once

#include "handwheel/HidHandWheel.h"

#include <array>
#include <atomic>
#include <cstdint>

// The wireless pendant (10CE:EB93): one 8-byte input report with two key
// codes, step and axis selectors and wheel counts; a 21-byte display frame
// sent as three feature reports.
class WirelessPendant final : public HidHandWheel {
public:
    static constexpr uint16_t kVendorId = 0x10CE;
    static constexpr uint16_t kProductId = 0xEB93;
    static constexpr int kReportLength = 8;
    static constexpr int kFrameLength = 21;

    WirelessPendant(RCEventSink* mainWindow, const HandWheelServices& services);
    ~WirelessPendant() override;

    bool UpdateDisplay() override;
    bool ResetDisplay() override;
    bool IsWheelActive() const override { return m_axisCode != 6; }
    int GetType() const override { return HW_HANDWHEEL; }
    void SetJogStep(double) override {}

    void OnDataReport(const uint8_t* report, int length, int timeStamp);

    // Integer word then fraction word (bit 15 = negative), little-endian.
    static void EncodeCoordinate(double value, uint8_t* out);
    // The display frame for a position, without sending it.
    std::array<uint8_t, kFrameLength> BuildFrame(const AxisVector& position, bool work, bool inch) const;

    int WheelCounter() const { return m_counter; }
    bool GetJogSettings(double& speed, double& step) const;

private:
    void PostKeys(const uint8_t* report);
    void PostJogOff();
    void OnInitDone() override { ResetDisplay(); }

    // Reader-thread state, read by the display on the GUI thread.
    std::atomic<double> m_spindleOverride{100.0};
    std::atomic<double> m_feedOverride{100.0};
    std::atomic<int> m_axis{0};
    std::atomic<int> m_axisCode{0};
    std::atomic<bool> m_stepMode{false};
    int m_stepCode = 0;
    int m_counter = 0;
    bool m_jogStarted = false;
    bool m_modifierUsed = false;
    int m_lastKey = 0;
};
