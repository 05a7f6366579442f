/*
 * Keeps the tables of input and output signals, reserves module pins for them and hands snapshots
 * to the worker side. Edits work on the tables and reach the worker only through Publish; a signal
 * object that a snapshot still holds is copied before it is changed. The on and force bits of the
 * outputs lie outside the snapshots in atomics, so a change to them shows at once without a
 * Publish. A pin is reserved before its signal is entered and released when it is removed, which
 * keeps the modules' reservations in step with the tables.
 */
#include "io/IoMapping.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModuleBase.h"
#include "foundation/LogMessage.h"
#include "io/ModbusRegisters.h"
#include "io/PredefinedSignals.h"
#include "parameters/GeneralSettings.h"

namespace {

// Bits of one output's state byte; they are set and cleared independently of each other.
constexpr uint8_t kStateOn = 0x1;
constexpr uint8_t kStateForce = 0x2;
constexpr int kLogOutputsOff = 131;

size_t Index(int n)
{
    return static_cast<size_t>(n);
}

} // namespace

IoMapping::IoMapping()
{
    // Outputs start off but forced. Relaxed order is enough, as no other thread can know the
    // object during construction.
    for (auto& state : m_outputStates)
        state.store(kStateForce, std::memory_order_relaxed);
    AssignDefaultSignals();
    Publish();
}

IoMapping::~IoMapping()
{
    // Closing comes first, while the modules still have their driver pointer; DetachDriver then
    // sets it to null.
    CloseModules();
    DetachDriver();
}

void IoMapping::BindDriver(DoriVozevu* driver)
{
    // Null is allowed and takes the driver from the listed modules; AllOutputsOff skips a module
    // without one.
    m_driver = driver;
    for (const auto& module : m_modules)
        module->m_driver = driver;
}

void IoMapping::DetachDriver()
{
    BindDriver(nullptr);
}

// ---------------------------------------------------------------- signal objects

InputSignal* IoMapping::MutableInput(int n)
{
    // The copy takes over the slot, so the snapshot keeps the old object and the next Publish
    // hands out the new one. A pointer got earlier from GetInput may then no longer be the table's
    // object. An empty slot gives null, and n is not checked here.
    std::shared_ptr<InputSignal>& slot = m_inputs[Index(n)];
    if (slot && slot.use_count() > 1) // a published snapshot holds it: edit a copy
        slot = std::make_shared<InputSignal>(*slot);
    return slot.get();
}

// Copies on the same condition as MutableInput: the table's own reference counts as one, so a
// count of 2 means that somebody else still reads the object.
OutputSignal* IoMapping::MutableOutput(int n)
{
    std::shared_ptr<OutputSignal>& slot = m_outputs[Index(n)];
    if (slot && slot.use_count() > 1)
        slot = std::make_shared<OutputSignal>(*slot);
    return slot.get();
}

// An existing signal keeps its name, pin and flags, so the assign methods fill in only what they
// change. The caller has to check n before.
InputSignal* IoMapping::CreateInput(int n)
{
    if (!m_inputs[Index(n)])
        m_inputs[Index(n)] = std::make_shared<InputSignal>();
    InputSignal* in = MutableInput(n);
    in->m_number = n;
    return in;
}

OutputSignal* IoMapping::CreateOutput(int n)
{
    if (!m_outputs[Index(n)])
        m_outputs[Index(n)] = std::make_shared<OutputSignal>();
    OutputSignal* out = MutableOutput(n);
    out->m_number = n;
    return out;
}

// Null stands both for a number out of range and for an empty slot, so callers need one test for
// both.
const InputSignal* IoMapping::GetInput(int n) const
{
    return Signal::IsValidNumber(n) ? m_inputs[Index(n)].get() : nullptr;
}

const OutputSignal* IoMapping::GetOutput(int n) const
{
    return Signal::IsValidNumber(n) ? m_outputs[Index(n)].get() : nullptr;
}

// The assign methods pass access 0 for inputs and 1 for outputs.
bool IoMapping::ModbusRegisterExists(const IoPin& pin, int access) const
{
    // Without a register model the pin is kept as it is (and reads false).
    return m_modbus == nullptr || m_modbus->HasRegister(pin.GetDevice(), pin.GetRegister(), access);
}

