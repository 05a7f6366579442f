/*
 * Describes an operator panel's buttons and LEDs in two variants: which input or output bit
 * belongs to each pin, and what the pin is called. The constructor reduces the variant to 0 or 1
 * and hands the finished bit maps to the base class. After that, only the naming consults the
 * stored variant.
 */
#include "driver/DravelModule.h"

#include <cstdio>
#include <vector>

namespace {
constexpr int kFirstLed = 13;
constexpr int kLastLed = 27;

// Everything but 1 counts as 0. The map builders rely on this: InputBits tests for 0 and
// OutputBits for 1, so a raw 2 would pair the second variant's buttons with the first one's LEDs.
int ValidVariant(int variant)
{
    return variant == 1 ? 1 : 0;
}

// Button pins 1 to 12 are input bits 0 to 11, pins 30 to 37 bits 15 to 22.
CapabilitySetModule::BitMap InputBits(int variant)
{
    const std::vector<int> pins = variant == 0
                                      ? std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                      : std::vector<int>{1, 6, 8, 9, 10, 11, 12, 30, 31, 32, 33, 34, 35, 36, 37};
    CapabilitySetModule::BitMap bits;
    // The bit follows from the pin, not from its place in the list: pin 6 is bit 5 in both
    // variants.
    for (int pin : pins)
        bits.emplace_back(pin, pin < 30 ? pin - 1 : pin - 15);
    return bits;
}

// The LEDs from pin 13 are output bits from 0; the second variant has only
// the start LED and pins 24 to 27.
CapabilitySetModule::BitMap OutputBits(int variant)
{
    // Packed without gaps, so pin 24 is bit 1 here but bit 11 in the first variant.
    if (variant == 1)
        return {{13, 0}, {24, 1}, {25, 2}, {26, 3}, {27, 4}};
    CapabilitySetModule::BitMap bits;
    for (int pin = 13; pin <= 26; ++pin)
        bits.emplace_back(pin, pin - 13);
    return bits;
}
} // namespace

// The base is built before m_variant is set, hence the repeated ValidVariant calls on the
// argument.
DravelModule::DravelModule(int variant)
    : CapabilitySetModule(ValidVariant(variant) == 0 ? 30 : 40, kAnyInputPin, InputBits(ValidVariant(variant)),
                          OutputBits(ValidVariant(variant))),
      m_variant(ValidVariant(variant))
{}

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
    // The range keeps the kJog index within 0 to 5: pin 30 gives "X+ button", pin 35 "Z- button".
    if (pin >= 30 && pin <= 35) {
        std::snprintf(text, sizeof(text), "%s button", kJog[pin - 30]);
        return text;
    }
    return "???";
}

// Both limits count: 13 and 27 pass, 12 and 28 do not.
bool DravelModule::SuitsOutputSignal(int, int pin) const
{
    return pin >= kFirstLed && pin <= kLastLed;
}
