/*
 * Describes a 40-pin controller on top of the capability model. The constructor supplies the pin
 * and bit lists, and the base class does the reserving and releasing with one direction per pin.
 * What is added here is the pin naming by connector, a narrower choice of PWM pins and a constant
 * table of routing pairs looked up by signal and pin.
 */
#include "driver/CorvaneModule.h"

#include "driver/SignalNumbers.h"

#include <cstdio>

namespace {
// `count` is the number of pairs, not of bytes: a count of 4 fills the eight bytes, and a count of
// 1 leaves six of them zero and unused.
struct PinFunctionTable {
    int signal;
    int pin;
    int count;
    uint8_t pairs[8];
};

constexpr PinFunctionTable kPinFunctions[] = {
    {OUTPUT_PWM, 0, 4, {42, 0, 27, 17, 31, 37, 24, 1}},
    {OUTPUT_PWM, 1, 4, {24, 0, 27, 17, 42, 1, 31, 37}},
    {OUTPUT_PWM, 9, 1, {42, 9}},
    {OUTPUT_PWM, 17, 4, {27, 0, 42, 17, 31, 37, 24, 1}},
    {OUTPUT_PWM, 37, 4, {31, 0, 42, 37, 27, 17, 24, 1}},
    {OUTPUT_CHARGE_PUMP, 0, 4, {40, 0, 41, 0, 26, 16, 30, 36}},
    {OUTPUT_CHARGE_PUMP, 16, 2, {26, 0, 40, 16}},
    {OUTPUT_CHARGE_PUMP, 36, 2, {30, 0, 41, 36}},
};
} // namespace

// Pins 22 to 29 stand in both lists with different bits: pin 22 is input bit 16 and output bit 8.
// The sharing mode is left at its default, so such a pin serves one direction at a time.
CorvaneModule::CorvaneModule()
    : CapabilitySetModule(40, 11,
                          {{10, 0},
                           {11, 1},
                           {12, 2},
                           {13, 3},
                           {15, 4},
                           {30, 8},
                           {31, 9},
                           {32, 10},
                           {33, 11},
                           {35, 12},
                           {22, 16},
                           {23, 17},
                           {24, 18},
                           {25, 19},
                           {26, 20},
                           {27, 21},
                           {28, 22},
                           {29, 23}},
                          {{1, 0},
                           {14, 1},
                           {16, 2},
                           {17, 3},
                           {21, 4},
                           {34, 5},
                           {36, 6},
                           {37, 7},
                           {22, 8},
                           {23, 9},
                           {24, 10},
                           {25, 11},
                           {26, 12},
                           {27, 13},
                           {28, 14},
                           {29, 15}})
{}

// Pins below 20 belong to the first connector and the rest to the second, so pin 21 becomes "Lpt2
// pin1".
std::string CorvaneModule::PinName(int pin) const
{
    char text[32];
    if (pin < 20)
        std::snprintf(text, sizeof(text), "Lpt%d pin%d", 1, pin);
    else
        std::snprintf(text, sizeof(text), "Lpt%d pin%d", 2, pin - 20);
    return text;
}

bool CorvaneModule::SuitsOutputSignal(int signal, int pin) const
{
    // PWM goes by this fixed list instead of the capability set; pin 14 takes other outputs but
    // not PWM.
    if (signal == OUTPUT_PWM)
        return pin == 1 || pin == 17 || pin == 37;
    return CapabilitySetModule::SuitsOutputSignal(signal, pin);
}

bool CorvaneModule::HasThc() const
{
    // The match is case-sensitive, and an empty display name gives false.
    return m_displayName.find("THC") != std::string::npos;
}

bool CorvaneModule::IsOutputReserved(int pin) const
{
    return IsPin(pin) && m_reservedOutputs.test(pin);
}

bool CorvaneModule::GetPinFunctionTable(int signal, int pin, const uint8_t*& pairs, int& count)
{
    for (const auto& table : kPinFunctions) {
        if (table.signal == signal && table.pin == pin) {
            // The caller gets a pointer into the constant table, valid for the whole run and not
            // to be freed.
            pairs = table.pairs;
            count = table.count;
            return true;
        }
    }
    pairs = nullptr;
    count = 0;
    return false;
}