// True with a null module means there was nothing to reserve, as for a Modbus pin or an unassigned
// one. False means that no module has the pin or that the module refused it.
bool IoMapping::ReserveModulePin(const IoPin& pin, bool output, IoModuleBase*& module) const
{
    module = nullptr;
    if (!pin.IsModulePin() || !pin.IsAssigned())
        return true;
    module = FindModuleOfPin(pin.GetPin());
    if (module == nullptr)
        return false;
    // Global pin numbers are turned into the module's own by its base: with base 100, global pin
    // 103 is local pin 3.
    const int local = pin.GetPin() - module->GetBasePin();
    return output ? module->ReserveOutputPin(local) : module->ReserveInputPin(local);
}

// Undoes ReserveModulePin with the module stored beside the pin, not one looked up again; calls
// with nothing reserved do nothing.
void IoMapping::ReleaseModulePin(IoModuleBase* module, const IoPin& pin, bool output) const
{
    if (module == nullptr || !pin.IsModulePin() || !pin.IsAssigned())
        return;
    const int local = pin.GetPin() - module->GetBasePin();
    if (output)
        module->ReleaseOutputPin(local);
    else
        module->ReleaseInputPin(local);
}

// ---------------------------------------------------------------- assignment

bool IoMapping::AssignInput(int n, const IoPin& pin, bool invert, const std::string& name)
{
    // An input holds one pin: a second assignment is refused, not swapped in, so RemoveInput has
    // to come first.
    if (!Signal::IsValidNumber(n) || IsInputAssigned(n))
        return false;
    if (pin.IsModbus() && !ModbusRegisterExists(pin, 0))
        return false;
    IoModuleBase* module = nullptr;
    // Reserving comes before CreateInput, so a refusal leaves the signal table as it was.
    if (!ReserveModulePin(pin, false, module))
        return false;
    InputSignal* in = CreateInput(n);
    in->m_pin = pin;
    in->m_module = module;
    in->m_invert = invert;
    // An input that once had a register range becomes a plain one again.
    in->m_hasRange = false;
    // An empty name keeps the one the signal already has, such as a predefined name.
    if (!name.empty())
        in->m_name = name;
    return true;
}

bool IoMapping::AssignInputPin(int n, int globalPin, bool invert, const std::string& name)
{
    return AssignInput(n, IoPin::ModulePin(globalPin), invert, name);
}

bool IoMapping::AssignInputRange(int n, const IoPin& pin, double valueMin, double valueMax, int32_t registerMin,
                                 int32_t registerMax, const std::string& name)
{
    if (!Signal::IsValidNumber(n) || IsInputAssigned(n) || !pin.IsModbus() || !ModbusRegisterExists(pin, 0))
        return false;
    if (registerMin == registerMax) // the scaling would divide by zero
        return false;
    InputSignal* in = CreateInput(n);
    in->m_pin = pin;
    // Only Modbus pins get this far, so there is no module pin to reserve.
    in->m_module = nullptr;
    in->SetRange(valueMin, valueMax, registerMin, registerMax);
    if (!name.empty())
        in->m_name = name;
    return true;
}

bool IoMapping::AssignOutput(int n, const IoPin& pin, const std::string& name)
{
    if (!Signal::IsValidNumber(n))
        return false;
    const OutputSignal* existing = GetOutput(n);
    if (existing != nullptr) {
        // An output may drive several pins, so being assigned is no refusal here. A full list or a
        // ranged output takes no more, and the PWM output takes a single pin.
        if (existing->IsPinListFull() || existing->m_hasRange)
            return false;
        if (n == OutputSignal::kPwmOutput && existing->m_pins[0].IsAssigned())
            return false;
    }
    if (pin.IsModbus() && !ModbusRegisterExists(pin, 1))
        return false;
    IoModuleBase* module = nullptr;
    if (!ReserveModulePin(pin, true, module))
        return false;
    OutputSignal* out = CreateOutput(n);
    // An unassigned pin still creates or renames the output but uses up no slot.
    if (pin.IsAssigned()) {
        // The full-list check above guarantees a free slot here.
        const size_t slot = static_cast<size_t>(out->FirstFreeSlot());
        out->m_pins[slot] = pin;
        out->m_modules[slot] = module;
    }
    if (!name.empty())
        out->m_name = name;
    return true;
}

bool IoMapping::AssignOutputPin(int n, int globalPin, const std::string& name)
{
    return AssignOutput(n, IoPin::ModulePin(globalPin), name);
}

