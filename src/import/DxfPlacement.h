#pragma once

#include <dxflib/dl_entities.h>

// A 2D affine map (x' = a x + b y + c, y' = d x + e y + f) that places block
// contents at an INSERT and turns mirrored object coordinates into the world.
class DxfPlacement {
public:
    DxfPlacement() = default;
    DxfPlacement(double a, double b, double c, double d, double e, double f)
        : m_a(a), m_b(b), m_c(c), m_d(d), m_e(e), m_f(f)
    {}

    static DxfPlacement MirrorX() { return {-1, 0, 0, 0, 1, 0}; }
    // One cell of an INSERT whose block has the base point (bx, by).
    static DxfPlacement ForInsert(const DL_InsertData& insert, double bx, double by, int column, int row);

    // this after inner.
    DxfPlacement Then(const DxfPlacement& outer) const;
    void Apply(double& x, double& y) const;
    bool IsIdentity() const;
    bool Mirrors() const { return Det() < 0; }
    // Circles stay circles only when the map is a similarity.
    bool KeepsCircles() const;
    double LengthScale() const;

    // False when the map distorts arcs; the output is then unset.
    bool Map(const DL_ArcData& in, DL_ArcData& out) const;
    bool Map(const DL_CircleData& in, DL_CircleData& out) const;
    DL_LineData Map(const DL_LineData& in) const;
    DL_PointData Map(const DL_PointData& in) const;
    // Bulges flip their sign under a mirror.
    DL_VertexData Map(const DL_VertexData& in) const;

private:
    double Det() const { return m_a * m_e - m_b * m_d; }

    double m_a = 1, m_b = 0, m_c = 0, m_d = 0, m_e = 1, m_f = 0;
};
