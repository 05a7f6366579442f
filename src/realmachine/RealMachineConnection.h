#pragma once

#include "io/BackEndSignals.h"
#include "modbus/ModbusDriverLink.h"
#include "realmachine/MachineStopTexts.h"
#include "realmachine/ModuleIo.h"
#include "realmachine/ModuleIoHost.h"

#include <functional>
#include <memory>

class Clock;
class DoriVozevu;
class DriverMotionModule;
class IoMapping;
class LogicArray;
class Modbus;
class MotionModule;
class RealMachine;

// Builds a real machine on the modules of the mapping and takes it down in the
// safe order. Open: the modules and their I/O start (InitInOut), the machine
// connects to the first module, the module I/O becomes its I/O, the
// machine-stop texts become the live error texts and the worker starts.
// Close: the worker stops, the modules' outputs go off and the modules close;
// the driver and the mapping outlive this object. With a Modbus model, Open
// makes it the mapping's register model and lets its exchange run over the
// primary module; Close takes the link away again.
class RealMachineConnection final : private ModuleIoHost {
public:
    // Makes the machine for the primary module (a subclass may report what it runs).
    using MachineFactory = std::function<std::unique_ptr<RealMachine>(MotionModule& module)>;

    RealMachineConnection(IoMapping& mapping, LogicArray& logic, DoriVozevu& driver, Clock& clock,
                          ModuleIo::Sources sources, Modbus* modbus = nullptr);
    ~RealMachineConnection() override;
    RealMachineConnection(const RealMachineConnection&) = delete;
    RealMachineConnection& operator=(const RealMachineConnection&) = delete;

    // False when no module answers or the machine did not start.
    bool Open(const MachineFactory& makeMachine);
    void Close();

    RealMachine* Machine() const { return m_machine.get(); }
    ModuleIo& Io() { return m_io; }
    // The logic nets for program conditions, safe from any thread.
    std::function<bool(int)> NetReader() const;
    // The mapped inputs as published, safe from any thread.
    const BackEndSignals& PublishedSignals() const { return m_published; }
    // An input is mapped as the E-stop: a module pin of a module that is
    // there, a logic net or a Modbus register.
    bool HasEstopInput() const;

private:
    class Published final : public BackEndSignals {
    public:
        Published(const IoMapping& mapping, const LogicArray& logic) : m_mapping(mapping), m_logic(logic) {}
        bool GetInput(int signal) const override;
        double GetAnalogInput(int signal) const override;
        bool IsInputUnwired(int signal) const override;
        bool GetOutputState(int signal) const override;
        void SetOutputUnbuffered(int, bool) override {}

    private:
        const IoMapping& m_mapping;
        const LogicArray& m_logic;
    };

    // ModuleIoHost: the machine reads the controller back and steps its
    // safety logic itself after the poll, so both stay empty here.
    void PrepareMachine(int32_t* counts, int n) override;
    void StartTrace(int, uint16_t) override {}
    void EndTrace() override {}
    void SwitchOutput(int signal, bool on) override { m_io.SetOutputUnbuffered(signal, on); }
    void ReadBack(int, uint16_t) override {}
    void SafetyStep(int, uint16_t) override {}
    bool IsHalted() const override;
    void ReportDriverFailure() override;
    void ServosOff() override;
    // The hand-wheel as the machine knows it (nothing before it exists).
    int HandwheelKind() const override;
    void UsbHandwheel(int32_t values[3]) const override;
    bool IsHandwheelJogActive() const override;

    IoMapping& m_mapping;
    LogicArray& m_logic;
    DoriVozevu& m_driver;
    ModuleIo m_io;
    Published m_published;
    MachineStopTexts m_texts;
    Modbus* m_modbus;
    ModbusDriverLink m_modbusLink;
    std::unique_ptr<DriverMotionModule> m_module;
    std::unique_ptr<RealMachine> m_machine;
    bool m_textsActive = false;
};