bool IoMapping::AssignOutputRange(int n, const IoPin& pin, double valueMin, double valueMax, int32_t registerMin,
                                  int32_t registerMax, const std::string& name)
{
    // Unlike a plain output, a ranged one must start without any pin; AssignOutput in turn adds
    // none to it later.
    if (!Signal::IsValidNumber(n) || IsOutputAssigned(n) || !pin.IsModbus() || !ModbusRegisterExists(pin, 1))
        return false;
    if (registerMin == registerMax)
        return false;
    OutputSignal* out = CreateOutput(n);
    out->m_pins[0] = pin;
    out->m_modules[0] = nullptr;
    out->SetRange(valueMin, valueMax, registerMin, registerMax);
    if (!name.empty())
        out->m_name = name;
    return true;
}

bool IoMapping::SetSafetyLevel(int n, int32_t level)
{
    // Tested on the table's object first, so MutableOutput cannot return null below and nothing is
    // copied for a missing output.
    if (GetOutput(n) == nullptr)
        return false;
    MutableOutput(n)->m_safetyLevel = level;
    return true;
}

// ---------------------------------------------------------------- removal

void IoMapping::RemoveInput(int n)
{
    if (GetInput(n) == nullptr)
        return;
    InputSignal* in = MutableInput(n);
    ReleaseModulePin(in->m_module, in->m_pin, false);
    in->m_pin = IoPin();
    in->m_module = nullptr;
    // A predefined input stays in the table with its name and invert flag, only without a pin. A
    // custom one disappears, which frees its number for FindFreeInputNumber.
    if (IsCustomSignal(n))
        m_inputs[Index(n)].reset();
}

void IoMapping::RemoveOutput(int n)
{
    if (GetOutput(n) == nullptr)
        return;
    OutputSignal* out = MutableOutput(n);
    for (size_t i = 0; i < OutputSignal::kMaxPins; ++i) {
        if (out->m_pins[i].IsAssigned())
            ReleaseModulePin(out->m_modules[i], out->m_pins[i], true);
        out->m_pins[i] = IoPin();
        out->m_modules[i] = nullptr;
    }
    if (IsCustomSignal(n))
        m_outputs[Index(n)].reset();
}

void IoMapping::RemoveOutputPin(int n, const IoPin& pin)
{
    const OutputSignal* existing = GetOutput(n);
    if (existing == nullptr || !pin.IsAssigned())
        return;
    const int slot = existing->FindPin(pin);
    if (slot < 0)
        return;
    OutputSignal* out = MutableOutput(n);
    ReleaseModulePin(out->m_modules[static_cast<size_t>(slot)], pin, true);
    // Later pins move down one slot so that the list has no gap: taking B out of A, B, C leaves A,
    // C. IsOutputAssigned looks only at slot 0 and ForEachOutputSlot stops at the first empty
    // slot, so a gap would hide pins.
    for (size_t i = static_cast<size_t>(slot); i + 1 < OutputSignal::kMaxPins; ++i) {
        out->m_pins[i] = out->m_pins[i + 1];
        out->m_modules[i] = out->m_modules[i + 1];
    }
    out->m_pins[OutputSignal::kMaxPins - 1] = IoPin();
    out->m_modules[OutputSignal::kMaxPins - 1] = nullptr;
    // A custom output goes away with its last pin; a predefined one stays without pins.
    if (IsCustomSignal(n) && !out->m_pins[0].IsAssigned())
        m_outputs[Index(n)].reset();
}

void IoMapping::RemoveOutputPinEverywhere(const IoPin& pin)
{
    if (!pin.IsAssigned())
        return;
    // The search ends at the lowest-numbered output that holds the pin.
    for (int n = 0; n < kCount; ++n) {
        const OutputSignal* out = GetOutput(n);
        if (out != nullptr && out->FindPin(pin) >= 0) {
            RemoveOutputPin(n, pin);
            return;
        }
    }
}

void IoMapping::ClearSignals()
{
    for (int n = 0; n < kCount; ++n) {
        // Pins are released while the signal still names its module; after the reset nothing would
        // tell which pins to give back. The predefined signals go too and return only through
        // AssignDefaultSignals, and the worker sees the old set until the next Publish.
        if (const InputSignal* in = GetInput(n))
            ReleaseModulePin(in->m_module, in->m_pin, false);
        if (const OutputSignal* out = GetOutput(n))
            for (size_t i = 0; i < OutputSignal::kMaxPins; ++i)
                ReleaseModulePin(out->m_modules[i], out->m_pins[i], true);
        m_inputs[Index(n)].reset();
        m_outputs[Index(n)].reset();
    }
    m_inputCopies.clear();
    m_outputCopies.clear();
}

