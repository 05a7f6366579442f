#pragma once

#include "foundation/Matrix3.h"
#include "foundation/XyzVector.h"

#include <cstdint>

// One operation of a transformation node: a rotation (G68), a scaling (G51)
// or the general axis compensation matrix. Plain record, copied by value.
struct TransformOp {
    enum Type : int32_t { None = 0, Rotation = 1, Scaling = 2, General = 3 };

    int32_t type = None;
    bool tilted = false;    // rotation about X or Y
    bool distorted = false; // scaling with unequal factors
    int32_t plane = 0;      // rotation: 0 about X, 1 about Y, 2 about Z
    double value = 1.0;     // scaling: mean of the three factors
    XyzVector centre;       // fixed point of the rotation or scaling
    Matrix3 matrix;         // identity after construction
};
