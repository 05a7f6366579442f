#pragma once

#include "foundation/XyzVector.h"
#include "toolpath/Mat4.h"

class TransformationView;

// Where the work coordinate arrows stand: the machine position of the work
// origin and the turn of the work axes, in view space (X, Z, -Y).
struct CoordFrame {
    XyzVector origin; // machine X, Y, Z
    Mat4 turn;        // columns: the view images of work +X, +Z and -Y

    void Update(const TransformationView& work);
    bool operator==(const CoordFrame& o) const;
};