void IoMapping::AssignDefaultSignals()
{
    for (int n = 1; n < Signal::kFirstCustom; ++n) {
        const std::string inName = PredefinedSignals::InputName(n);
        // Only empty slots are filled, so signals already in the table keep their settings.
        // Numbers without a predefined name stay empty.
        if (!inName.empty() && !m_inputs[Index(n)]) {
            auto in = std::make_shared<InputSignal>();
            in->m_number = n;
            in->m_name = inName;
            in->m_invert = PredefinedSignals::InputIsActiveLow(n);
            m_inputs[Index(n)] = std::move(in);
        }
        const std::string outName = PredefinedSignals::OutputName(n);
        if (!outName.empty() && !m_outputs[Index(n)]) {
            auto out = std::make_shared<OutputSignal>();
            out->m_number = n;
            out->m_name = outName;
            out->m_safetyLevel = PredefinedSignals::OutputSafetyLevel(n);
            m_outputs[Index(n)] = std::move(out);
        }
    }
}

// ---------------------------------------------------------------- queries

bool IoMapping::IsInputAssigned(int n) const
{
    const InputSignal* in = GetInput(n);
    return in != nullptr && in->m_pin.IsAssigned();
}

bool IoMapping::IsOutputAssigned(int n) const
{
    const OutputSignal* out = GetOutput(n);
    // Slot 0 speaks for the whole list because the pins are kept without gaps.
    return out != nullptr && out->m_pins[0].IsAssigned();
}

bool IoMapping::InputsSharePin(int a, int b) const
{
    // Two inputs without a pin do not count as sharing one.
    return IsInputAssigned(a) && IsInputAssigned(b) && GetInput(a)->m_pin == GetInput(b)->m_pin;
}

int IoMapping::FindFreeInputNumber() const
{
    for (int n = Signal::kFirstCustom; n < kCount; ++n)
        if (!m_inputs[Index(n)])
            return n;
    // No free number is reported as 0, which lies below the custom range and so cannot be mistaken
    // for a result.
    return 0;
}

int IoMapping::FindFreeOutputNumber() const
{
    for (int n = Signal::kFirstCustom; n < kCount; ++n)
        if (!m_outputs[Index(n)])
            return n;
    return 0;
}

void IoMapping::ForEachOutputSlot(const std::function<void(const OutputSignal&, int slot)>& visit) const
{
    for (int n = 1; n < kCount; ++n) {
        const OutputSignal* out = GetOutput(n);
        if (out == nullptr)
            continue;
        // Slot 0 is visited even when empty: an output without pins is reported once with slot 0,
        // one with three pins with slots 0, 1 and 2.
        visit(*out, 0);
        for (int slot = 1; slot < OutputSignal::kMaxPins && out->m_pins[static_cast<size_t>(slot)].IsAssigned(); ++slot)
            visit(*out, slot);
    }
}

// ---------------------------------------------------------------- worker side

void IoMapping::Publish()
{
    auto snapshot = std::make_shared<MappingSnapshot>();
    for (size_t n = 0; n < static_cast<size_t>(kCount); ++n) {
        // Only the pointers are copied, not the signals. The extra reference is what makes the
        // next edit of a signal work on a copy.
        snapshot->m_inputs[n] = m_inputs[n];
        snapshot->m_outputs[n] = m_outputs[n];
    }
    snapshot->m_modules = m_modules;
    m_published.Publish(std::move(snapshot));
}

bool IoMapping::HasStateBit(int n, uint8_t bit) const
{
    // A number out of range reads as a clear bit, so it is neither on nor forced.
    return Signal::IsValidNumber(n) && (m_outputStates[Index(n)].load(std::memory_order_acquire) & bit) != 0;
}

void IoMapping::SetStateBit(int n, uint8_t bit, bool on)
{
    if (!Signal::IsValidNumber(n))
        return;
    if (on)
        m_outputStates[Index(n)].fetch_or(bit, std::memory_order_acq_rel);
    else
        m_outputStates[Index(n)].fetch_and(static_cast<uint8_t>(~bit), std::memory_order_acq_rel);
}

bool IoMapping::IsOutputOn(int n) const
{
    return HasStateBit(n, kStateOn);
}

void IoMapping::SetOutputOn(int n, bool on)
{
    SetStateBit(n, kStateOn, on);
}

