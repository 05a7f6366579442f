#pragma once

#include <array>
#include <optional>

#include "toolpath/Mat4.h"

// Projection helpers on 4x4 column-major double matrices (row r, column c at
// 4c + r) with the same results as the classic GL utility functions.
namespace ViewMatrices {
using Matrix = std::array<double, 16>;
using Point = std::array<double, 3>;
using Viewport = std::array<int, 4>; // x, y, width, height

// The same matrix in doubles.
Matrix FromMat4(const Mat4& m);
Matrix Multiply(const Matrix& a, const Matrix& b);
std::array<double, 4> Transform(const Matrix& m, const std::array<double, 4>& v);
// Gauss-Jordan with partial pivoting; nothing for a singular matrix.
std::optional<Matrix> Invert(const Matrix& m);
// Object point to window point; nothing when w vanishes.
std::optional<Point> Project(const Point& object, const Matrix& modelView, const Matrix& projection,
                             const Viewport& viewport);
// Window point (z the depth 0..1) back to the object point.
std::optional<Point> Unproject(const Point& window, const Matrix& modelView, const Matrix& projection,
                               const Viewport& viewport);
int ClampInt(int v, int low, int high);
} // namespace ViewMatrices
