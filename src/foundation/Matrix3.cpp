/*
 * Builds, inverts and multiplies 3x3 matrices held as three row vectors. The scale, rotation and
 * inverse setters replace the whole matrix, so transforms are combined by multiplication and not
 * by calling setters in turn. The three rotations differ only in the pair of axes they pass to
 * PlaneRotation.
 */
#include "foundation/Matrix3.h"

#include "foundation/LogMessage.h"

#include <cmath>

namespace {
constexpr double kDegToRad = 0.017453292519943295;

// Turns axis `from` towards axis `to` (counter-clockwise seen from the third
// axis), the third axis fixed.
Matrix3 PlaneRotation(int from, int to, double degrees)
{
    const double a = degrees * kDegToRad;
    Matrix3 m;
    // The order of the axes sets the direction: SetRotationY passes (2, 0), so -sin lands in entry
    // (2, 0) and +sin in entry (0, 2).
    m[from][from] = std::cos(a);
    m[from][to] = -std::sin(a);
    m[to][from] = std::sin(a);
    m[to][to] = std::cos(a);
    return m;
}
} // namespace

Matrix3::Matrix3()
{
    // Only the diagonal is written, so the identity relies on XyzVector's default constructor
    // zeroing its components.
    rows[0].x = 1.0;
    rows[1].y = 1.0;
    rows[2].z = 1.0;
}

void Matrix3::SetEntry(int ix, double value)
{
    if (ix < 0 || ix >= 9) {
        LogMessage(LogAlways | LogError, "Matrix3::SetEntry: index %d out of range", ix);
        return;
    }
    // Index 5 is row 1, column 2.
    rows[ix / 3][ix % 3] = value;
}

double Matrix3::GetEntry(int ix) const
{
    if (ix < 0 || ix >= 9) {
        LogMessage(LogAlways | LogError, "Matrix3::GetEntry: index %d out of range", ix);
        return 0.0;
    }
    return rows[ix / 3][ix % 3];
}

void Matrix3::SetScale(double sx, double sy, double sz)
{
    *this = Matrix3();
    rows[0].x = sx;
    rows[1].y = sy;
    rows[2].z = sz;
}

void Matrix3::SetRotationX(double degrees)
{
    *this = PlaneRotation(1, 2, degrees);
}

void Matrix3::SetRotationY(double degrees)
{
    *this = PlaneRotation(2, 0, degrees);
}

void Matrix3::SetRotationZ(double degrees)
{
    *this = PlaneRotation(0, 1, degrees);
}

void Matrix3::SetInverse(const Matrix3& in)
{
    // Work on a copy so that m.SetInverse(m) is sound.
    const Matrix3 m = in;
    auto e = [&m](int i, int j) { return m[i][j]; };
    const double det = e(0, 0) * e(1, 1) * e(2, 2) + e(0, 1) * e(1, 2) * e(2, 0) + e(0, 2) * e(1, 0) * e(2, 1) -
                       e(0, 2) * e(1, 1) * e(2, 0) - e(0, 0) * e(1, 2) * e(2, 1) - e(0, 1) * e(1, 0) * e(2, 2);
    *this = Matrix3();
    // Entry (i, j) is the cofactor of (j, i) over the determinant. The numerators read the copy m,
    // because rows was reset to the identity just above.
    rows[0].x = (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) / det;
    rows[0].y = (e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2)) / det;
    rows[0].z = (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) / det;
    rows[1].x = (e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2)) / det;
    rows[1].y = (e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) / det;
    rows[1].z = (e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)) / det;
    rows[2].x = (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0)) / det;
    rows[2].y = (e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1)) / det;
    rows[2].z = (e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) / det;
}

Matrix3& Matrix3::operator*=(const Matrix3& rhs)
{
    const Matrix3 old = *this;
    const Matrix3 m = rhs; // a *= a must read the old values
    // The first two products are summed before the third is added; another grouping could change
    // the last bits of an entry.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = old[i][2] * m[2][j] + (old[i][0] * m[0][j] + old[i][1] * m[1][j]);
    return *this;
}
