/*
 * Feeds fixed number tables to the shared capability-set module, which does the rest except for
 * pin names and the pins allowed for PWM.
 */
#include "driver/SepralModule.h"

#include "driver/SignalNumbers.h"

#include <cstdio>

SepralModule::SepralModule()
    : CapabilitySetModule(40, 11, {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {15, 4}, {35, 12}},
                          {{1, 0}, {14, 1}, {16, 2}, {17, 3}})
{}

std::string SepralModule::PinName(int pin) const
{
    // The pins above the connector (only 35 is used) share one name.
    char text[32];
    // Pin 35 becomes "Lpt1 pin24", pin 17 stays "Lpt1 pin17".
    std::snprintf(text, sizeof(text), "Lpt1 pin%d", pin > 19 ? 24 : pin);
    return text;
}

bool SepralModule::SuitsOutputSignal(int signal, int pin) const
{
    if (signal == OUTPUT_PWM)
        return pin == 1 || pin == 17;
    return CapabilitySetModule::SuitsOutputSignal(signal, pin);
}
