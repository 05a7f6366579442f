#pragma once

#include "driver/CapabilitySetModule.h"

// The small motion controller (kind 8): one connector.
class SepralModule : public CapabilitySetModule {
public:
    SepralModule();

    std::string PinName(int pin) const override;
    bool SuitsOutputSignal(int signal, int pin) const override;
};