bool IoMapping::IsOutputForced(int n) const
{
    return HasStateBit(n, kStateForce);
}

void IoMapping::SetOutputForced(int n, bool force)
{
    SetStateBit(n, kStateForce, force);
}

void IoMapping::ForceModbusOutputs(uint32_t writeKey)
{
    const std::shared_ptr<const MappingSnapshot> snapshot = Snapshot();
    for (int n = 1; n < kCount; ++n) {
        const OutputSignal* out = snapshot->GetOutput(n);
        if (out == nullptr)
            continue;
        // The search goes on after a match, since several outputs may use the same register.
        for (const IoPin& pin : out->m_pins)
            if (pin.IsModbus() && pin.GetModbusKey(1) == writeKey)
                SetOutputForced(n, true);
    }
}

void IoMapping::AllOutputsOff(bool all, const GeneralSettings& settings)
{
    // These two settings decide whether outputs 11 and 12 (keepS) and output 1 (keepE) may keep
    // their state on a stop.
    const bool keepS = settings.RedundantCircuit != 0;
    const bool keepE = settings.EnablePermanent;
    LogMessage(kLogOutputsOff, "AllOutputsOff() keepS=%d keepE=%d", keepS ? 1 : 0, keepE ? 1 : 0);
    const std::shared_ptr<const MappingSnapshot> snapshot = Snapshot();
    for (int n = 1; n < kCount; ++n) {
        const OutputSignal* out = snapshot->GetOutput(n);
        if (out == nullptr)
            continue;
        const bool safetyLoop = n == 11 || n == 12;
        const bool overridden = (safetyLoop && !keepS) || (n == 1 && !keepE);
        // With all set nothing is spared. Otherwise output 11 with RedundantCircuit at 0 is
        // switched off even if its safety level would keep it, while with another value that level
        // decides.
        if (!all && out->KeepsStateOnStop() && !overridden)
            continue;
        bool switched = false;
        for (size_t slot = 0; slot < OutputSignal::kMaxPins; ++slot) {
            IoModuleBase* module = out->m_modules[slot];
            // Only module pins are handled here, so an output with nothing but Modbus pins keeps
            // its on and force bits.
            if (module == nullptr || !out->m_pins[slot].IsModulePin())
                continue;
            // Changes the module's output word only; the loop over the modules below sends it.
            module->SetOutputBit(module->OutputBitOfPin(out->m_pins[slot].GetPin() - module->GetBasePin()), false);
            switched = true;
        }
        if (switched) {
            SetOutputOn(n, false);
            // A complete switch-off leaves the output forced, an ordinary stop clears the force
            // bit.
            SetOutputForced(n, all);
        }
    }
    // Sending after all bits are cleared takes one write per module, however many outputs changed.
    // Modules that are not open (handle 0) or have no driver are passed over.
    for (size_t i = 0; i < snapshot->m_modules.size(); ++i) {
        auto* module = dynamic_cast<IoModuleBase*>(snapshot->m_modules[i].get());
        if (module == nullptr || module->m_handle == 0 || module->m_driver == nullptr)
            continue;
        const uint32_t word = module->m_outputWord.load(std::memory_order_acquire);
        LogMessage(kLogOutputsOff, "AllOutputsOff() i=%d mod=%X state=%X", static_cast<int>(i), module->m_handle, word);
        module->m_driver->SetOutputs(module->m_handle, static_cast<uint16_t>(word), nullptr, false);
        // The PWM is set to zero on the first module in the list only.
        if (i == 0)
            module->m_driver->SetPwm(module->m_handle, 0.0, nullptr, false, 0.0);
    }
}

void IoMapping::CompileModbusSchedule()
{
    if (m_modbus == nullptr)
        return;
    LogMessage(0x2003, "CompileModbusSchedule start");
    // The schedule is built anew, so registers of removed inputs drop out. It is read from the
    // tables and not from the snapshot, so edits not yet published count as well.
    m_modbus->ClearSchedule();
    for (int n = 1; n < kCount; ++n) {
        const InputSignal* in = GetInput(n);
        // Only inputs are scheduled, with their read key (access 0); ForceModbusOutputs compares
        // the key for access 1.
        if (in != nullptr && in->m_pin.IsModbus())
            m_modbus->ScheduleRead(in->m_pin.GetModbusKey(0));
    }
    LogMessage(0x2003, "CompileModbusSchedule end");
}
