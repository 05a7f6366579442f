#pragma once

#include <array>
#include <string>

// What the rotate-workpiece dialog collects: the workpiece rotation about Z
// and the targets of the rotary axes A, B and C (slots 0 to 2), stepped by
// 90 and 15 degrees with one wrap into [0, 360) per step, and which of them
// the operator changed.
class RotationSteps {
public:
    static constexpr int NumRotary = 3;

    // value + delta, then one wrap: 360 off at 360 or more, 360 on below 0.
    static double Step(double value, double delta);

    void SetAngle(double degrees) { m_angle = degrees; }
    double GetAngle() const { return m_angle; }
    void StepRotation(double delta);
    // A change exactly when the angle was not 0 already.
    void Reset();
    bool IsRotationChanged() const { return m_rotationChanged; }

    void SetAxisTarget(int slot, double degrees) { m_targets[static_cast<std::size_t>(slot)] = degrees; }
    double GetAxisTarget(int slot) const { return m_targets[static_cast<std::size_t>(slot)]; }
    void StepAxis(int slot, double delta);
    bool IsAxisChanged(int slot) const { return m_axisChanged[static_cast<std::size_t>(slot)]; }

    // The MDI line for the rotation: "" when unchanged, "G69" within 0.01 of
    // zero, else "G17 G68 R" and the angle.
    std::string RotationLine() const;

private:
    double m_angle = 0;
    bool m_rotationChanged = false;
    std::array<double, NumRotary> m_targets{};
    std::array<bool, NumRotary> m_axisChanged{};
};
