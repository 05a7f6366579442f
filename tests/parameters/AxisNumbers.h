#pragma once

// The axis numbers the parameter files use.
namespace AxisNumbers {
constexpr int X = 1, Y = 2, Z = 3, A = 4, B = 5, C = 6, U = 7, V = 8, W = 9;
} // namespace AxisNumbers
