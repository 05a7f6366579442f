#pragma once

#include "handwheel/HidHandWheel.h"

#include <atomic>

// The radio hand-wheel (04D8:0666): a data interface with axis selector,
// step switches and keys, a wheel interface with the jog wheel and two
// override wheels. No display. While a jog it announced is on it hands the
// wheel position to the back-end from the reader thread.
class RadioHandWheel final : public HidHandWheel {
public:
    static constexpr uint16_t kVendorId = 0x04D8;
    static constexpr uint16_t kProductId = 0x0666;
    static constexpr int kReportLength = 9;

    RadioHandWheel(RCEventSink* mainWindow, const HandWheelServices& services);
    ~RadioHandWheel() override;

    void SetListenerEnabled(bool enable, RCEventSink* sink) override;
    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsWheelActive() const override { return m_wheelActive; }
    int GetType() const override { return HW_HANDWHEEL; }
    void SetJogStep(double) override {}

    // The reader's callbacks; public for replay and fuzzing.
    void OnDataReport(const uint8_t* report, int length, int timeStamp);
    void OnWheelReport(const uint8_t* report, int length, int timeStamp);

    int WheelPosition() const { return m_wheelPosition; }

    // Step and speed for the selected axis; false while the selector is unset.
    bool GetJogSettings(double& speed, double& step) const;

private:
    void PostKeys(const uint8_t* report);
    void PostJogOff();
    void PostOverride(int flag);

    // Reader-thread state; the reader runs one callback at a time.
    double m_spindleOverride = 100.0;
    double m_feedOverride = 100.0;
    int m_axis = 0;
    int m_selector = 0;
    bool m_stepMode = false;
    int m_timeStamp = 0;
    int m_wheelPosition = 0;
    bool m_keys[9] = {};
    int m_previousAxis = 0;
    int m_previousSelector = 0;
    bool m_previousStepMode = false;

    // Shared with the GUI thread.
    std::atomic<bool> m_wheelActive{false};
    std::atomic<bool> m_enabled{false};
};
