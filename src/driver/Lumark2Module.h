#pragma once

#include "driver/CapabilitySetModule.h"

// The second network breakout board (kind 7), 50 pins.
class Lumark2Module : public CapabilitySetModule {
public:
    Lumark2Module();

    std::string PinName(int pin) const override;
    // The PWM output only on 9 and 17; pin 17 carries nothing else.
    bool SuitsOutputSignal(int signal, int pin) const override;
};
