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

    x_ = x;
    y_ = y;
    const int ni = static_cast<int>(n);

    if (cubic) {
        constexpr double third = 0.3333333333333333;
        constexpr double twoThirds = 0.6666666666666666;
        BandMatrix a(ni, 1, 1);
        std::vector<double> r(n, 0.0);
        for (int i = 1; i < ni - 1; ++i) {
            a.At(i, i - 1) = (x[i] - x[i - 1]) * third;
            a.At(i, i) = twoThirds * (x[i + 1] - x[i - 1]);
            a.At(i, i + 1) = (x[i + 1] - x[i]) * third;
            r[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        }
        if (leftKind_ == 2) {
            a.At(0, 0) = 2.0;
            a.At(0, 1) = 0.0;
            r[0] = leftValue_;
        } else {
            a.At(0, 0) = 2.0 * (x[1] - x[0]);
            a.At(0, 1) = x[1] - x[0];
            r[0] = 3.0 * ((y[1] - y[0]) / (x[1] - x[0]) - leftValue_);
        }
        if (rightKind_ == 2) {
            a.At(ni - 1, ni - 1) = 2.0;
            a.At(ni - 1, ni - 2) = 0.0;
            r[n - 1] = rightValue_;
        } else {
            a.At(ni - 1, ni - 1) = 2.0 * (x[n - 1] - x[n - 2]);
            a.At(ni - 1, ni - 2) = x[n - 1] - x[n - 2];
            r[n - 1] = 3.0 * (rightValue_ - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
        }
        k2_ = a.LuSolve(r, false);
        k3_.assign(n, 0.0);
        k1_.assign(n, 0.0);
        for (size_t i = 0; i + 1 < n; ++i) {
            const double d = x[i + 1] - x[i];
            k3_[i] = (k2_[i + 1] - k2_[i]) / 3.0 / d;
            k1_[i] = (y[i + 1] - y[i]) / d - (2.0 * k2_[i] + k2_[i + 1]) / 3.0 * d;
        }
    } else {
        k3_.assign(n, 0.0);
        k2_.assign(n, 0.0);
        k1_.assign(n, 0.0);
        for (size_t i = 0; i + 1 < n; ++i)
            k1_[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    }

    k2Left_ = forceLinearExtrapolation_ ? 0.0 : k2_[0];
    k1Left_ = k1_[0];

    // Right extrapolation continues the last segment with its end slope.
    const double h = x[n - 1] - x[n - 2];
    k3_[n - 1] = 0.0;
    k1_[n - 1] = 3.0 * k3_[n - 2] * h * h + 2.0 * k2_[n - 2] * h + k1_[n - 2];
    if (forceLinearExtrapolation_)
        k2_[n - 1] = 0.0;
    return true;
}

double CubicSpline::Evaluate(double t) const
{
    const size_t n = x_.size();
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();

    const auto it = std::lower_bound(x_.begin(), x_.end(), t);
    size_t k = static_cast<size_t>(it - x_.begin());
    k = k == 0 ? 0 : k - 1;
    const double h = t - x_[k];

    if (t < x_[0])
        return (k2Left_ * h + k1Left_) * h + y_[0];
    if (t > x_[n - 1])
        return (k2_[n - 1] * h + k1_[n - 1]) * h + y_[n - 1];
    return ((k3_[k] * h + k2_[k]) * h + k1_[k]) * h + y_[k];
}
