#include "driver/IoExtModule.h"

#include <cstdio>

namespace {
constexpr int kPins = 20;

bool IsInputPin(int pin)
{
    return pin >= 1 && pin <= 16;
}

bool IsOutputPin(int pin)
{
    return pin >= 1 && pin <= 8;
}
} // namespace

IoExtModule::IoExtModule()
{
    for (int pin = 1; pin <= 8; ++pin)
        m_freeOutputs.set(pin);
}

int IoExtModule::NextFreeOutputPin(int after) const
{
    for (int pin = after < -1 ? 0 : after + 1; pin < kPins; ++pin)
        if (m_freeOutputs.test(pin))
            return pin;
    return -1;
}

int IoExtModule::NextFreeInputPin(int after) const
{
    int pin = after < 0 ? 1 : after + 1;
    return IsInputPin(pin) ? pin : -1;
}

std::string IoExtModule::PinName(int pin) const
{
    char text[32];
    if (pin <= 8)
        std::snprintf(text, sizeof(text), "InOut Pin%d", pin);
    else
        std::snprintf(text, sizeof(text), "Input Pin%d", pin - 8);
    return text;
}

int IoExtModule::PinCount() const
{
    return kPins;
}

bool IoExtModule::ReserveOutputPin(int pin)
{
    if (!IsOutputPin(pin) || !m_freeOutputs.test(pin))
        return false;
    m_freeOutputs.reset(pin);
    return true;
}

bool IoExtModule::ReserveInputPin(int pin)
{
    return IsInputPin(pin);
}

void IoExtModule::ReleaseOutputPin(int pin)
{
    if (IsOutputPin(pin))
        m_freeOutputs.set(pin);
}

void IoExtModule::ReleaseInputPin(int)
{}

bool IoExtModule::SuitsInputSignal(int, int pin) const
{
    return IsInputPin(pin);
}

bool IoExtModule::SuitsOutputSignal(int, int pin) const
{
    return IsOutputPin(pin);
}

int IoExtModule::InputBitOfPin(int pin) const
{
    return pin - 1;
}

int IoExtModule::OutputBitOfPin(int pin) const
{
    return pin - 1;
}
