#pragma once

#include "foundation/AxisVector.h"

// The actual machine position of the active back-end, for diagnostics of the
// machine state. The back-end side registers it; without one nothing is read.
class ActualPositionSource {
public:
    virtual ~ActualPositionSource() = default;
    virtual AxisVector GetActualPosition() const = 0;

    static void SetActive(const ActualPositionSource* source);
    static const ActualPositionSource* GetActive();
};
