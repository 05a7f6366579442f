/*
 * Collects facets into flat arrays, with each solid holding a run of consecutive facets, and
 * expands them into vertices for drawing. AddFacet keeps the extents of the solid and of the whole
 * mesh up to date as it goes.
 */
#include "toolpath/StlMesh.h"

#include <cmath>

int StlExtents::LargestAxis() const
{
    const auto s = Size();
    int largest = 0;
    // Only a strictly larger size takes over: sizes 5, 8, 8 give axis 1.
    for (int i = 1; i < 3; ++i)
        if (std::fabs(s[static_cast<size_t>(i)]) > std::fabs(s[static_cast<size_t>(largest)]))
            largest = i;
    return largest;
}

// The first point must overwrite the zeros the extents start with, or a part lying between 10 and
// 20 would report a minimum of 0.
void StlExtents::Include(const float p[3], bool first)
{
    for (size_t i = 0; i < 3; ++i) {
        if (first || p[i] < min[i])
            min[i] = p[i];
        if (first || p[i] > max[i])
            max[i] = p[i];
    }
}

void StlMesh::StartSolid()
{
    Solid s;
    s.firstFacet = FacetCount();
    solids.push_back(s);
}

void StlMesh::AddFacet(const float normal[3], const float corners[9])
{
    if (solids.empty())
        StartSolid();
    Solid& solid = solids.back();
    // Asked before the arrays grow, because FacetCount is derived from the normals.
    const bool firstOfAll = FacetCount() == 0;
    for (int v = 0; v < 3; ++v) {
        solid.extents.Include(corners + 3 * v, solid.facetCount == 0 && v == 0);
        extents.Include(corners + 3 * v, firstOfAll && v == 0);
    }
    positions.insert(positions.end(), corners, corners + 9);
    float n[3] = {normal[0], normal[1], normal[2]};
    // The replacement is the cross product of two edges and is not brought to unit length: corners
    // (0,0,0), (2,0,0), (0,2,0) give (0,0,4). Corners on one line still give zero.
    if (!(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2])) || (n[0] == 0 && n[1] == 0 && n[2] == 0)) {
        const float u[3] = {corners[3] - corners[0], corners[4] - corners[1], corners[5] - corners[2]};
        const float w[3] = {corners[6] - corners[0], corners[7] - corners[1], corners[8] - corners[2]};
        n[0] = u[1] * w[2] - u[2] * w[1];
        n[1] = u[2] * w[0] - u[0] * w[2];
        n[2] = u[0] * w[1] - u[1] * w[0];
    }
    normals.insert(normals.end(), n, n + 3);
    ++solid.facetCount;
}

std::vector<MeshVertex> StlMesh::SolidVertices(size_t solid) const
{
    std::vector<MeshVertex> out;
    // An index past the last solid yields no vertices.
    if (solid >= solids.size())
        return out;
    const Solid& s = solids[solid];
    out.reserve(s.facetCount * 3);
    for (size_t f = s.firstFacet; f < s.firstFacet + s.facetCount; ++f)
        for (size_t v = 0; v < 3; ++v) {
            const float* p = &positions[9 * f + 3 * v];
            const float* n = &normals[3 * f];
            out.push_back({p[0], p[1], p[2], n[0], n[1], n[2]});
        }
    return out;
}

std::vector<MeshVertex> StlMesh::AllVertices() const
{
    std::vector<MeshVertex> out;
    out.reserve(FacetCount() * 3);
    for (size_t i = 0; i < solids.size(); ++i) {
        const std::vector<MeshVertex> v = SolidVertices(i);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}
