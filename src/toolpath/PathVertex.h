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
        nx = static_cast<int8_t>(RoundHalfAway(dx / len * 127.0));
        ny = static_cast<int8_t>(RoundHalfAway(dy / len * 127.0));
        nz = static_cast<int8_t>(RoundHalfAway(dz / len * 127.0));
    }
    // std::lround of a finite value within +-2^31, without the library call
    // (a call per component of every drawn vertex): v minus its truncation
    // is exact there.
    static long RoundHalfAway(double v)
    {
        if (!(std::fabs(v) < 2147483648.0))
            return std::lround(v);
        long t = static_cast<long>(v);
        const double f = v - static_cast<double>(t);
        if (f >= 0.5)
            ++t;
        else if (f <= -0.5)
            --t;
        return t;
    }
    void CopyNormal(const PathVertex& o) { nx = o.nx, ny = o.ny, nz = o.nz; }
    bool SamePosition(const PathVertex& o) const { return x == o.x && y == o.y && z == o.z; }
};
static_assert(sizeof(PathVertex) == 16);
