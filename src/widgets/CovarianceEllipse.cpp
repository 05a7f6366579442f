/*
 * Computes the outline of an ellipse from a symmetric 2 by 2 matrix and hands it to the base class
 * through ShapeUpdated. The eigenvectors give the axis directions and the roots of the eigenvalues
 * their lengths.
 */
#include "widgets/CovarianceEllipse.h"

#include <cmath>

namespace {

struct Vec {
    double x, y;
};

// Unit eigenvector of the symmetric matrix for the eigenvalue e; fallback for
// a circle, where every direction is one and the rule divides zero by zero.
Vec EigenVector(double e, double c00, double c11, double c01, Vec fallback)
{
    if (std::fabs(e - c00) <= 1e-6 && std::fabs(e - c11) <= 1e-6)
        return fallback;
    // Takes the matrix row whose divisor is not near zero.
    Vec v = std::fabs(e - c00) > 1e-6 ? Vec{c01 / (e - c00), 1} : Vec{1, c01 / (e - c11)};
    const double len = std::hypot(v.x, v.y);
    return {v.x / len, v.y / len};
}

} // namespace

std::string CovarianceEllipse::RecalculateShape()
{
    m_shapeXs.clear();
    m_shapeYs.clear();
    if (m_quantiles < 0)
        return "[mpCovarianceEllipse] Error: quantiles must be non-negative";
    if (m_c00 < 0)
        return "[mpCovarianceEllipse] Error: cov(0,0) must be non-negative";
    if (m_c11 < 0)
        return "[mpCovarianceEllipse] Error: cov(1,1) must be non-negative";
    const size_t n = m_segments > 0 ? static_cast<size_t>(m_segments) : 0;
    m_shapeXs.assign(n, 0.0);
    m_shapeYs.assign(n, 0.0);
    // The eigenvalues solve e*e + b*e + k = 0. For c00 = 4, c11 = 1, c01 = 0 this gives b = -5, k
    // = 4, d = 9 and the eigenvalues 4 and 1, so axes of 2 along x and 1 along y; with quantiles
    // at 2 the outline reaches 4 and 2.
    const double b = -m_c00 - m_c11;
    const double k = m_c00 * m_c11 - m_c01 * m_c01;
    const double d = b * b - 4 * k;
    // A negative eigenvalue has no real axis length either.
    if (d < 0 || k < 0)
        return "[mpCovarianceEllipse] Error: cov is not positive definite";
    const double e0 = 0.5 * (-b + std::sqrt(d));
    const double e1 = 0.5 * (-b - std::sqrt(d));
    const Vec p = EigenVector(e0, m_c00, m_c11, m_c01, {1, 0});
    const Vec q = EigenVector(e1, m_c00, m_c11, m_c01, {0, 1});
    const double r0 = std::sqrt(e0), r1 = std::sqrt(e1);
    const double m00 = p.x * r0, m01 = p.y * r0, m10 = q.x * r1, m11 = q.y * r1;
    // Dividing by n - 1 brings the last point back to the first: 32 points make 31 steps. A single
    // point would divide by zero.
    const double step = n > 1 ? 6.283185308 / static_cast<double>(n - 1) : 0;
    double a = 0;
    for (size_t i = 0; i < n; ++i, a += step) {
        m_shapeXs[i] = m_quantiles * (std::cos(a) * m00 + std::sin(a) * m10);
        m_shapeYs[i] = m_quantiles * (std::cos(a) * m01 + std::sin(a) * m11);
    }
    return ShapeUpdated();
}
