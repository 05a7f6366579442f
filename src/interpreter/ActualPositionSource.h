#pragma once

#include "foundation/AxisVector.h"

// The actual machine position of the active back-end, for diagnostics of the
// machine state. Bound into the parser (GCodeParser::Bind) and the machine
// states (MachineState::BindActualPosition); without one nothing is read.
class ActualPositionSource {
public:
    virtual ~ActualPositionSource() = default;
    virtual AxisVector GetActualPosition() const = 0;
};
