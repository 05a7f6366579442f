#pragma once

#include "foundation/AxisVector.h"
#include "toolpath/TurnMatrix.h"

class AxisParameters;
class AxisMapping;

// Wraps points about the drum axis by their rotary angle, so that a wrapped
// program and the trail appear on the cylinder.
class RotaryDisplay {
public:
    // Sets up from "DrumAxis" and the drum point; inactive unless the turning
    // axis (A for drum axis 0, B for 1) is in use. actual gives the start angle.
    void Reset(const AxisParameters& params, const AxisMapping& mapping, const AxisVector& actual);
    // p with X, Y, Z turned about the drum axis by p's rotary angle.
    AxisVector Turn(const AxisVector& p);

    bool IsActive() const { return m_active; }
    int AxisIndex() const { return m_axisIndex; }
    const AxisVector& Reference() const { return m_reference; }
    void SetAngle(double degrees) { m_reference[m_axisIndex] = degrees; }
    double Angle() const { return m_reference[m_axisIndex]; }

private:
    bool m_active = false;
    int m_axisIndex = 3;
    AxisVector m_reference;
    double m_lastAngle = 0.0;
    TurnMatrix m_turn;
};
