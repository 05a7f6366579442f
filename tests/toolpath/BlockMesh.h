/*
 * Builds a box as twelve facets: each axis gives a face at 0 and one at the size, and each face is
 * cut along its diagonal into two triangles.
 */
#pragma once

#include <algorithm>

#include "toolpath/StlMesh.h"

// A block from (0, 0, 0) to its size, two facets a side (normals from the corners).
inline StlMesh BlockMesh(float sx, float sy, float sz)
{
    StlMesh m;
    m.StartSolid();
    const float n[3] = {0, 0, 0}, size[3] = {sx, sy, sz};
    static constexpr int Halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The other two axes follow in cyclic order: for axis 1, u is 2 and v is 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float c[4][3];
            for (int k = 0; k < 4; ++k) {
                c[k][axis] = side ? size[axis] : 0;
                c[k][u] = (k == 1 || k == 2) ? size[u] : 0;
                c[k][v] = k >= 2 ? size[v] : 0;
            }
            for (const auto& t : Halves) {
                float corners[9];
                for (int i = 0; i < 3; ++i)
                    std::copy(c[t[i]], c[t[i]] + 3, corners + 3 * i);
                m.AddFacet(n, corners);
            }
        }
    return m;
}
