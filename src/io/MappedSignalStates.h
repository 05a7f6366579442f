#pragma once

#include "io/Signal.h"
#include "motion/SignalStates.h"

#include <array>

class IoMapping;

// The signal states of a simulated machine: one state per input and output
// that the published mapping has assigned; signals without a pin have none.
class MappedSignalStates final : public SignalStates {
public:
    explicit MappedSignalStates(const IoMapping& mapping) : m_mapping(mapping) {}

    const bool* GetInput(int signal) const override;
    bool* GetOutput(int signal) override;
    // What a simulated switch reports on input `signal`. Only tests set it:
    // the simulated machine has no switches, so its inputs stay off.
    void SetInput(int signal, bool on);

private:
    const IoMapping& m_mapping;
    std::array<bool, Signal::kCount> m_inputs{};
    std::array<bool, Signal::kCount> m_outputs{};
};
