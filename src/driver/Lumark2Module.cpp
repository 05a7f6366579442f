/*
 * Gives the shared CapabilitySetModule the pin tables of one board, labels the pins and narrows
 * the base class's output check. Pins 20 to 42 stand in the first table and 1 to 17 in the second,
 * and PinName has a label for exactly these, so tables and labels must change together.
 */
#include "driver/Lumark2Module.h"

#include "driver/SignalNumbers.h"

#include <cstdio>

// The values do not simply follow the pin order: pin 9 maps to 14, so pin 10 takes 8.
Lumark2Module::Lumark2Module()
    : CapabilitySetModule(50, 20, {{20, 1},  {21, 3},  {22, 2},  {23, 0},  {24, 4},  {25, 5},  {26, 6},  {27, 8},
                                   {28, 9},  {29, 10}, {30, 11}, {31, 12}, {32, 13}, {33, 14}, {34, 15}, {35, 16},
                                   {36, 17}, {37, 18}, {38, 19}, {39, 20}, {40, 21}, {41, 22}, {42, 23}},
                          {{1, 0},
                           {2, 1},
                           {3, 2},
                           {4, 3},
                           {5, 4},
                           {6, 5},
                           {7, 6},
                           {8, 7},
                           {9, 14},
                           {10, 8},
                           {11, 9},
                           {12, 10},
                           {13, 11},
                           {14, 12},
                           {15, 13},
                           {16, 15},
                           {17, 17}})
{}

std::string Lumark2Module::PinName(int pin) const
{
    char text[32];
    // Numbering restarts at 1 in each group: pin 12 becomes Enable3 and pin 27 Input1.
    if (pin >= 1 && pin <= 9)
        std::snprintf(text, sizeof(text), "Output%d", pin);
    else if (pin >= 10 && pin <= 15)
        std::snprintf(text, sizeof(text), "Enable%d", pin - 9);
    else if (pin == 16)
        return "WDog";
    else if (pin == 17)
        return "PWM";
    else if (pin == 20)
        return "EStop";
    else if (pin >= 21 && pin <= 26)
        std::snprintf(text, sizeof(text), "RefSw%d", pin - 20);
    else if (pin >= 27 && pin <= 36)
        std::snprintf(text, sizeof(text), "Input%d", pin - 26);
    else if (pin >= 37 && pin <= 42)
        std::snprintf(text, sizeof(text), "Status%d", pin - 36);
    else
        return "???";
    return text;
}

bool Lumark2Module::SuitsOutputSignal(int signal, int pin) const
{
    if (signal == OUTPUT_PWM)
        return pin == 9 || pin == 17;
    // Pin 17 is refused before the base class is asked; pin 9 can still carry other signals if the
    // base accepts them.
    return pin != 17 && CapabilitySetModule::SuitsOutputSignal(signal, pin);
}
