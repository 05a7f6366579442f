#pragma once

// One corner of a lit triangle: position and normal in view space.
struct MeshVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
};
