/*
 * Converts points between work and machine coordinates: a 3x3 matrix on X, Y and Z, then an
 * optional Z correction looked up at the XY reached, then the combined offset. MachineToWork
 * undoes these steps in reverse, so a change to one direction needs its counterpart in the other,
 * in TransformXyz and in the header's inline shortcut.
 */
#include "coordinates/TransformationView.h"

#include "coordinates/SurfaceMapping.h"
#include "foundation/MathUtils.h"

namespace {

// v[0..2] = m * v[0..2], summed in the order of the vector type's own
// product; written out here because it runs for every converted point.
inline void ApplyMatrix(const Matrix3& m, double* v)
{
    // Copied first: v is overwritten row by row while the later rows still need the old values.
    const double x = v[0], y = v[1], z = v[2];
    v[0] = m.rows[0].z * z + (m.rows[0].x * x + m.rows[0].y * y);
    v[1] = m.rows[1].z * z + (m.rows[1].x * x + m.rows[1].y * y);
    v[2] = m.rows[2].z * z + (m.rows[2].x * x + m.rows[2].y * y);
}

inline void ApplyMatrix(const Matrix3& m, AxisVector& v)
{
    ApplyMatrix(m, &v[0]);
}

} // namespace

AxisVector TransformationView::WorkToMachine(const AxisVector& work) const
{
    AxisVector m = work;
    if (!m_unitMatrix)
        ApplyMatrix(m_forward, m);
    if (m_surfaceMapped)
        m[2] += TheSurfaceMapping().GetValue(m[0], m[1]);
    m += m_combinedOffset;
    return m;
}

bool TransformationView::AffineXyz(double map[12]) const
{
    // The correction varies with X and Y, so no single matrix and offset can express it; map is
    // left untouched.
    if (m_surfaceMapped)
        return false;
    for (int r = 0; r < 3; ++r) {
        map[3 * r] = m_forward.rows[r].x;
        map[3 * r + 1] = m_forward.rows[r].y;
        map[3 * r + 2] = m_forward.rows[r].z;
        map[9 + r] = m_combinedOffset[r];
    }
    return true;
}

void TransformationView::TransformXyz(const AxisVector& work, double xyz[3]) const
{
    // The steps of WorkToMachine for these axes alone, in its order.
    for (int i = 0; i < 3; ++i)
        xyz[i] = work[i];
    if (!m_unitMatrix)
        ApplyMatrix(m_forward, xyz);
    if (m_surfaceMapped)
        xyz[2] += TheSurfaceMapping().GetValue(xyz[0], xyz[1]);
    for (int i = 0; i < 3; ++i)
        xyz[i] += m_combinedOffset[i];
}

AxisVector TransformationView::MachineToWork(const AxisVector& machine) const
{
    AxisVector w = machine - m_combinedOffset;
    // The correction moved only Z, so X and Y are again those WorkToMachine looked it up with.
    if (m_surfaceMapped)
        w[2] -= TheSurfaceMapping().GetValue(w[0], w[1]);
    if (!m_unitMatrix)
        ApplyMatrix(m_inverse, w);
    return w;
}

double TransformationView::TransformAngle(double degrees) const
{
    // A plain sum, not wrapped: 350 with a rotation of 20 gives 370.
    if (!IsDistorted() && !m_tilted)
        return degrees + m_totalRotationAngle;
    double dx = 0.0, dy = 0.0;
    Utils::FromPolar(degrees, 1.0, &dx, &dy);
    // A direction takes no offset; the Z it gains from a tilt is dropped, which projects it onto
    // the machine's XY plane.
    const XyzVector v = XyzVector(dx, dy, 0.0) * m_forward;
    double angle = 0.0, length = 0.0;
    Utils::ToPolar(v.x, v.y, &angle, &length);
    return angle;
}
