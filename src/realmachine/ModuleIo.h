#pragma once

#include "io/BackEndSignals.h"
#include "realmachine/RealMachineIo.h"
#include "realmachine/RegisteredStopCondition.h"
#include "realmachine/StopCondition.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AxisMapping;
class Clock;
class DoriVozevu;
class DravelModule;
class GeneralSettings;
class IoMapping;
class IoModuleBase;
class LogicArray;
class MappingSnapshot;
class ModuleIoHost;

// The real machine's connection to its modules: start-up of the modules and
// the motion controller (InitInOut), the poll cycle every waiting loop of the
// worker runs (DoPollIo), and shut-down. It also switches outputs for the
// logic array and keeps the hand-set display text.
//
// InitInOut and ShutdownInOut run on the GUI thread while the worker is idle;
// DoPollIo runs on the worker. The display text is the one state shared
// between threads under a lock. As the real machine's I/O it runs the part of
// the poll after the machine's own read-back of the motion controller.
class ModuleIo final : public BackEndSignals, public RealMachineIo {
public:
    struct Sources {
        std::function<std::shared_ptr<const GeneralSettings>()> settings;
        std::function<std::shared_ptr<const AxisMapping>()> axes;
        // Reads the signal mapping again once the modules are open (their
        // objects may have been replaced, which clears the signals).
        std::function<void(IoMapping&)> readMapping = nullptr;
        // The snapshots the settings store publishes.
        static Sources FromSettingsStore();
    };

    ModuleIo(IoMapping& mapping, LogicArray& logic, DoriVozevu* driver, ModuleIoHost& host, Clock& clock,
             Sources sources);

    bool InitInOut();
    void ShutdownInOut();
    void DoPollIo(bool keepAlive);

    bool IsLinkUp() const { return m_linkUp; }
    bool IsLinkDown() const { return !m_drvOk; }
    bool HasBadConnection() const override { return m_connBad.load(); }
    uint32_t PrimaryHandle() const { return m_module; }
    int BufferLevel() const { return m_bufLevel & 0x7FFF; }
    int BufferLimit() const { return m_bufLimit; }
    int AxesPerPosition() const { return m_axesPerPos; }
    bool HasExtendedFirmware() const { return m_extFirmware; }
    bool HasServoReady() const { return m_hasServoReady; }
    bool IsEstopSharedWithServoReady() const { return m_estopOnServoReady; }
    // A plasma cutter whose motion controller has torch-height control.
    bool HasThc() const { return m_hasThc; }
    bool HasHandset() const override { return m_dravelModule != nullptr; }
    int HandwheelValue(int i) const override
    {
        return i >= 0 && i < 6 ? m_wheelData[static_cast<size_t>(i)].load(std::memory_order_relaxed) : 0;
    }
    // The hand-set's values (network hand-set) or the USB wheel's, by the host's hand-wheel kind.
    void PollHandwheel() override;
    // On: only with Modbus devices and a module whose firmware carries the
    // exchange; the read schedule is rebuilt and the module told the data
    // rate. Off: the schedule is emptied. GUI thread.
    void EnableModbus(bool on) override;
    bool IsModbusOn() const { return m_modbusOn.load(); }

    // The standard condition: every limit switch stops as an emergency.
    const StopCondition& BaseStopCondition() const { return m_stopCondition; }
    RegisteredStopCondition& Registered() { return m_registered; }
    // RealMachineIo: the poll without the controller's status and read-back,
    // which the machine did itself; a hit of the registered stop condition
    // (read from fresh inputs) is a limit stop.
    void Poll(bool afterWait) override;
    ErrorCode CheckMachineStop(bool servoCheck) override;
    void SetOutput(int signal, bool on, bool unbuffered, OutputQueue& queue) override;
    void MarkOutput(int signal, bool on) override;
    uint16_t ControllerOutputWord() const override;
    void SetArcStop(bool on) override;
    bool IsOutputAssigned(int signal) const override;
    void AllOutputsOff() override;
    bool InputsFresh() const override { return m_drvOk && !m_connBad; }
    bool InputsChanged() const override;
    bool ArmStopCondition(const StopSignals* condition) override;
    int CheckStopCondition(const StopSignals& condition) const override;
    bool InputsSharePin(int a, int b) const override;

    // Timed pulse of output 19 over `length` polls; any thread.
    void StartPulse(int length) override;

    void SetDisplayText(const std::string& utf8) override;
    void SetDisplayLine(int line) override;
    // Sends the pending text; it stays pending until the module took it.
    void UpdateDisplay();
    bool IsDisplayPending() const;

    // BackEndSignals: the mapped inputs and the outputs switched at once
    // (the logic array: an unchanged state is not sent again).
    bool GetInput(int signal) const override;
    double GetAnalogInput(int signal) const override;
    bool IsInputUnwired(int signal) const override;
    bool GetOutputState(int signal) const override;
    void SetOutputUnbuffered(int signal, bool on) override;

    // Byte pairs of the motion controller's pin-function table for a signal
    // on a pin; false when the controller has none or refused them.
    bool SendMapping(int signal, int pin);
    bool SendMappingPair(int code, int value);
    bool MapOutputPins(int first, int last, bool axisActive);

private:
    StopCondition BuildStopCondition(const StopSignals& condition) const;
    bool Fail();
    bool BeginPoll(bool keepAlive);
    void PollModules(bool keepAlive);
    bool SendPairs(const uint8_t* pairs, int count);
    bool InitPwmOutput();
    bool InitChargePump(bool ok);
    bool InitControllerPins(int kind);
    void InitServoReadyFlags(const AxisMapping& axes);
    void RunTimedPulse();

    IoMapping& m_mapping;
    LogicArray& m_logic;
    DoriVozevu* m_driver;
    ModuleIoHost& m_host;
    Clock& m_clock;
    Sources m_sources;
    std::shared_ptr<const MappingSnapshot> m_snapshot; // taken once per poll

    uint32_t m_module = 0;
    bool m_linkUp = false;
    bool m_drvOk = false;
    std::atomic<bool> m_connBad{false}; // read by the GUI thread's connection warning
    std::atomic<bool> m_modbusOn{false};
    bool m_extFirmware = false;
    int m_axesPerPos = 4;
    int m_bufLevel = 0;
    uint16_t m_modStatus = 0;
    int m_bufLimit = 0;
    uint16_t m_lastRef = 0;
    bool m_hasServoReady = false;
    bool m_estopOnServoReady = false;
    bool m_hasThc = false;
    DravelModule* m_dravelModule = nullptr;
    std::array<std::atomic<int32_t>, 6> m_wheelData{}; // written by the worker, read by the GUI
    std::atomic<int> m_pulseLength{0};
    std::atomic<int> m_pulseCount{0};
    StopCondition m_stopCondition;
    RegisteredStopCondition m_registered;

    mutable std::mutex m_displayMutex;
    std::string m_displayText; // Latin-1
    bool m_displayPending = false;
    int m_displayLine = 0;
    unsigned m_displayToggle = 0;
};
