#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The key test of the variant-0 network hand-set, one 50 ms tick at a time:
// each key lights its lamp on the screen while held; a press of a key with a
// module LED lights that LED alone (the axis key walks the six axis LEDs);
// the wheel counter moves a meter, and the display shows the last key and the
// counter.
class HandsetKeyTest {
public:
    struct Result {
        std::optional<uint32_t> pins; // bit n = pin n, when the inputs were read
        uint16_t outputs = 0;         // the LED word for the module
        std::optional<int> meter;     // wheel counter modulo 400, when it was read
        std::vector<uint8_t> display; // the display record for the module
    };

    static constexpr uint16_t kDisplayOn = 32767;

    Result Tick(std::optional<uint32_t> inputs, std::optional<int32_t> wheel);
    // The record that clears the display (with display word 0).
    static std::vector<uint8_t> ClearRecord() { return {0xFF, 0x01, 0x00}; }

    int State() const { return m_state; }

private:
    uint16_t m_outWord = 0;
    uint32_t m_lastInputs = ~0u;
    int m_state = 0;
    int m_axisLed = 0;
};
