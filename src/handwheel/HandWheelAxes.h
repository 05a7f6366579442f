#pragma once

#include <array>
#include <string>

class AxisMapping;
class AxisParameters;

// The six axis slots the network hand-set offers: used channels with the
// hand-wheel flag set, in channel order, filled from slot 0 without gaps.
struct HandWheelAxes {
    static constexpr int NumSlots = 6;

    std::array<int, NumSlots> channel{-1, -1, -1, -1, -1, -1};
    std::array<char, NumSlots> letter{' ', ' ', ' ', ' ', ' ', ' '};
    std::array<std::string, NumSlots> unit{};
    // Millimetres (degrees) per shown unit: 25.4 for a linear axis shown in inch.
    std::array<double, NumSlots> perUnit{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    // Millimetres per shown length unit of the path feed.
    double feedPerUnit = 1.0;

    static HandWheelAxes Build(const AxisMapping& mapping, const AxisParameters& params, bool displayInch);
    int FilledSlots() const;
};
