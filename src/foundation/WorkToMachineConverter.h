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
    // When X, Y and Z of a point whose other axes are 0 convert as
    // machine[r] = map[3r+2] * z + (map[3r] * x + map[3r+1] * y) + map[9+r],
    // fills map and returns true: converters with the same twelve numbers then
    // give the same points. False (the default) when no such form holds.
    virtual bool AffineXyz(double map[12]) const
    {
        (void)map;
        return false;
    }
};
