#include "handwheel/HandsetKeyTest.h"

#include <cstdio>
#include <string>

namespace {

// Pins that light a module LED, in the order a simultaneous press is taken.
struct KeyLed {
    int pin;
    int bit; // -1: no LED (the zero key puts them all out)
};
constexpr KeyLed kKeys[] = {{9, 10}, {10, 11}, {2, 1}, {3, 7}, {1, 0}, {4, 8}, {5, 9}, {8, -1}, {11, 12}, {12, 13}};
constexpr int kAxisPin = 2;

} // namespace

HandsetKeyTest::Result HandsetKeyTest::Tick(std::optional<uint32_t> inputs, std::optional<int32_t> wheel)
{
    Result result;
    // Pin n is bit n - 1 of the input word; a failed read counts as nothing held.
    const uint32_t pins = inputs ? *inputs << 1 : 0;
    if (inputs)
        result.pins = pins;
    const uint32_t edges = pins & ~m_lastInputs;
    m_lastInputs = pins;
    for (const KeyLed& key : kKeys) {
        if ((edges & (1u << key.pin)) == 0)
            continue;
        if (key.pin == kAxisPin) {
            if (m_state == kAxisPin)
                m_axisLed = (m_axisLed + 1) % 6;
            m_outWord = static_cast<uint16_t>(1u << (key.bit + m_axisLed));
        } else {
            m_outWord = key.bit >= 0 ? static_cast<uint16_t>(1u << key.bit) : 0;
        }
        m_state = key.pin;
        break;
    }
    result.outputs = m_outWord;
    if (wheel)
        result.meter = *wheel % 400;
    char text[64];
    std::snprintf(text, sizeof text, "XXXstate = %02d      pos = %03d       ", m_state, wheel ? *wheel : 0);
    const std::string shown(text);
    result.display = {0xFF, 0x02, 0x00};
    result.display.insert(result.display.end(), shown.begin() + 3, shown.end());
    return result;
}
