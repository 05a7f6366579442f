/*
 * Supplies the pin tables, labels and output rules of one board to CapabilitySetModule; PinName
 * labels exactly the pins found in the two tables.
 */
#include "driver/LumarkModule.h"

#include "driver/SignalNumbers.h"

LumarkModule::LumarkModule()
    : CapabilitySetModule(40, 11, {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {15, 4}, {31, 9}, {35, 12}},
                          {{1, 0}, {14, 1}, {16, 2}, {17, 3}, {21, 4}, {34, 5}})
{}

std::string LumarkModule::PinName(int pin) const
{
    // The input labels do not follow the pin order: pin 13 is Input1, pin 10 is Input3.
    switch (pin) {
    case 1:
        return "Relais1";
    case 10:
        return "Input3";
    case 11:
        return "EStop";
    case 12:
        return "Input2";
    case 13:
        return "Input1";
    case 14:
        return "Relais2";
    case 15:
        return "Input4";
    case 16:
        return "WDog";
    case 17:
        return "PWM";
    case 21:
        return "Enable";
    case 31:
        return "DFault";
    case 34:
        return "Brake";
    case 35:
        return "Probe";
    default:
        return "???";
    }
}

bool LumarkModule::SuitsOutputSignal(int signal, int pin) const
{
    if (signal == OUTPUT_PWM)
        return pin == 17;
    // Ties the charge pump to pin 16 without reserving that pin; other signals on it are left to
    // the base class.
    if (signal == OUTPUT_CHARGE_PUMP)
        return pin == 16;
    return CapabilitySetModule::SuitsOutputSignal(signal, pin);
}
