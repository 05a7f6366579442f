#include "driver/DravelModule.h"

#include <cstdio>

namespace {
constexpr int kScanEnd = 40;
constexpr int kFirstLed = 13;
constexpr int kLastLed = 27;
} // namespace

DravelModule::DravelModule(int variant) : m_variant(variant == 1 ? 1 : 0)
{
    if (m_variant == 0) {
        for (int pin = 1; pin <= 12; ++pin)
            m_inputs.set(pin);
        for (int pin = 13; pin <= 26; ++pin)
            m_outputs.set(pin);
    } else {
        for (int pin : {1, 6, 8, 9, 10, 11, 12, 30, 31, 32, 33, 34, 35, 36, 37})
            m_inputs.set(pin);
        for (int pin : {13, 24, 25, 26, 27})
            m_outputs.set(pin);
    }
    m_freeOutputs = m_outputs;
}

bool DravelModule::IsInput(int pin) const
{
    return pin >= 0 && pin < kScanEnd && m_inputs.test(pin);
}

bool DravelModule::IsOutput(int pin) const
{
    return pin >= 0 && pin < kScanEnd && m_outputs.test(pin);
}

int DravelModule::NextFreeOutputPin(int after) const
{
    for (int pin = after < -1 ? 0 : after + 1; pin < kScanEnd; ++pin)
        if (m_freeOutputs.test(pin))
            return pin;
    return -1;
}

int DravelModule::NextFreeInputPin(int after) const
{
    for (int pin = after < -1 ? 0 : after + 1; pin < kScanEnd; ++pin)
        if (m_inputs.test(pin))
            return pin;
    return -1;
}

std::string DravelModule::PinName(int pin) const
{
    static const char* const kJog[] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-"};
    char text[32];
    switch (pin) {
    case 1:
        return "start button";
    case 2:
        return "axis button";
    case 3:
        return "speed button";
    case 4:
        return "feed button";
    case 5:
        return "spindle button";
    case 6:
        return "enable button";
    case 7:
        return "enable panic";
    case 8:
        return "zero button";
    case 9:
        return "park button";
    case 10:
        return m_variant == 0 ? "coolant button" : "exhaust button";
    case 11:
        return "macro 1 button";
    case 12:
        return "macro 2 button";
    case 13:
        return "start LED";
    case 20:
        return "speed LED";
    case 21:
        return "feed LED";
    case 22:
        return "spindle LED";
    case 23:
        return "park LED";
    case 24:
        return m_variant == 0 ? "coolant LED" : "exhaust LED";
    case 25:
        return "macro 1 LED";
    case 26:
        return "macro 2 LED";
    case 27:
        return "enable LED";
    case 36:
        return "measure button";
    case 37:
        return "home button";
    default:
        break;
    }
    if (pin >= 14 && pin <= 19) {
        std::snprintf(text, sizeof(text), "axis%d LED", pin - 13);
        return text;
    }
    if (pin >= 30 && pin <= 35) {
        std::snprintf(text, sizeof(text), "%s button", kJog[pin - 30]);
        return text;
    }
    return "???";
}

int DravelModule::PinCount() const
{
    return m_variant == 0 ? 30 : 40;
}

bool DravelModule::ReserveOutputPin(int pin)
{
    if (pin < kFirstLed || pin > kLastLed || !m_freeOutputs.test(pin))
        return false;
    m_freeOutputs.reset(pin);
    return true;
}

bool DravelModule::ReserveInputPin(int pin)
{
    return IsInput(pin);
}

void DravelModule::ReleaseOutputPin(int pin)
{
    // Only the variant's own LEDs become free again, so a stray release cannot
    // offer a pin the hand-set does not have.
    if (pin >= kFirstLed && pin <= kLastLed && IsOutput(pin))
        m_freeOutputs.set(pin);
}

void DravelModule::ReleaseInputPin(int)
{}

bool DravelModule::SuitsInputSignal(int, int pin) const
{
    return IsInput(pin);
}

bool DravelModule::SuitsOutputSignal(int, int pin) const
{
    return pin >= kFirstLed && pin <= kLastLed;
}

int DravelModule::InputBitOfPin(int pin) const
{
    return pin < 30 ? pin - 1 : pin - 15;
}

int DravelModule::OutputBitOfPin(int pin) const
{
    if (m_variant == 1) {
        if (pin == 13)
            return 0;
        if (pin >= 24 && pin <= 27)
            return pin - 23;
    }
    return pin - 13;
}
