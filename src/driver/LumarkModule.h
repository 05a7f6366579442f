#pragma once

#include "driver/CapabilitySetModule.h"

// The network breakout board and the "Halvorn" board (kinds 3 and 4).
class LumarkModule : public CapabilitySetModule {
public:
    LumarkModule();

    std::string PinName(int pin) const override;
    bool SuitsOutputSignal(int signal, int pin) const override;
};
