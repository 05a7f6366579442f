#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Piecewise cubic interpolation through points with strictly increasing x,
// with continuous first and second derivatives and a chosen condition at each
// end (kind 1: first derivative given, kind 2: second derivative given).
// Beyond the ends it continues the end segment by a parabola or a line.
class CubicSpline {
public:
    enum BoundaryKind : int32_t { FirstDerivative = 1, SecondDerivative = 2 };

    // Natural spline: second derivative 0 at both ends.
    CubicSpline() = default;
    // Given derivatives at the ends; forceLinear extrapolates with straight
    // lines only.
    CubicSpline(BoundaryKind leftKind, double leftValue, BoundaryKind rightKind, double rightValue,
                bool forceLinear = false)
        : m_leftKind(leftKind), m_rightKind(rightKind), m_leftValue(leftValue), m_rightValue(rightValue),
          m_forceLinearExtrapolation(forceLinear)
    {}

    // Copies the points and computes the coefficients; cubic false gives
    // straight segments. Refuses (returns false, spline unchanged) fewer than
    // two points, lists of different length, x not strictly increasing or any
    // value that is not finite.
    bool SetPoints(const std::vector<double>& x, const std::vector<double>& y, bool cubic);

    // The spline's value at t; NaN while no points are set. No allocation.
    double Evaluate(double t) const;

    size_t NumPoints() const { return m_x.size(); }

private:
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_k3;
    std::vector<double> m_k2;
    std::vector<double> m_k1;
    double m_k2Left = 0.0;
    double m_k1Left = 0.0;
    int32_t m_leftKind = 2;
    int32_t m_rightKind = 2;
    double m_leftValue = 0.0;
    double m_rightValue = 0.0;
    bool m_forceLinearExtrapolation = false;
};
