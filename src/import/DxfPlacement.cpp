/*
 * Builds 2D affine maps and carries DXF entities through them. ForInsert makes the map for one
 * cell of an INSERT, Then chains maps for nested placements, and the Map overloads move x and y
 * while z passes unchanged. Arcs and circles can be refused, so callers must look at the result
 * before using the output.
 */
#include "import/DxfPlacement.h"

#include <cmath>

namespace {
constexpr double Deg = M_PI / 180.0;
}

DxfPlacement DxfPlacement::ForInsert(const DL_InsertData& ins, double bx, double by, int column, int row)
{
    const double c = std::cos(ins.angle * Deg), s = std::sin(ins.angle * Deg);
    // Array spacing runs along the rotated block axes.
    const double ox = column * ins.colSp, oy = row * ins.rowSp;
    // The spacing is rotated but not scaled: at 90 degrees, column 1 with spacing 10 and insertion
    // point (5, 5) lands at (5, 15).
    const double tx = ins.ipx + c * ox - s * oy;
    const double ty = ins.ipy + s * ox + c * oy;
    // A zero factor counts as 1; it would otherwise flatten the block.
    const double sx = ins.sx == 0 ? 1 : ins.sx, sy = ins.sy == 0 ? 1 : ins.sy;
    // p' = t + R * S * (p - base)
    const double a = c * sx, b = -s * sy, d = s * sx, e = c * sy;
    // Subtracting the mapped base point makes the base land exactly on (tx, ty).
    return {a, b, tx - a * bx - b * by, d, e, ty - d * bx - e * by};
}

DxfPlacement DxfPlacement::Then(const DxfPlacement& o) const
{
    // Order matters: a shift by 1 followed by doubling gives an offset of 2, the reverse gives 1.
    return {o.m_a * m_a + o.m_b * m_d, o.m_a * m_b + o.m_b * m_e, o.m_a * m_c + o.m_b * m_f + o.m_c,
            o.m_d * m_a + o.m_e * m_d, o.m_d * m_b + o.m_e * m_e, o.m_d * m_c + o.m_e * m_f + o.m_f};
}

void DxfPlacement::Apply(double& x, double& y) const
{
    // Kept aside because the line for y still needs the old x.
    const double nx = m_a * x + m_b * y + m_c;
    y = m_d * x + m_e * y + m_f;
    x = nx;
}

bool DxfPlacement::IsIdentity() const
{
    // Compared exactly, so a turn by 360 degrees may fail through rounding.
    return m_a == 1 && m_b == 0 && m_c == 0 && m_d == 0 && m_e == 1 && m_f == 0;
}

bool DxfPlacement::KeepsCircles() const
{
    // The images of the two axes must be equally long and perpendicular. Scales 2 and 3 fail,
    // while -2 and 2 pass as a mirror.
    const double c1 = std::hypot(m_a, m_d), c2 = std::hypot(m_b, m_e);
    const double dot = m_a * m_b + m_d * m_e;
    const double tol = 1e-9 * std::max(1.0, std::max(c1, c2));
    return c1 > 0 && std::fabs(c1 - c2) <= tol && std::fabs(dot) <= tol * std::max(c1, c2);
}

double DxfPlacement::LengthScale() const
{
    return std::sqrt(std::fabs(Det()));
}

bool DxfPlacement::Map(const DL_ArcData& in, DL_ArcData& out) const
{
    if (!KeepsCircles())
        return false;
    double cx = in.cx, cy = in.cy;
    // The end points are taken at distance 1 from the centre, as only their direction counts; even
    // a zero radius keeps its angles.
    double sx = in.cx + std::cos(in.angle1 * Deg), sy = in.cy + std::sin(in.angle1 * Deg);
    double ex = in.cx + std::cos(in.angle2 * Deg), ey = in.cy + std::sin(in.angle2 * Deg);
    Apply(cx, cy);
    Apply(sx, sy);
    Apply(ex, ey);
    // Results lie in -180 to 180, so 270 returns as -90. Under MirrorX an arc from 0 to 90 gives
    // 180 and 90, swapped below to 90 and 180.
    double a1 = std::atan2(sy - cy, sx - cx) / Deg, a2 = std::atan2(ey - cy, ex - cx) / Deg;
    // A mirror turns the sweep around; start and end swap to stay counter-clockwise.
    if (Mirrors())
        std::swap(a1, a2);
    out = DL_ArcData(cx, cy, in.cz, in.radius * LengthScale(), a1, a2);
    return true;
}

bool DxfPlacement::Map(const DL_CircleData& in, DL_CircleData& out) const
{
    if (!KeepsCircles())
        return false;
    double cx = in.cx, cy = in.cy;
    Apply(cx, cy);
    out = DL_CircleData(cx, cy, in.cz, in.radius * LengthScale());
    return true;
}

DL_LineData DxfPlacement::Map(const DL_LineData& in) const
{
    double x1 = in.x1, y1 = in.y1, x2 = in.x2, y2 = in.y2;
    Apply(x1, y1);
    Apply(x2, y2);
    return DL_LineData(x1, y1, in.z1, x2, y2, in.z2);
}

DL_PointData DxfPlacement::Map(const DL_PointData& in) const
{
    double x = in.x, y = in.y;
    Apply(x, y);
    return DL_PointData(x, y, in.z);
}

DL_VertexData DxfPlacement::Map(const DL_VertexData& in) const
{
    double x = in.x, y = in.y;
    Apply(x, y);
    // A bulge depends only on the arc's angle, so uniform scaling leaves it alone. Whether the map
    // keeps circles is not checked here.
    return DL_VertexData(x, y, in.z, Mirrors() ? -in.bulge : in.bulge);
}
