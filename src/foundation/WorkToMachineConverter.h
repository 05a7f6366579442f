#pragma once
// Converts work positions to machine positions for code below the coordinates
// library; the coordinate transformation is passed in through an adapter.

#include "foundation/AxisVector.h"

class WorkToMachineConverter {
public:
    virtual ~WorkToMachineConverter() = default;
    virtual AxisVector WorkToMachine(const AxisVector& work) const = 0;
    // Rotated or non-uniformly scaled: straight lines stay straight, but the extreme
    // points of a circle are no longer at multiples of 90 degrees.
    virtual bool IsRotated() const = 0;
    virtual bool IsDistorted() const = 0;
};
