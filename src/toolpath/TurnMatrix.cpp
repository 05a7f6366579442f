/*
 * Builds a rotation about X or Y and applies it to points; SetAxis lays down the fixed part,
 * SetAngle the rest.
 */
#include "toolpath/TurnMatrix.h"

#include <cmath>

void TurnMatrix::SetAxis(int axis)
{
    m_axis = axis;
    for (auto& row : m_m)
        for (double& e : row)
            e = 0.0;
    if (axis == 1)
        m_m[1][1] = 1.0;
    else
        m_m[0][0] = 1.0;
}

// Writes only the four turning elements, relying on SetAxis for the others. Until it runs, Apply
// keeps just the axis coordinate.
void TurnMatrix::SetAngle(double degrees)
{
    const double a = degrees * 0.017453292519943295;
    const double c = std::cos(a), s = std::sin(a);
    if (m_axis == 1) {
        m_m[0][0] = c;
        m_m[0][2] = s;
        m_m[2][0] = -s;
        m_m[2][2] = c;
    } else {
        m_m[1][1] = c;
        m_m[1][2] = s;
        m_m[2][1] = -s;
        m_m[2][2] = c;
    }
}

XyzVector TurnMatrix::Apply(const XyzVector& v) const
{
    XyzVector r;
    for (int i = 0; i < 3; ++i)
        r[i] = m_m[i][0] * v.x + m_m[i][1] * v.y + m_m[i][2] * v.z;
    return r;
}
