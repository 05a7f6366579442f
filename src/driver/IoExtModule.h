#pragma once

#include "driver/IoModuleBase.h"

#include <bitset>

// The I/O extension (kind 9): eight pins that read and drive, eight that only
// read. Inputs are shared; an output pin still reads as an input.
class IoExtModule : public IoModuleBase {
public:
    IoExtModule();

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
    std::bitset<20> m_freeOutputs;
};
