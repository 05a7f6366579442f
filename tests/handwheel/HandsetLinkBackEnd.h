/*
 * Adapts a hand-set on the module link to the BackEnd interface. Wheel values are read through the
 * driver on each call, while the LED word and the display word are kept here between calls.
 * SetDisplayWord only stores its value, so it has to come before the SetDisplayText that should
 * carry it. State, spindle override and position are fixed answers.
 */
#pragma once

#include "driver/DoriVozevu.h"
#include "motion/BackEnd.h"

#include <cstdint>
#include <string>

// A back-end that serves a variant-0 network hand-set straight over the
// module link: its status values, its LED word (outputs 60..69 are bits 0..9)
// and its display.
class HandsetLinkBackEnd final : public BackEnd {
public:
    HandsetLinkBackEnd(DoriVozevu& driver, uint32_t handle) : m_driver(driver), m_handle(handle) {}

    int GetState() const override { return 0; }
    double GetSpindleOverride() const override { return 100.0; }
    void SetHomedMask(int) override {}
    AxisVector GetActualPosition() const override { return {}; }

    int GetHandWheelValue(int channel) const override
    {
        // A failed read or a channel outside 0..5 gives 0.
        int32_t values[6] = {};
        return m_driver.GetPosition(m_handle, values, 6, nullptr) && channel >= 0 && channel < 6 ? values[channel] : 0;
    }
    void QueueSetOutput(int signal, bool on) override
    {
        if (signal < 60 || signal > 69)
            return;
        // Signal 63 gives 1 << 3 = 0x08; the whole word is sent again, so the other LEDs keep
        // their state.
        const uint16_t bit = static_cast<uint16_t>(1u << (signal - 60));
        m_leds = on ? static_cast<uint16_t>(m_leds | bit) : static_cast<uint16_t>(m_leds & ~bit);
        m_driver.SetOutputs(m_handle, m_leds, nullptr, false);
    }
    void SetDisplayWord(int value) override { m_word = static_cast<uint16_t>(value); }
    void SetDisplayText(const std::string& text) override
    {
        uint8_t bytes[DoriVozevu::kMaxDisplayBytes + 1] = {};
        const int length = DoriVozevu::FormatDisplayLine(text.c_str(), bytes);
        m_driver.SetDisplayText(m_handle, m_word, bytes, length);
    }

private:
    DoriVozevu& m_driver;
    uint32_t m_handle;
    uint16_t m_leds = 0;
    uint16_t m_word = 0;
};
