#pragma once

#include "io/InputSignal.h"
#include "io/OutputSignal.h"
#include "io/Signal.h"

#include <array>
#include <memory>
#include <vector>

class IoModule;
class IoModuleBase;
class LogicArray;
class ModbusRegisters;

// The mapping as the back-end's worker reads it during one poll: signals and
// modules that no later edit changes or deletes while the snapshot is held.
class MappingSnapshot {
public:
    const InputSignal* GetInput(int n) const
    {
        return Signal::IsValidNumber(n) ? m_inputs[static_cast<size_t>(n)].get() : nullptr;
    }
    const OutputSignal* GetOutput(int n) const
    {
        return Signal::IsValidNumber(n) ? m_outputs[static_cast<size_t>(n)].get() : nullptr;
    }
    IoModule* FirstModule() const { return m_modules.empty() ? nullptr : m_modules.front().get(); }
    const std::vector<std::shared_ptr<IoModule>>& Modules() const { return m_modules; }

    // The logical state of input n: the raw state of its pin exclusive-or the
    // invert flag. Unassigned pins and absent modules read as the invert flag;
    // numbers outside the signal range read false.
    bool ReadInput(int n, const LogicArray* nets, const ModbusRegisters* modbus) const;
    // The scaled value of an analogue input: a ranged input on a Modbus
    // register that exists; 0 for any other.
    double ReadAnalog(int n, const ModbusRegisters* modbus) const;
    // The input is defined but reads from no module, net or register (no
    // pin, or its module is absent): the back-end may derive its state.
    bool IsInputUnwired(int n) const;

    std::array<std::shared_ptr<const InputSignal>, Signal::kCount> m_inputs{};
    std::array<std::shared_ptr<const OutputSignal>, Signal::kCount> m_outputs{};
    std::vector<std::shared_ptr<IoModule>> m_modules;
};
