/*
 * Turns one reading into lamps, meters and LED bits, and keeps nothing between ticks.
 */
#include "handwheel/HandsetPotTest.h"

#include <initializer_list>

HandsetPotTest::Result HandsetPotTest::Tick(std::optional<uint32_t> inputs,
                                            const std::optional<std::array<int32_t, 6>>& values)
{
    Result result;
    const uint32_t pins = inputs ? *inputs << 1 : 0;
    if (inputs)
        result.pins = pins;
    // Tenths are rounded to whole numbers, so a raw 996 gives (996 + 5) / 10 = 100; the switch
    // value counts from 0 and is shown from 1.
    if (values)
        result.meters = std::array<int, 3>{((*values)[3] + 5) / 10, (*values)[5] + 1, ((*values)[4] + 5) / 10};
    // The keys behind each of the five module LEDs.
    const std::initializer_list<int> keys[5] = {{1, 37, 30}, {10, 36, 34, 35}, {11, 9, 31}, {12, 8, 32, 33}, {6}};
    for (int bit = 0; bit < 5; ++bit)
        for (int pin : keys[bit])
            if (PinSet(pins, pin))
                result.outputs = static_cast<uint16_t>(result.outputs | (1u << bit));
    return result;
}
