#pragma once

// A 4x4 matrix in column-major order, as the graphics library takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Frustum(double l, double r, double b, double t, double n, double f);
    static Mat4 Ortho(double l, double r, double b, double t, double n, double f);
    static Mat4 Translation(double x, double y, double z);
    static Mat4 Scaling(double x, double y, double z);
    // Degrees about the unit axis (x, y, z).
    static Mat4 Rotation(double degrees, double x, double y, double z);

    Mat4 operator*(const Mat4& o) const;
    // The point times this matrix, divided by w.
    void Transform(const float in[3], float out[3]) const;
};
