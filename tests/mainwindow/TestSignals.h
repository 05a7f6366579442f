#pragma once

#include "io/IoMapping.h"
#include "motion/SignalStates.h"

// The simulation's inputs and outputs, set and read by the test.
class TestSignals final : public SignalStates {
public:
    const bool* GetInput(int signal) const override { return Valid(signal) ? &inputs[signal] : nullptr; }
    bool* GetOutput(int signal) override { return Valid(signal) ? &outputs[signal] : nullptr; }
    bool inputs[IoMapping::kCount]{};
    bool outputs[IoMapping::kCount]{};

private:
    static bool Valid(int signal) { return signal >= 0 && signal < IoMapping::kCount; }
};
