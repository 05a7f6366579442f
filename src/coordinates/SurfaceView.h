#pragma once

#include "foundation/XyzVector.h"

#include <vector>

// Where the surface display hands its samples: the tool-path view implements
// it. Samples come row by row, Y outer, X inner, in machine coordinates.
class SurfaceView {
public:
    virtual ~SurfaceView() = default;
    virtual void ClearSurface() = 0;
    // cellsX + 1 by cellsY + 1 samples.
    virtual void SetSurface(int cellsX, int cellsY, const std::vector<XyzVector>& samples) = 0;
};
