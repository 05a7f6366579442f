#pragma once

class AxisVector;
class Matrix3;

// A 3-D vector: x, y, z in that order and nothing else.
class XyzVector {
public:
    XyzVector() = default;
    XyzVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    // The first three channels; the other six are dropped.
    explicit XyzVector(const AxisVector& a);

    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    XyzVector& operator+=(const XyzVector& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    XyzVector& operator-=(const XyzVector& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    XyzVector& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // v becomes m * v.
    XyzVector& operator*=(const Matrix3& m);

    bool operator==(const XyzVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const XyzVector& o) const { return !(*this == o); }

    void Clear() { x = y = z = 0.0; }
    double Length() const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline XyzVector operator+(XyzVector a, const XyzVector& b)
{
    return a += b;
}
inline XyzVector operator-(XyzVector a, const XyzVector& b)
{
    return a -= b;
}
inline XyzVector operator*(XyzVector a, double s)
{
    return a *= s;
}
// The matrix applied to the vector (m * v), written vector first.
XyzVector operator*(XyzVector v, const Matrix3& m);

// Widens the box [min, max] to hold point; NaN components change nothing.
void ExtendBounds(const XyzVector& point, XyzVector& min, XyzVector& max);
