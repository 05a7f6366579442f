/*
 * Fits one cubic per segment, ((k3 * h + k2) * h + k1) * h + y with h measured from the segment's
 * left point. SetPoints solves a tridiagonal system for the k2 values, which are half the second
 * derivatives, and derives k3 and k1 from them. Evaluate then only picks a segment, or one of the
 * two end continuations, and computes the polynomial.
 */
#include "coordinates/CubicSpline.h"

#include "coordinates/BandMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool CubicSpline::SetPoints(const std::vector<double>& x, const std::vector<double>& y, bool cubic)
{
    const size_t n = x.size();
    if (n < 2 || y.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return false;
        if (i > 0 && !(x[i] > x[i - 1]))
            return false;
    }

    m_x = x;
    m_y = y;
    const int ni = static_cast<int>(n);

    if (cubic) {
        constexpr double third = 0.3333333333333333;
        constexpr double twoThirds = 0.6666666666666666;
        BandMatrix a(ni, 1, 1);
        std::vector<double> r(n, 0.0);
        // Each inner row demands that the slopes of the two neighbouring segments agree at point
        // i. The first and last rows are left to the end conditions.
        for (int i = 1; i < ni - 1; ++i) {
            a.At(i, i - 1) = (x[i] - x[i - 1]) * third;
            a.At(i, i) = twoThirds * (x[i + 1] - x[i - 1]);
            a.At(i, i + 1) = (x[i + 1] - x[i]) * third;
            r[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        }
        // Kind 2 sets 2 * k2 equal to the given second derivative; otherwise the row fixes the
        // slope at the end point.
        if (m_leftKind == 2) {
            a.At(0, 0) = 2.0;
            a.At(0, 1) = 0.0;
            r[0] = m_leftValue;
        } else {
            a.At(0, 0) = 2.0 * (x[1] - x[0]);
            a.At(0, 1) = x[1] - x[0];
            r[0] = 3.0 * ((y[1] - y[0]) / (x[1] - x[0]) - m_leftValue);
        }
        if (m_rightKind == 2) {
            a.At(ni - 1, ni - 1) = 2.0;
            a.At(ni - 1, ni - 2) = 0.0;
            r[n - 1] = m_rightValue;
        } else {
            a.At(ni - 1, ni - 1) = 2.0 * (x[n - 1] - x[n - 2]);
            a.At(ni - 1, ni - 2) = x[n - 1] - x[n - 2];
            r[n - 1] = 3.0 * (m_rightValue - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
        }
        m_k2 = a.LuSolve(r, false);
        m_k3.assign(n, 0.0);
        m_k1.assign(n, 0.0);
        // The points (0,0), (1,1), (2,0) with natural ends give k2 = 0, -1.5, 0, so the first
        // segment has k3 = -0.5 and k1 = 1.5 and reaches -0.5 + 1.5 = 1 at h = 1.
        for (size_t i = 0; i + 1 < n; ++i) {
            const double d = x[i + 1] - x[i];
            m_k3[i] = (m_k2[i + 1] - m_k2[i]) / 3.0 / d;
            m_k1[i] = (y[i + 1] - y[i]) / d - (2.0 * m_k2[i] + m_k2[i + 1]) / 3.0 * d;
        }
    } else {
        m_k3.assign(n, 0.0);
        m_k2.assign(n, 0.0);
        m_k1.assign(n, 0.0);
        for (size_t i = 0; i + 1 < n; ++i)
            m_k1[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    }

    // The left continuation needs its own k2, because m_k2[0] still shapes the first segment.
    m_k2Left = m_forceLinearExtrapolation ? 0.0 : m_k2[0];
    m_k1Left = m_k1[0];

    // Right extrapolation continues the last segment with its end slope.
    const double h = x[n - 1] - x[n - 2];
    m_k3[n - 1] = 0.0;
    m_k1[n - 1] = 3.0 * m_k3[n - 2] * h * h + 2.0 * m_k2[n - 2] * h + m_k1[n - 2];
    // The last k2 serves only the continuation by now; clearing it before k3 and k1 were derived
    // would bend the last segment.
    if (m_forceLinearExtrapolation)
        m_k2[n - 1] = 0.0;
    return true;
}

double CubicSpline::Evaluate(double t) const
{
    const size_t n = m_x.size();
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();

    // Finds the first point not below t, so a t exactly on an inner point uses the segment ending
    // there; the step back is skipped at index 0.
    const auto it = std::lower_bound(m_x.begin(), m_x.end(), t);
    size_t k = static_cast<size_t>(it - m_x.begin());
    k = k == 0 ? 0 : k - 1;
    const double h = t - m_x[k];

    if (t < m_x[0])
        return (m_k2Left * h + m_k1Left) * h + m_y[0];
    if (t > m_x[n - 1])
        return (m_k2[n - 1] * h + m_k1[n - 1]) * h + m_y[n - 1];
    return ((m_k3[k] * h + m_k2[k]) * h + m_k1[k]) * h + m_y[k];
}
