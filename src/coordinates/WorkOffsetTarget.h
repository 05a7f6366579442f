#pragma once

#include "foundation/AxisVector.h"

class Transformation;

// What the offset dialogs need of the running machine, provided by the main
// window: where the machine is, which work offset it uses, and changing it.
class WorkOffsetTarget {
public:
    virtual ~WorkOffsetTarget() = default;
    virtual AxisVector MachinePosition() = 0;
    // 0 for G53, 1 for G54 ... 6 for G59.
    virtual int CurrentOffset() = 0;
    // Selects the offset again from the stored values and stores the state
    // variables, so the choice survives a restart.
    virtual void SelectOffset(int offset) = 0;
    virtual bool IsProgramRunning() = 0;
    // The frame of the offset in use.
    virtual const Transformation& CurrentTransformation() = 0;
    // Makes `offset` the current work offset's value, stores it and
    // refreshes the read-out.
    virtual void ChangeOffsetTo(const AxisVector& offset) = 0;
};
