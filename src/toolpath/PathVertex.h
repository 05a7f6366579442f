#pragma once

// A vertex of the preview in view space (X, Z, -Y) with its lighting normal.
struct PathVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 1.0f, nz = 0.0f;
};
