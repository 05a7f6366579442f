/*
 * Declares the motion module implementation that talks to a real controller. Code written against
 * MotionModule can use it without knowing the driver, since each override passes its arguments on
 * with the handle given at construction. One object therefore stands for one controller
 * connection.
 */
#pragma once

#include "realmachine/MotionModule.h"

// A forward declaration is enough for a reference member and keeps the driver's header out of the
// files that include this one.
class DoriVozevu;

// The motion controller reached through the driver facade by its handle.
class DriverMotionModule final : public MotionModule {
public:
    // Does not take ownership of the driver.
    DriverMotionModule(DoriVozevu& driver, uint32_t handle);

    bool SetPosition(const int32_t* counts, int n, uint16_t* reference, int* level) override;
    bool GetPosition(int32_t* counts, int n, uint16_t* reference) override;
    bool PollStatus(int* level, uint16_t* flags) override;
    bool SetVelocity(double velocity) override;
    int VelocityToRaw(double velocity) override;
    bool SetAcceleration(double acceleration, double vmax, double filterTime, double estopAcceleration) override;
    bool ClearBuffer() override;
    bool StopMotion() override;
    bool SendNop() override;
    bool WaitAnswered() override;
    bool SetAxisPosition(int axis, int32_t count) override;
    bool SetHandwheelMode(double acceleration, double vmax, double time5ms, double time125us) override;
    bool HandwheelJogTo(int32_t fraction, const int32_t* counts, int n) override;
    bool SetFeedOverride(double percent) override;
    bool SetSpindleOverride(double percent) override;
    bool IsConnectionBad() override;
    void SetAxisStepLimits(const int32_t* counts, int n) override;
    int LinkStallMicros(int* moduleQueue) override;
    void LimitLinkWaits(int marginMicros) override;
    void GiveUpLink() override;
    uint32_t LinkImplausible(const char** why) override;
    std::string LinkGiveUpReason() override;
    bool LinkBusy() override;
    bool RequestStatus() override;
    bool SetOutputSynced(int bit, bool on, uint16_t* reference) override;
    bool SetOutputs(uint16_t word, uint16_t* reference) override;
    bool SetPwm(double duty, uint16_t* reference, bool onTheFly, double value) override;
    bool UBufOutput(int bit, bool on) override;
    bool SetParameter(uint16_t id, const int32_t* values, int n) override;
    bool GetParameter(uint16_t id, int32_t* values, int n) override;
    bool SetThc(const ThcSettings& settings) override;

    // For code that has to address the same controller directly through the driver.
    uint32_t GetHandle() const { return m_handle; }

private:
    // Has to outlive this object. As a reference it cannot be rebound, which also rules out
    // assignment.
    DoriVozevu& m_driver;
    // Set once by the constructor; no method changes it.
    uint32_t m_handle;
};
