#pragma once

#include "handwheel/HidHandWheel.h"

#include <array>
#include <atomic>
#include <cstdint>

// The pendant on a cable (10CE:EB70): a selector for off, four axes and the
// two overrides, eighteen keys, the wheel, and a display of work and machine
// coordinates, overrides, feed, speed and jog step in a 42-byte frame. The
// main window chooses step and speed of its jog (step level 0 or 1).
class CablePendant final : public HidHandWheel {
public:
    static constexpr uint16_t kVendorId = 0x10CE;
    static constexpr uint16_t kProductId = 0xEB70;
    static constexpr int kReportLength = 6;
    static constexpr int kFrameLength = 42;
    static constexpr int kKeys = 18;
    using Frame = std::array<uint8_t, kFrameLength>;

    CablePendant(RCEventSink* mainWindow, const HandWheelServices& services);
    ~CablePendant() override;

    bool UpdateDisplay() override;
    bool ResetDisplay() override { return SendBlankPendantFrame(); }
    bool IsWheelActive() const override { return m_selector != 0; }
    int GetType() const override { return HW_HANDWHEEL; }
    void SetJogStep(double step) override { m_jogStep = step; }

    void OnDataReport(const uint8_t* report, int length, int timeStamp);

    // The display frame for a machine position and its work position.
    Frame BuildFrame(const AxisVector& machine, const AxisVector& work, double feed, double spindleSpeed, bool homed,
                     bool inch) const;
    static int StepIndex(double step);

    int WheelCounter() const { return m_counter; }
    int StepLevel() const { return m_stepLevel; }
    double FeedOverride() const { return m_feedOverride; }
    double SpindleOverride() const { return m_spindleOverride; }

private:
    void OnWheel(int counts, int timeStamp);
    void PostKeys(const uint8_t* report);
    void PostOverride(bool feed);
    void StopJog();

    // Reader-thread state; what the display reads is atomic.
    std::array<bool, kKeys> m_pressed{};
    std::atomic<int> m_selector{0};
    std::atomic<int> m_axis{0};
    std::atomic<int> m_stepLevel{0};
    std::atomic<bool> m_jogStarted{false};
    std::atomic<double> m_feedOverride{100.0};
    std::atomic<double> m_spindleOverride{100.0};
    std::atomic<double> m_jogStep{0.0};
    int m_counter = 0;
};
