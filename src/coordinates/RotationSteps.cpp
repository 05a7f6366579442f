/*
 * Collects stepped angles together with flags for what was touched, and turns the workpiece
 * rotation into an MDI line. The flags stay set even when steps cancel out, so 15 forward and 15
 * back yields "G69" rather than an empty line.
 */
#include "coordinates/RotationSteps.h"

#include "foundation/NumberText.h"

#include <cmath>

double RotationSteps::Step(double value, double delta)
{
    value += delta;
    // 350 + 15 becomes 5 and 5 - 15 becomes 350; a result more than one turn outside the range
    // stays outside it.
    if (value >= 360)
        value -= 360;
    else if (value < 0)
        value += 360;
    return value;
}

void RotationSteps::StepRotation(double delta)
{
    m_angle = Step(m_angle, delta);
    m_rotationChanged = true;
}

void RotationSteps::Reset()
{
    // Must be evaluated before the angle is overwritten.
    m_rotationChanged = !(m_angle == 0); // NaN counts as a change
    m_angle = 0;
}

void RotationSteps::StepAxis(int slot, double delta)
{
    // The slot is not checked, so it has to be 0 to 2.
    const auto i = static_cast<std::size_t>(slot);
    m_targets[i] = Step(m_targets[i], delta);
    m_axisChanged[i] = true;
}

std::string RotationSteps::RotationLine() const
{
    if (!m_rotationChanged)
        return {};
    if (std::fabs(m_angle) <= 0.01)
        return "G69";
    return "G17 G68 R" + Utils::FormatNumber(m_angle, 9, true);
}
