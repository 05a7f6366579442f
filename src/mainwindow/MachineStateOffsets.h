#pragma once

#include "coordinates/WorkOffsetTarget.h"

#include <functional>

class MachineState;

// The offset dialogs' view of the running machine: the work offsets of the
// active machine state, the position its back-end reports and whether a
// program runs.
class MachineStateOffsets : public WorkOffsetTarget {
public:
    // changed: called after every new offset vector (not a newly selected offset).
    MachineStateOffsets(MachineState& state, std::function<AxisVector()> position, std::function<bool()> running,
                        std::function<void()> changed = {});

    AxisVector MachinePosition() override { return m_position(); }
    int CurrentOffset() override;
    void SelectOffset(int offset) override;
    bool IsProgramRunning() override { return m_running(); }
    const Transformation& CurrentTransformation() override;
    void ChangeOffsetTo(const AxisVector& offset) override;

private:
    MachineState& m_state;
    std::function<AxisVector()> m_position;
    std::function<bool()> m_running;
    std::function<void()> m_changed;
};
