#pragma once

#include "driver/CapabilitySetModule.h"

// The I/O extension (kind 9): eight pins that read and drive, eight that only
// read. Inputs are shared; an output pin still reads as an input.
class IoExtModule : public CapabilitySetModule {
public:
    IoExtModule();

    std::string PinName(int pin) const override;
};
