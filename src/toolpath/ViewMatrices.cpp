/*
 * Does the 4 by 4 matrix work for converting between object and window coordinates. Matrices are
 * stored column by column, element (row, column) at 4 * column + row. Project multiplies the two
 * matrices, transforms the point and maps it to the viewport; Unproject goes back through the
 * inverse of the same product. Both return nothing when the result cannot be computed.
 */
#include "toolpath/ViewMatrices.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace ViewMatrices {
namespace {
constexpr double Tiny = 1e-20;
}

Matrix FromMat4(const Mat4& m)
{
    Matrix out;
    std::copy(std::begin(m.m), std::end(m.m), out.begin());
    return out;
}

// The product applies b first, then a, which is why callers pass the projection first.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[static_cast<size_t>(4 * k + row)] * b[static_cast<size_t>(4 * c + k)];
            r[static_cast<size_t>(4 * c + row)] = s;
        }
    return r;
}

std::array<double, 4> Transform(const Matrix& m, const std::array<double, 4>& v)
{
    std::array<double, 4> r{};
    for (size_t row = 0; row < 4; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    return r;
}

// Gauss-Jordan elimination: the left half of a is reduced to the identity while the same row steps
// turn the identity in the right half into the inverse.
std::optional<Matrix> Invert(const Matrix& m)
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[static_cast<size_t>(4 * c + r)];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest remaining element as pivot avoids dividing by a zero or very small
        // one and limits rounding error.
        int best = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[best][c]))
                best = r;
        // Written as a negated >= so that a NaN pivot is refused too.
        if (!(std::fabs(a[best][c]) >= Tiny))
            return std::nullopt;
        if (best != c)
            std::swap(a[best], a[c]);
        const double p = a[c][c];
        for (double& x : a[c])
            x /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c || std::fabs(a[r][c]) < Tiny)
                continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    Matrix inv{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inv[static_cast<size_t>(4 * c + r)] = a[r][c + 4];
    return inv;
}

std::optional<Point> Project(const Point& object, const Matrix& modelView, const Matrix& projection,
                             const Viewport& viewport)
{
    const auto v = Transform(Multiply(projection, modelView), {object[0], object[1], object[2], 1});
    if (!(std::fabs(v[3]) >= Tiny))
        return std::nullopt;
    // Dividing by w gives -1 to 1 across the visible volume. With a viewport 800 wide starting at
    // 0, nx = 0.5 lands at 800 * 1.5 / 2 = 600.
    const double nx = v[0] / v[3], ny = v[1] / v[3], nz = v[2] / v[3];
    return Point{viewport[0] + viewport[2] * (nx + 1) / 2, viewport[1] + viewport[3] * (ny + 1) / 2, (nz + 1) / 2};
}

std::optional<Point> Unproject(const Point& window, const Matrix& modelView, const Matrix& projection,
                               const Viewport& viewport)
{
    // The viewport's width and height are divisors below.
    if (viewport[2] == 0 || viewport[3] == 0)
        return std::nullopt;
    const auto inverse = Invert(Multiply(projection, modelView));
    if (!inverse)
        return std::nullopt;
    // Undoes the viewport step of Project: 600 in a width of 800 becomes 2 * 600 / 800 - 1 = 0.5.
    const auto v = Transform(*inverse, {2 * (window[0] - viewport[0]) / viewport[2] - 1,
                                        2 * (window[1] - viewport[1]) / viewport[3] - 1, 2 * window[2] - 1, 1});
    if (!(std::fabs(v[3]) >= Tiny))
        return std::nullopt;
    return Point{v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

int ClampInt(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}
} // namespace ViewMatrices
