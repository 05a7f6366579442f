#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "toolpath/MeshVertex.h"

// Smallest and largest corner of what was read, in the file's units.
struct StlExtents {
    std::array<float, 3> min{};
    std::array<float, 3> max{};

    std::array<float, 3> Size() const { return {max[0] - min[0], max[1] - min[1], max[2] - min[2]}; }
    // Index of the first largest size.
    int LargestAxis() const;
    void Include(const float p[3], bool first);
};

// Triangles of an STL file: nine floats of positions and three of the normal
// per facet, grouped by solid.
struct StlMesh {
    struct Solid {
        size_t firstFacet = 0;
        size_t facetCount = 0;
        StlExtents extents;
    };

    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<Solid> solids;
    StlExtents extents; // of all solids

    size_t FacetCount() const { return normals.size() / 3; }
    // Adds a facet to the last solid; a zero normal is taken from the corners.
    void AddFacet(const float normal[3], const float corners[9]);
    void StartSolid();
    // The corners of one solid, three a facet, in the file's coordinates.
    std::vector<MeshVertex> SolidVertices(size_t solid) const;
    std::vector<MeshVertex> AllVertices() const;
    // Bytes held by the arrays.
    size_t Bytes() const { return (positions.capacity() + normals.capacity()) * sizeof(float); }
};
