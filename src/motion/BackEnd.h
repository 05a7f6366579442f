#pragma once

#include "foundation/AxisVector.h"
#include "foundation/CallBackHook.h"
#include "interpreter/ActualPositionSource.h"
#include "interpreter/BackEndAccess.h"
#include "motion/JogRequest.h"

#include <atomic>
#include <cstdint>
#include <string>

// The command interface of a machine back-end (simulation or real machine):
// worker commands (BackEndCommand) posted synchronously to the back-end's
// worker thread, direct reads and writes of state on the caller's thread, and
// CheckBreak, through which long operations on the worker serve waiting commands and break.
// The getters are the read-outs the GUI polls; events go through its
// UiMessageQueue instead.
// As chain head it also answers the interpreter's questions (BackEndAccess) and
// gives it the actual position for its synchronisation (ActualPositionSource).
class BackEnd : public CallBackHook, public BackEndAccess, public ActualPositionSource {
public:
    // Bits of the state word.
    enum StateBit : uint32_t {
        StateBusy = 0x1,
        StateBreak = 0x2,
        StatePaused = 0x4,
        StateEndedOk = 0x8,
        StateEndedError = 0x10,
        StateTerminate = 0x20,
        StateReal40 = 0x40, // used by the real machine only
        StateHandwheelJog = 0x80,
        StateDeferredBreak = 0x100,
    };
    static_assert(StateDeferredBreak == BackEndAccess::DeferredBreak);

    BackEnd() = default;
    ~BackEnd() override = default;
    BackEnd(const BackEnd&) = delete;
    BackEnd& operator=(const BackEnd&) = delete;

    int CheckBreak(int progress) override
    {
        (void)progress;
        return 0;
    }
    virtual bool StartThread() { return true; }
    virtual void RunProgram() {}
    virtual void Stop() {}
    virtual void Resume() {}
    // Jogs request.axis; the second axis of the request is ignored.
    virtual void Jog(const JogRequest& request) { (void)request; }
    // Jogs request.axis and request.axis2 together.
    virtual void JogTwoAxes(const JogRequest& request) { (void)request; }
    // target in machine coordinates; feed <= 0 takes the default positioning feed.
    virtual void MoveTo(const AxisVector& target, double safeZ, double feed, bool direct)
    {
        (void)target, (void)safeZ, (void)feed, (void)direct;
    }
    virtual void RunMdi(const std::string& text) { (void)text; }
    virtual void Break() {}
    virtual void SyncChain() {}
    virtual void Home(int axisMask) { (void)axisMask; }
    virtual void SetSignal(int signal, bool on) { (void)signal, (void)on; }
    virtual void QueueSetOutput(int signal, bool on) { (void)signal, (void)on; }
    virtual void SetSignalValue(int signal, double value) { (void)signal, (void)value; }
    virtual bool GetInput(int signal) const
    {
        (void)signal;
        return false;
    }
    virtual double GetAnalogInput(int signal) const
    {
        (void)signal;
        return 0.0;
    }
    virtual bool GetOutputState(int signal) const
    {
        (void)signal;
        return false;
    }
    virtual void SetOutput(int signal, bool on, bool force) { (void)signal, (void)on, (void)force; }
    virtual void PollIo() {}
    virtual void SetFeedOverride(double percent) { (void)percent; }
    virtual void SetSpindleOverride(double percent) { (void)percent; }
    virtual void SetThcOverride(double percent) { (void)percent; }
    // The machine's one override command carries the torch height, not the spindle's.
    virtual bool OverridesTorchHeight() const { return false; }
    virtual void ResetSpindleOverride() {}
    virtual void SetThc(bool on) { (void)on; }
    virtual void SetHandWheelPos(int position, int timestamp, int elapsed)
    {
        (void)position, (void)timestamp, (void)elapsed;
    }
    virtual void StartHandwheelJog(bool on, int axis, double step, double speed, bool flag)
    {
        (void)on, (void)axis, (void)step, (void)speed, (void)flag;
    }
    virtual bool IsHandwheelJogActive() const { return (GetState() & StateHandwheelJog) != 0; }
    virtual void SetDisplayText(const std::string& text) { (void)text; }
    virtual void SetDisplayWord(int value) { (void)value; }
    virtual double GetFeedOverride() const { return 100.0; }
    double GetSpindleOverride() const override { return 100.0; }
    // Machine coordinates; left unchanged by a back-end that knows none.
    virtual void GetActualPosition(AxisVector& position) const { (void)position; }
    // The same, as value; the zero vector from a back-end that knows none.
    AxisVector GetActualPosition() const override
    {
        AxisVector position;
        GetActualPosition(position);
        return position;
    }
    // Path feed in length units per minute.
    virtual double GetActualFeed() const { return 0.0; }
    virtual double GetSpindleSpeed() const { return 0.0; }
    virtual double GetArcVoltage() const { return 0.0; }
    virtual int GetCursor() const { return 0; }
    virtual int GetBufferLevel() const { return 0; }
    virtual bool IsBusy() const { return (GetState() & StateBusy) != 0; }
    // 0, 6, 7 and -1 mean no emergency stop.
    virtual int GetEStopState() { return 0; }
    // The emergency-stop input shares its pin with the servo-ready input of
    // a used axis: it reads active until homing brings the drives up.
    virtual bool IsEstopSharedWithServoReady() const { return false; }
    virtual int GetLastEStopState() const { return 0; }
    virtual int GetSafetyError() const { return 0; }
    // 0 ready, 1 emergency stop, 2 link down, 3 alarm, 4 safety circuit, 5 door
    // open, 6 maintenance, 8 blocked by a program variable.
    virtual int UpdateSafetyStatus() { return 0; }
    int GetState() const override { return static_cast<int>(m_flags.load(std::memory_order_acquire)); }
    virtual bool HasError() const { return false; }
    virtual void ClearError() {}
    virtual void UnlockDoor() {}
    virtual bool IsSpeedLimited() const { return false; }
    virtual int GetHandWheelValue(int channel) const
    {
        (void)channel;
        return 0;
    }
    virtual void SetMaintenanceMode(bool on) { (void)on; }
    virtual void UpdatePwm(double bias) { (void)bias; }
    virtual void TriggerPulseOutput() {}
    virtual double TakeTravelDistance() { return 0.0; }
    virtual void EnableModbus(bool on) { (void)on; }
    void SetHomedMask(int axisMask) override { (void)axisMask; }

    // Where wheel counts come from: none, the network hand-set module or a
    // USB hand-wheel (through SetHandWheelPos). Any thread.
    static constexpr int NoHandwheel = 0, NetworkHandset = 1, UsbHandwheel = 3;
    void SetHandwheelKind(int kind) { m_wheelKind = kind; }
    int GetHandwheelKind() const { return m_wheelKind.load(); }

protected:
    void SetFlags(uint32_t bits) { m_flags.fetch_or(bits, std::memory_order_acq_rel); }
    void ClearFlags(uint32_t bits) { m_flags.fetch_and(~bits, std::memory_order_acq_rel); }
    bool HasFlags(uint32_t bits) const { return (m_flags.load(std::memory_order_acquire) & bits) != 0; }

    // Written by the worker, read by any thread.
    std::atomic<uint32_t> m_flags{0};

private:
    std::atomic<int> m_wheelKind{NoHandwheel};
};
