#pragma once

#include <cmath>
#include <cstdint>

// A vertex of the preview in view space (X, Z, -Y) with its lighting
// normal packed into bytes: 16 bytes a vertex.
struct PathVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int8_t nx = 0, ny = 127, nz = 0, pad = 0;

    // Any length but zero; zero keeps the normal.
    void SetNormal(double dx, double dy, double dz)
    {
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(len > 0.0) || !std::isfinite(len))
            return;
        nx = static_cast<int8_t>(std::lround(dx / len * 127.0));
        ny = static_cast<int8_t>(std::lround(dy / len * 127.0));
        nz = static_cast<int8_t>(std::lround(dz / len * 127.0));
    }
    void CopyNormal(const PathVertex& o) { nx = o.nx, ny = o.ny, nz = o.nz; }
    bool SamePosition(const PathVertex& o) const { return x == o.x && y == o.y && z == o.z; }
};
static_assert(sizeof(PathVertex) == 16);
