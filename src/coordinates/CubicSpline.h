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
        : leftKind_(leftKind), rightKind_(rightKind), leftValue_(leftValue), rightValue_(rightValue),
          forceLinearExtrapolation_(forceLinear)
    {
    }

    // Copies the points and computes the coefficients; cubic false gives
    // straight segments. Refuses (returns false, spline unchanged) fewer than
    // two points, lists of different length, x not strictly increasing or any
    // value that is not finite.
    bool SetPoints(const std::vector<double>& x, const std::vector<double>& y, bool cubic);

    // The spline's value at t; NaN while no points are set. No allocation.
    double Evaluate(double t) const;

    size_t NumPoints() const { return x_.size(); }

private:
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> k3_;
    std::vector<double> k2_;
    std::vector<double> k1_;
    double k2Left_ = 0.0;
    double k1Left_ = 0.0;
    int32_t leftKind_ = 2;
    int32_t rightKind_ = 2;
    double leftValue_ = 0.0;
    double rightValue_ = 0.0;
    bool forceLinearExtrapolation_ = false;
};
