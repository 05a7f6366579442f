#include "driver/IoExtModule.h"
#include "foundation/TextMark.h"

#include <cstdio>

namespace {
// Pins 1 to 16 read as input bits 0 to 15, pins 1 to 8 drive output bits 0 to 7.
CapabilitySetModule::BitMap Bits(int lastPin)
{
    CapabilitySetModule::BitMap bits;
    for (int pin = 1; pin <= lastPin; ++pin)
        bits.emplace_back(pin, pin - 1);
    return bits;
}
} // namespace

IoExtModule::IoExtModule() : CapabilitySetModule(20, kAnyInputPin, Bits(16), Bits(8), PinSharing::OutputsReadBack)
{}

std::string IoExtModule::PinName(int pin) const
{
    char text[32];
    if (pin <= 8)
        std::snprintf(text, sizeof(text), Verbatim("InOut Pin%d"), pin);
    else
        std::snprintf(text, sizeof(text), Verbatim("Input Pin%d"), pin - 8);
    return text;
}
