#pragma once

#include "driver/IoModuleBase.h"

#include <array>
#include <bitset>
#include <initializer_list>
#include <utility>

// The shared pin model of the kinds whose pins have fixed input and output
// capabilities: an input pin may carry several input signals, an output pin
// one output signal, and a pin never carries both at once.
class CapabilitySetModule : public IoModuleBase {
public:
    static constexpr int kMaxPins = 64;
    using PinSet = std::bitset<kMaxPins>;
    using BitMap = std::initializer_list<std::pair<int, int>>;

    int NextFreeOutputPin(int after) const override;
    int NextFreeInputPin(int after) const override;
    int PinCount() const override;
    bool ReserveOutputPin(int pin) override;
    bool ReserveInputPin(int pin) override;
    void ReleaseOutputPin(int pin) override;
    void ReleaseInputPin(int pin) override;
    // Input signal 1 (emergency stop) only on the kind's emergency-stop pin.
    bool SuitsInputSignal(int signal, int pin) const override;
    // Every output-capable pin; kinds add their special rules.
    bool SuitsOutputSignal(int signal, int pin) const override;
    int InputBitOfPin(int pin) const override;
    int OutputBitOfPin(int pin) const override;

protected:
    CapabilitySetModule(int pinCount, int emergencyStopPin, BitMap inputBits, BitMap outputBits);

    bool IsPin(int pin) const { return pin >= 0 && pin < m_pinCount; }
    static int NextIn(const PinSet& set, int after, int count);

    PinSet m_inputCapable;
    PinSet m_freeInputs;
    PinSet m_outputCapable;
    PinSet m_freeOutputs;
    PinSet m_reservedOutputs;
    std::array<int, kMaxPins> m_inputUseCount{};

private:
    int m_pinCount;
    int m_emergencyStopPin;
    std::array<int, kMaxPins> m_inputBit;
    std::array<int, kMaxPins> m_outputBit;
};
