/*
 * Takes a snapshot of a mapping's signals, writes it back and compares two snapshots. Capture
 * walks the numbers upward and copies what it finds, so the vectors have no gaps and follow the
 * slot order, which lets the comparison go index by index. Restore empties the mapping first, then
 * reserves the module pins again and puts the copied signals straight into their slots, without
 * the mapping's assign methods.
 */
#include "io/IoSignalState.h"

#include "io/IoMapping.h"

#include <memory>

namespace {

// Covers the fields that inputs, outputs and backup records share; range values are compared
// exactly, without a tolerance.
bool SameSignal(const Signal& a, const Signal& b)
{
    return a.m_number == b.m_number && a.m_name == b.m_name && a.m_hasRange == b.m_hasRange &&
           a.m_registerMin == b.m_registerMin && a.m_registerMax == b.m_registerMax && a.m_valueMin == b.m_valueMin &&
           a.m_valueMax == b.m_valueMax;
}

// Pin equality that also holds for two unassigned pins (IoPin's own never matches those).
bool SamePin(const IoPin& a, const IoPin& b)
{
    return a.GetKind() == b.GetKind() && a.GetPin() == b.GetPin() && a.GetDevice() == b.GetDevice() &&
           a.GetRegister() == b.GetRegister() && a.GetBit() == b.GetBit();
}

bool SameBackup(const std::vector<BackupSignal>& a, const std::vector<BackupSignal>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameSignal(a[i], b[i]) || !SamePin(a[i].m_pin, b[i].m_pin) || a[i].m_invert != b[i].m_invert ||
            a[i].m_safetyLevel != b[i].m_safetyLevel)
            return false;
    return true;
}

} // namespace

IoSignalState IoSignalState::Capture(const IoMapping& mapping)
{
    IoSignalState state;
    // With signals 2 and 5 in use, index 0 holds number 2 and index 1 holds number 5; the copy's
    // m_number leads Restore back to the slot.
    for (int n = 0; n < IoMapping::kCount; ++n) {
        if (const InputSignal* in = mapping.GetInput(n))
            state.m_inputs.push_back(*in);
        if (const OutputSignal* out = mapping.GetOutput(n))
            state.m_outputs.push_back(*out);
    }
    state.m_inputCopies = mapping.InputCopies();
    state.m_outputCopies = mapping.OutputCopies();
    return state;
}

void IoSignalState::Restore(IoMapping& mapping) const
{
    // Has to come first: slots without a captured signal would otherwise keep what they held.
    mapping.ClearSignals();
    for (const InputSignal& in : m_inputs) {
        IoModuleBase* module = nullptr;
        mapping.ReserveModulePin(in.m_pin, false, module);
        // A new object for each restore, so later edits of the mapping leave the snapshot as it
        // was and it can be restored again.
        mapping.m_inputs[static_cast<std::size_t>(in.m_number)] = std::make_shared<InputSignal>(in);
    }
    for (const OutputSignal& out : m_outputs) {
        for (const IoPin& pin : out.m_pins) {
            IoModuleBase* module = nullptr;
            if (pin.IsAssigned())
                mapping.ReserveModulePin(pin, true, module);
        }
        mapping.m_outputs[static_cast<std::size_t>(out.m_number)] = std::make_shared<OutputSignal>(out);
    }
    mapping.m_inputCopies = m_inputCopies;
    mapping.m_outputCopies = m_outputCopies;
}

bool IoSignalState::operator==(const IoSignalState& other) const
{
    // Equal counts keep the index into the other vector in range; differing signal numbers at one
    // index are caught by SameSignal.
    if (m_inputs.size() != other.m_inputs.size() || m_outputs.size() != other.m_outputs.size())
        return false;
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        const InputSignal& a = m_inputs[i];
        const InputSignal& b = other.m_inputs[i];
        if (!SameSignal(a, b) || !SamePin(a.m_pin, b.m_pin) || a.m_invert != b.m_invert || a.m_module != b.m_module)
            return false;
    }
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        const OutputSignal& a = m_outputs[i];
        const OutputSignal& b = other.m_outputs[i];
        if (!SameSignal(a, b) || a.m_modules != b.m_modules || a.m_safetyLevel != b.m_safetyLevel)
            return false;
        for (std::size_t k = 0; k < a.m_pins.size(); ++k)
            if (!SamePin(a.m_pins[k], b.m_pins[k]))
                return false;
    }
    return SameBackup(m_inputCopies, other.m_inputCopies) && SameBackup(m_outputCopies, other.m_outputCopies);
}
