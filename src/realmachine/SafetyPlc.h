#pragma once

#include "realmachine/SafetyCircuitTest.h"

#include <atomic>
#include <cstdint>

class AxisMapping;
class GeneralSettings;
class SafetyIo;

// The software safety controller of the real machine. Once per I/O poll it
// follows the controller module's motion (idle, moving, halting, blocked,
// cleared) and discards the queued motion once a stopped machine stands
// still, keeps the drive and door state, drives the holding brake from the
// drive-ready inputs and steps the safety-circuit test. It counts in poll
// steps and has no clock.
//
// One 32-bit state word holds the motion state (bits 0-7), the drive state
// (8-11), the override bits (12-15) and the link state (16-23). The worker
// changes most of it, the GUI thread the override bits, so every change is an
// atomic read-modify-write; the stall flag is set by the worker and taken by
// the GUI.
class SafetyPlc {
public:
    // Motion states.
    static constexpr uint32_t Idle = 0;
    static constexpr uint32_t Cleared = 2;
    static constexpr uint32_t Moving = 17;
    static constexpr uint32_t Blocked = 18;
    static constexpr uint32_t Halting = 19;
    static constexpr uint32_t ShutdownMarker = 32;
    // Drive states.
    static constexpr uint32_t Safe = 0;
    static constexpr uint32_t Open = 256;
    static constexpr uint32_t Locked = 512;
    static constexpr uint32_t Unlocked = 768;
    static constexpr uint32_t Ready = 1536;
    static constexpr uint32_t Active = 3584;
    static constexpr uint32_t Limited = 3840;
    // Override bits.
    static constexpr uint32_t RunMode3Override = 0x1000;
    static constexpr uint32_t MaintenanceOverride = 0x4000;
    static constexpr uint32_t LinkUp = 0x10000;

    static constexpr int EstopInput = 1;
    static constexpr int Alarm1Input = 2;
    static constexpr int Alarm2Input = 3;
    static constexpr int StandStillInput = 5;
    static constexpr int ServoReadyInput = 10; // + axis
    static constexpr int DoorInput1 = 58;
    static constexpr int DoorInput2 = 59;
    static constexpr int ServoEnableOutput = 1;
    static constexpr int BrakeOutput = 9;
    static constexpr int UnlockDoorOutput = 10;
    static constexpr int ServoEnableInvertedOutput = 17;

    // What the PLC reads of the settings, taken once per step.
    struct Settings {
        int doorMode = 0;
        int homeAfterStop = 0;
        int warnHomeMode = 0;
        double brakeDelay = 0.0; // seconds
        bool redundantCircuit = false;
        int brakeMaster = -1; // axes of controller channel 2
        int brakeSlave = -1;
        static Settings From(const GeneralSettings& general, const AxisMapping& axes);
    };

    // One poll step with the controller's buffer level and status byte.
    void Step(SafetyIo& io, const Settings& settings, int bufferLevel, int status);

    bool IsLinkUp() const { return (Word() & 0xFF0000u) == LinkUp; }
    void SetLinkState(uint32_t value) { Update(0xFF0000u, value); }
    uint32_t GetMotionState() const { return Word() & 0xFFu; }
    void SetMotionState(uint32_t v) { Update(0xFFu, v & 0xFFu); }
    void Halt() { SetMotionState(Halting); }
    // Cleared, blocked, halting or shut down.
    bool IsHalted() const { return (GetMotionState() & 0xEEu) != 0; }
    bool IsEstopHalt() const { return IsHalted() && m_estop.load(std::memory_order_relaxed); }
    bool GetAlarm() const { return m_alarm.load(std::memory_order_relaxed); }
    bool TakeStallFlag() { return m_stall.exchange(false); }
    uint32_t GetDriveState() const { return Word() & 0xF00u; }
    void SetDriveState(uint32_t v) { Update(0xF00u, v & 0xF00u); }
    // Motion may start without switching anything: it already runs.
    bool SkipBeginMotion() const;
    uint32_t GetOverrides() const { return Word() & 0xF000u; }
    void SetOverride(uint32_t bits, bool on);
    bool HasOverride(uint32_t bits) const { return (Word() & 0xF000u & bits) != 0; }
    bool IsDoorOpen(const SafetyIo& io, const Settings& settings) const;
    // The brake has been released for at least the brake delay.
    bool IsBrakeSettled() const { return m_brakeReleased && m_brakeDelayCount == 0; }
    bool IsCircuitOk() const { return m_circuit.IsOk(); }
    int GetCircuitError() const { return m_circuit.GetError(); }
    const SafetyCircuitTest& Circuit() const { return m_circuit; }
    // The error code of a safety status (SafetyStatus codes).
    int GetErrorCode(const SafetyIo& io, int safetyStatus) const;

    uint32_t Word() const { return m_word.load(); }
    // While the drives are being switched off the brake stays engaged,
    // whatever the drives' outputs still say.
    void HoldBrake(bool hold) { m_brakeHold = hold; }

private:
    void Update(uint32_t mask, uint32_t value);
    void MotionStep(SafetyIo& io, const Settings& settings, int bufferLevel, int status);
    void DoorStep(SafetyIo& io, const Settings& settings);
    void BrakeStep(SafetyIo& io, const Settings& settings);

    std::atomic<uint32_t> m_word{0};
    std::atomic<bool> m_estop{false};
    std::atomic<bool> m_alarm{false};
    std::atomic<bool> m_stall{false};
    std::atomic<bool> m_brakeHold{false};
    bool m_brakeReleased = false;
    int32_t m_brakeDelayCount = 0;
    SafetyCircuitTest m_circuit;
};
