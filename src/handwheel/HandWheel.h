#pragma once

#include "handwheel/HandWheelAxes.h"
#include "hotkeys/HandWheelKeys.h"

#include <cstdint>
#include <functional>
#include <string>

class BackEnd;
class HandWheelHost;

// The logic behind the network hand-set: modes (idle, jog, feed or spindle
// override, start confirmation), the LEDs that show them, the display pages,
// the wheel as jog source or override setter, the potentiometers of variant 1
// and the enable button. It reaches the module only through the back-end and
// runs entirely on the GUI thread.
class HandWheel final : public HandWheelKeys {
public:
    enum class Mode { Idle, Jog, FeedOverride, SpindleOverride, ConfirmStart, ConfirmStartFeed, ConfirmStartSpindle };

    // Output signals of the I/O mapping the logic switches.
    static constexpr int kStartLed = 60;
    static constexpr int kAxisLed = 61; // 61..66 for slots 0..5
    static constexpr int kSpeedLed = 67;
    static constexpr int kFeedLed = 68;
    static constexpr int kSpindleLed = 69;
    static constexpr int kEnableLed = 74;
    static constexpr int kDisplayOn = 32767;

    struct Settings {
        HandWheelAxes axes;
        bool enableRule = false; // the enable button must be held for keys and wheel
    };

    // backEnd answers the active back-end, null when there is none.
    HandWheel(HandWheelHost& host, std::function<BackEnd*()> backEnd, int variant, const Settings& settings);
    ~HandWheel() override;
    HandWheel(const HandWheel&) = delete;
    HandWheel& operator=(const HandWheel&) = delete;

    // Every 40 ms tick, after the hardware inputs were polled.
    void Update();
    void Reset(bool keepOverride);
    // Stops the wheel jog and leaves every mode.
    void EndJog();
    void Close();
    void ToggleFeedModeUnlessRunning();
    // The axes and rules of a saved configuration; the hand-set leaves its
    // mode and starts again on its first axis.
    void ApplySettings(const Settings& settings);

    void SetEnabled(bool on) override;
    void OnAxisKey() override;
    void OnSpeedKey() override;
    void OnZeroKey() override;
    void OnFeedKey() override;
    void OnSpindleKey() override;
    void OnCoolantKey() override;
    void OnDoorKey() override;
    void OnHomeKey() override;
    void OnParkKey() override;
    void OnOriginKey() override;
    void OnMeasureKey() override;
    void OnPanicKey() override;
    void OnStartKey() override;
    void OnEnableKey(bool pressed) override;

    // Detents since the last call (four counts each); keeps the reference.
    int ReadWheelDelta();

    Mode GetMode() const { return m_mode; }
    int GetSlot() const { return m_slot; }
    bool IsWheelJog() const { return m_wheelJog; }
    int WheelReference() const { return m_wheelRef; }
    const std::string& LastText() const { return m_lastText; }

    // The pages as they would be shown now (48 characters).
    std::string AxisPage() const;
    std::string OverridePage() const;
    static std::string ConfirmPage();

private:
    enum class Guard { G1, G2, G3, G4, G5 };

    BackEnd* Machine() const;
    void SetOutput(int output, bool on) const;
    int PendantValue(int index) const;
    bool Pass(Guard guard);
    bool Locked() const { return m_settings.enableRule && !m_enableHeld; }
    bool IsConfirm() const;
    int ChannelOfSlot() const { return m_settings.axes.channel[m_slot]; }
    void EnterJogMode();
    void StartWheelJog();
    void StopWheelJog();
    void ToggleOverrideMode(bool feed);
    void ClearModeLeds();
    void ResetWheelCount();
    void UpdateAnalogOverrides();
    void JogKey(bool nextSlot);
    void MovingKey(const std::function<void()>& action);
    std::string ValueOrBlank(bool blank, int value) const;

    HandWheelHost& m_host;
    std::function<BackEnd*()> m_backEnd;
    int m_variant;
    Settings m_settings;

    Mode m_mode = Mode::Idle;
    int m_slot = 0;
    int32_t m_wheelRef = 0;
    int m_blink = 0;
    int m_lastFeedRaw = 500;
    int m_lastSpindleRaw = 500;
    int m_lastJogSwitch = 0;
    int m_lastFeedPct = 100;
    int m_lastSpindlePct = 100;
    bool m_range1 = false;
    bool m_wheelJog = false;
    bool m_busy = false;
    bool m_enabled = true;
    bool m_enableHeld = false;
    bool m_analogReady = false;
    double m_jogSpeed = 0;
    double m_jogStep = 0;
    std::string m_lastText;
};
