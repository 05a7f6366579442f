#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The key and potentiometer test of the variant-1 network hand-set, one tick
// at a time: lamps follow the held keys, meters the potentiometers and the
// jog-speed switch, and each module LED is lit while one of its keys is held.
class HandsetPotTest {
public:
    struct Result {
        std::optional<uint32_t> pins; // bit n = pin n (1..12), bit n - 14 for pins 30..37
        uint16_t outputs = 0;
        std::optional<std::array<int, 3>> meters; // feed 0..100, switch 1..8, spindle 0..100
    };

    static Result Tick(std::optional<uint32_t> inputs, const std::optional<std::array<int32_t, 6>>& values);
    // Whether a pin (1..12, 30..37) is set in a pin word.
    static bool PinSet(uint32_t pins, int pin) { return (pins >> (pin < 30 ? pin : pin - 14)) & 1u; }
};
