#pragma once

#include "driver/CapabilitySetModule.h"

// The network hand-set (kinds 5 and 6): its buttons are inputs any number of
// signals may read, its LEDs outputs that one signal each may drive.
class DravelModule : public CapabilitySetModule {
public:
    explicit DravelModule(int variant);

    int GetVariant() const { return m_variant; }

    std::string PinName(int pin) const override;
    // Any pin in the LED range, also one the variant does not drive.
    bool SuitsOutputSignal(int signal, int pin) const override;

private:
    int m_variant;
};
