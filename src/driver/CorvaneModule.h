#pragma once

#include "driver/CapabilitySetModule.h"

#include <cstdint>

// The motion controller (kind 2): two parallel-port style connectors of 20 pins.
class CorvaneModule : public CapabilitySetModule {
public:
    CorvaneModule();

    std::string PinName(int pin) const override;
    bool SuitsOutputSignal(int signal, int pin) const override;
    // True when the display name names the torch-height-control model.
    bool HasThc() const override;

    bool IsOutputReserved(int pin) const;
    // The output-router pairs (function code, pin) that put the PWM output (5)
    // or the charge pump (6) on a pin or take it off (pin 0). False when the
    // signal/pin combination has no table.
    static bool GetPinFunctionTable(int signal, int pin, const uint8_t*& pairs, int& count);
};
