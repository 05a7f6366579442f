/*
 * Keeps a grid of surface samples and turns it into triangles for drawing. SetSurface checks and
 * copies the grid, and Triangles then walks the cells, asks IsSteep about each and emits two
 * triangles in view space. Sample and IsSteep do no range checks, so callers must stay inside the
 * stored grid.
 */
#include "toolpath/SurfaceMesh.h"

#include <cmath>

namespace {
XyzVector ToView(const XyzVector& p)
{
    return {p.x, p.z, -p.y};
}

// Rise over run; a zero run is only steep when it rises.
bool SteepAlong(double rise, double run)
{
    if (run == 0)
        return rise != 0;
    return std::fabs(rise / run) > SurfaceMesh::SteepSlope;
}
} // namespace

void SurfaceMesh::ClearSurface()
{
    m_valid = false;
    m_cellsX = m_cellsY = 0;
    m_samples.clear();
}

void SurfaceMesh::SetSurface(int cellsX, int cellsY, const std::vector<XyzVector>& samples)
{
    // Clearing first means refused input leaves an invalid, empty surface, not the previous one.
    ClearSurface();
    if (cellsX < 2 || cellsY < 2)
        return;
    // Cells lie between samples, so 2 by 2 cells need 3 * 3 = 9 samples; extra ones are dropped
    // below.
    const size_t need = static_cast<size_t>(cellsX + 1) * static_cast<size_t>(cellsY + 1);
    if (samples.size() < need)
        return;
    m_cellsX = cellsX;
    m_cellsY = cellsY;
    m_samples.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(need));
    m_valid = true;
}

const XyzVector& SurfaceMesh::Sample(int i, int j) const
{
    return m_samples[static_cast<size_t>(i + j * (m_cellsX + 1))];
}

// Compares the cell's corner (i, j) with its neighbours in X and Y, so i and j must be below the
// cell counts. A rise of 0.6 over a run of 1 is steep, 0.5 is not.
bool SurfaceMesh::IsSteep(int i, int j) const
{
    const XyzVector& p = Sample(i, j);
    const XyzVector& px = Sample(i + 1, j);
    const XyzVector& py = Sample(i, j + 1);
    return SteepAlong(px.z - p.z, px.x - p.x) || SteepAlong(py.z - p.z, py.y - p.y);
}

std::vector<SurfaceMesh::Triangle> SurfaceMesh::Triangles() const
{
    std::vector<Triangle> out;
    if (!m_valid)
        return out;
    out.reserve(static_cast<size_t>(2 * m_cellsX * m_cellsY));
    auto add = [&](const XyzVector& a, const XyzVector& b, const XyzVector& c, bool steep) {
        Triangle t{{ToView(a), ToView(b), ToView(c)}, {}, steep};
        // The corners run clockwise seen from above; the normal points up.
        const XyzVector u = t.corner[2] - t.corner[0];
        // Crossing last-minus-first with second-minus-first, in that order, is what turns the
        // normal up for clockwise corners; swapping them would flip it.
        const XyzVector v = t.corner[1] - t.corner[0];
        t.normal = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        out.push_back(t);
    };
    for (int i = 0; i < m_cellsX; ++i)
        for (int j = 0; j < m_cellsY; ++j) {
            const bool steep = IsSteep(i, j);
            add(Sample(i, j), Sample(i, j + 1), Sample(i + 1, j + 1), steep);
            add(Sample(i, j), Sample(i + 1, j + 1), Sample(i + 1, j), steep);
        }
    return out;
}
