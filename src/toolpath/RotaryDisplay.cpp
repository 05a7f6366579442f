/*
 * Turns points about a line through the drum point, parallel to X or Y. Reset chooses that line
 * and the start angle; Turn then reuses the matrix while successive points share an angle.
 */
#include "toolpath/RotaryDisplay.h"

#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"

void RotaryDisplay::Reset(const AxisParameters& params, const AxisMapping& mapping, const AxisVector& actual)
{
    m_active = false;
    m_reference = AxisVector();
    if (params.DrumAxis == 0 && mapping.IsNameUsed(FindAxisName("A"))) {
        m_axisIndex = 3;
        m_reference[1] = params.DrumPos.y;
        m_reference[2] = params.DrumPos.z;
        m_turn.SetAxis(0);
    } else if (params.DrumAxis == 1 && mapping.IsNameUsed(FindAxisName("B"))) {
        m_axisIndex = 4;
        m_reference[0] = params.DrumPos.x;
        m_reference[2] = params.DrumPos.z;
        m_turn.SetAxis(1);
    } else {
        return;
    }
    m_active = true;
    m_reference[m_axisIndex] = actual[m_axisIndex];
    m_lastAngle = actual[m_axisIndex];
    // The matrix must match m_lastAngle from the start, as Turn skips SetAngle for an equal angle.
    m_turn.SetAngle(m_lastAngle);
}

AxisVector RotaryDisplay::Turn(const AxisVector& p)
{
    if (p[m_axisIndex] != m_lastAngle) {
        m_lastAngle = p[m_axisIndex];
        m_turn.SetAngle(m_lastAngle);
    }
    const XyzVector q = m_turn.Apply(XyzVector(p[0] - m_reference[0], p[1] - m_reference[1], p[2] - m_reference[2]));
    // The sum leaves the rotary channel as p's angle plus the reference angle; the loop replaces
    // X, Y and Z.
    AxisVector r = p + m_reference;
    for (int i = 0; i < 3; ++i)
        r[i] = m_reference[i] + q[i];
    return r;
}
