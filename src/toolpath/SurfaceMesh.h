#pragma once

#include <vector>

#include "coordinates/SurfaceView.h"
#include "foundation/XyzVector.h"

// The probed surface as the view draws it: a grid of machine points, two
// triangles a cell, cells steeper than about 29 degrees marked.
class SurfaceMesh : public SurfaceView {
public:
    static constexpr double SteepSlope = 0.557;

    struct Triangle {
        XyzVector corner[3]; // view space (X, Z, -Y)
        XyzVector normal;    // view space, not normalised
        bool steep = false;
    };

    void ClearSurface() override;
    // Refuses fewer than two cells in a direction or too few samples.
    void SetSurface(int cellsX, int cellsY, const std::vector<XyzVector>& samples) override;

    bool Valid() const { return m_valid; }
    int CellsX() const { return m_cellsX; }
    int CellsY() const { return m_cellsY; }
    const XyzVector& Sample(int i, int j) const;
    bool IsSteep(int i, int j) const;
    // Cells with i outer and j inner, two triangles each.
    std::vector<Triangle> Triangles() const;

private:
    bool m_valid = false;
    int m_cellsX = 0, m_cellsY = 0;
    std::vector<XyzVector> m_samples;
};
