/*
 * Keeps the books on which pins can carry inputs or outputs, which are free and which are taken.
 * The constructor turns the (pin, bit) lists into capability sets and bit tables, and the free
 * sets start as copies of the capabilities. Reserve and release then move pins in and out of the
 * free sets, which the NextFree searches read. With exclusive sharing, taking a pin in one
 * direction also removes it from the other.
 */
#include "driver/CapabilitySetModule.h"

#include "driver/SignalNumbers.h"

CapabilitySetModule::CapabilitySetModule(int pinCount, int emergencyStopPin, const BitMap& inputBits,
                                         const BitMap& outputBits, PinSharing sharing)
    : m_pinCount(pinCount), m_emergencyStopPin(emergencyStopPin), m_exclusive(sharing == PinSharing::OneDirection)
{
    m_inputBit.fill(-1);
    m_outputBit.fill(-1);
    // Every pin with a bit is capable in that direction.
    for (const auto& [pin, bit] : inputBits) {
        m_inputBit[pin] = bit;
        m_inputCapable.set(pin);
    }
    for (const auto& [pin, bit] : outputBits) {
        m_outputBit[pin] = bit;
        m_outputCapable.set(pin);
    }
    m_freeInputs = m_inputCapable;
    m_freeOutputs = m_outputCapable;
}

// The search starts behind `after`, so -1 starts at pin 0 and feeding each result back walks the
// set. -1 as the result means no further pin; passing it on would start over.
int CapabilitySetModule::NextIn(const PinSet& set, int after, int count)
{
    for (int pin = after < -1 ? 0 : after + 1; pin < count; ++pin)
        if (set.test(pin))
            return pin;
    return -1;
}

int CapabilitySetModule::NextFreeOutputPin(int after) const
{
    return NextIn(m_freeOutputs, after, m_pinCount);
}

int CapabilitySetModule::NextFreeInputPin(int after) const
{
    return NextIn(m_freeInputs, after, m_pinCount);
}

int CapabilitySetModule::PinCount() const
{
    return m_pinCount;
}

bool CapabilitySetModule::ReserveOutputPin(int pin)
{
    // IsPin comes first because bitset::test throws on an index beyond the set.
    if (!IsPin(pin) || !m_freeOutputs.test(pin) || (m_exclusive && m_inputUseCount[pin] != 0))
        return false;
    m_reservedOutputs.set(pin);
    m_freeOutputs.reset(pin);
    if (m_exclusive)
        m_freeInputs.reset(pin);
    return true;
}

bool CapabilitySetModule::ReserveInputPin(int pin)
{
    if (!IsPin(pin) || !m_freeInputs.test(pin) || (m_exclusive && m_reservedOutputs.test(pin)))
        return false;
    // The pin stays in m_freeInputs, so further signals may share it; the count tells when the
    // last one leaves.
    ++m_inputUseCount[pin];
    if (m_exclusive)
        m_freeOutputs.reset(pin);
    return true;
}

void CapabilitySetModule::ReleaseOutputPin(int pin)
{
    if (!IsPin(pin) || !m_reservedOutputs.test(pin))
        return;
    m_reservedOutputs.reset(pin);
    m_freeOutputs.set(pin);
    // The other direction comes back only where the pin is capable of it, so an output-only pin
    // does not turn up as a free input.
    if (m_exclusive)
        m_freeInputs.set(pin, m_inputCapable.test(pin));
}

void CapabilitySetModule::ReleaseInputPin(int pin)
{
    // A release without a reservation must not drive the counter negative.
    if (!IsPin(pin) || m_inputUseCount[pin] <= 0)
        return;
    // With three signals on the pin, two releases leave it closed to outputs and the third opens
    // it again.
    if (--m_inputUseCount[pin] == 0 && m_exclusive) {
        m_freeInputs.set(pin);
        m_freeOutputs.set(pin, m_outputCapable.test(pin));
    }
}

bool CapabilitySetModule::SuitsInputSignal(int signal, int pin) const
{
    if (!IsPin(pin))
        return false;
    // A fixed emergency-stop pin takes precedence over the capability test. Other signals may
    // still use that pin.
    if (signal == INPUT_EMERGENCY_STOP && m_emergencyStopPin != kAnyInputPin)
        return pin == m_emergencyStopPin;
    return m_inputCapable.test(pin);
}

bool CapabilitySetModule::SuitsOutputSignal(int, int pin) const
{
    return IsPin(pin) && m_outputCapable.test(pin);
}

int CapabilitySetModule::InputBitOfPin(int pin) const
{
    return IsPin(pin) ? m_inputBit[pin] : -1;
}

int CapabilitySetModule::OutputBitOfPin(int pin) const
{
    return IsPin(pin) ? m_outputBit[pin] : -1;
}
