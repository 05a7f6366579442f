#pragma once

#include "driver/IoModuleBase.h"

#include <array>
#include <bitset>
#include <utility>
#include <vector>

// The shared pin model of the kinds whose pins have fixed input and output
// capabilities: an input pin may carry several input signals, an output pin
// one output signal, and a pin never carries both at once unless the kind
// reads its outputs back.
class CapabilitySetModule : public IoModuleBase {
public:
    static constexpr int kMaxPins = 64;
    // Emergency-stop pin of the kinds that take that signal on any input pin.
    static constexpr int kAnyInputPin = -2;
    using PinSet = std::bitset<kMaxPins>;
    // (pin, bit) pairs.
    using BitMap = std::vector<std::pair<int, int>>;
    enum class PinSharing {
        OneDirection,    // a pin carries inputs or an output, never both
        OutputsReadBack, // a driven pin still reads as an input
    };

    int NextFreeOutputPin(int after) const override;
    int NextFreeInputPin(int after) const override;
    int PinCount() const override;
    bool ReserveOutputPin(int pin) override;
    bool ReserveInputPin(int pin) override;
    void ReleaseOutputPin(int pin) override;
    void ReleaseInputPin(int pin) override;
    // Input signal 1 (emergency stop) only on the kind's emergency-stop pin, or any
    // input pin with kAnyInputPin.
    bool SuitsInputSignal(int signal, int pin) const override;
    // Every output-capable pin; kinds add their special rules.
    bool SuitsOutputSignal(int signal, int pin) const override;
    int InputBitOfPin(int pin) const override;
    int OutputBitOfPin(int pin) const override;

protected:
    CapabilitySetModule(int pinCount, int emergencyStopPin, const BitMap& inputBits, const BitMap& outputBits,
                        PinSharing sharing = PinSharing::OneDirection);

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
    bool m_exclusive;
    std::array<int, kMaxPins> m_inputBit;
    std::array<int, kMaxPins> m_outputBit;
};
