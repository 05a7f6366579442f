#pragma once

// One point of the live trail, already in view space (X, Z, -Y), with its colour.
struct TrailPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f;
};
