#pragma once

#include "io/IoPin.h"
#include "io/Signal.h"

#include <array>

class IoModuleBase;

// An output the machine sets; it may drive up to kMaxPins pins at once, packed
// from slot 0.
class OutputSignal : public Signal {
public:
    static constexpr int kMaxPins = 10;
    // Output 5 (PWM) takes a single pin.
    static constexpr int kPwmOutput = 5;

    std::string GetName() const;
    int32_t GetSafetyLevel() const { return m_safetyLevel; }
    // Bit 0 of the safety level: the output keeps its state on a stop.
    bool KeepsStateOnStop() const { return (m_safetyLevel & 1) != 0; }
    bool IsPinListFull() const { return m_pins[kMaxPins - 1].IsAssigned(); }
    // The first slot without an assigned pin, kMaxPins when full.
    int FirstFreeSlot() const;
    // Slot of an assigned pin, -1 when the output does not hold it.
    int FindPin(const IoPin& pin) const;

    std::array<IoPin, kMaxPins> m_pins{};
    std::array<IoModuleBase*, kMaxPins> m_modules{}; // not owned
    int32_t m_safetyLevel = 0;
};
