#pragma once

#include "foundation/AxisVector.h"

// What the offset dialogs need of the running machine, provided by the main
// window: where the machine is and which work offset it uses.
class WorkOffsetTarget {
public:
    virtual ~WorkOffsetTarget() = default;
    virtual AxisVector MachinePosition() = 0;
    // 0 for G53, 1 for G54 ... 6 for G59.
    virtual int CurrentOffset() = 0;
    // Selects the offset again from the stored values and keeps the state.
    virtual void SelectOffset(int offset) = 0;
};
