#pragma once

#include <functional>

// Directional mist coolant: of four nozzles the one for the sector the XY
// motion points into is on while M7 is. Sectors are 90 degrees apart with a
// configurable half width; the current sector is kept 5 degrees beyond its
// edges so that a path along a border does not make the outputs chatter.
class MistNozzles {
public:
    static constexpr int OutXPlus = 20;
    static constexpr int OutXMinus = 21;
    static constexpr int OutYPlus = 22;
    static constexpr int OutYMinus = 23;
    static constexpr double Hysteresis = 5.0;

    // 45 for four nozzles, 90 for X only, 0 for Y only.
    void SetHalfWidth(double degrees) { m_halfWidth = degrees; }
    // dx, dy: the last motion in XY; set(output, on) switches an output.
    void Update(double dx, double dy, bool m7, const std::function<void(int, bool)>& set);
    int GetOutput() const { return m_output; }

private:
    double m_halfWidth = 45.0;
    double m_angle = 0.0;
    int m_sector = 0;
    int m_output = 0; // 0: none on
};
