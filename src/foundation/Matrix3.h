#pragma once

#include "foundation/XyzVector.h"

// 3x3 matrix, three rows, row-major; entry (i, j) has flat index 3*i + j.
class Matrix3 {
public:
    Matrix3(); // identity

    XyzVector& operator[](int row) { return rows[row]; }
    const XyzVector& operator[](int row) const { return rows[row]; }

    // ix in 0..8; an index outside is refused and nothing is written.
    void SetEntry(int ix, double value);
    // ix in 0..8; outside yields 0.0.
    double GetEntry(int ix) const;

    void SetScale(double sx, double sy, double sz);
    // Rotations in degrees, counter-clockwise about the axis for a positive
    // angle (right-hand rule, column vectors).
    void SetRotationX(double degrees);
    void SetRotationY(double degrees);
    void SetRotationZ(double degrees);
    // this = inverse of m by the adjugate; a singular m gives non-finite
    // entries. m may be this object.
    void SetInverse(const Matrix3& m);

    // this = this * m.
    Matrix3& operator*=(const Matrix3& m);

    bool operator==(const Matrix3& o) const
    {
        return rows[0] == o.rows[0] && rows[1] == o.rows[1] && rows[2] == o.rows[2];
    }

    XyzVector rows[3];
};

inline Matrix3 operator*(Matrix3 a, const Matrix3& b)
{
    return a *= b;
}
