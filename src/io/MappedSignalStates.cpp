/*
 * Hands out pointers to simulated states and looks up the current snapshot on each call, so a
 * signal without a pin gives null.
 */
#include "io/MappedSignalStates.h"

#include "io/IoMapping.h"
#include "io/MappingSnapshot.h"

const bool* MappedSignalStates::GetInput(int signal) const
{
    const InputSignal* in = m_mapping.Snapshot()->GetInput(signal);
    return in != nullptr && in->m_pin.IsAssigned() ? &m_inputs[static_cast<size_t>(signal)] : nullptr;
}

bool* MappedSignalStates::GetOutput(int signal)
{
    const OutputSignal* out = m_mapping.Snapshot()->GetOutput(signal);
    // Pins are packed from slot 0, so the first slot alone tells.
    return out != nullptr && out->m_pins[0].IsAssigned() ? &m_outputs[static_cast<size_t>(signal)] : nullptr;
}

void MappedSignalStates::SetInput(int signal, bool on)
{
    if (Signal::IsValidNumber(signal))
        m_inputs[static_cast<size_t>(signal)] = on;
}
