#pragma once

#include "driver/IoModuleBase.h"

#include <bitset>

// The network hand-set (kinds 5 and 6): its buttons are inputs any number of
// signals may read, its LEDs outputs that one signal each may drive.
class DravelModule : public IoModuleBase {
public:
    explicit DravelModule(int variant);

    int GetVariant() const { return m_variant; }

    int NextFreeOutputPin(int after) const override;
    int NextFreeInputPin(int after) const override;
    std::string PinName(int pin) const override;
    int PinCount() const override;
    bool ReserveOutputPin(int pin) override;
    bool ReserveInputPin(int pin) override;
    void ReleaseOutputPin(int pin) override;
    void ReleaseInputPin(int pin) override;
    bool SuitsInputSignal(int signal, int pin) const override;
    bool SuitsOutputSignal(int signal, int pin) const override;
    int InputBitOfPin(int pin) const override;
    int OutputBitOfPin(int pin) const override;

private:
    bool IsInput(int pin) const;
    bool IsOutput(int pin) const;

    int m_variant;
    std::bitset<40> m_freeOutputs;
    std::bitset<40> m_outputs; // the variant's LED pins
    std::bitset<40> m_inputs;  // the variant's button pins
};
