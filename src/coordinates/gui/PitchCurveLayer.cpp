/*
 * Supplies the plot with the deviation curve of a pitch table and its limits.
 */
#include "coordinates/gui/PitchCurveLayer.h"

#include "coordinates/SpindleMapping.h"

double PitchCurveLayer::GetMinX()
{
    return m_table ? m_table->GetMinPos() : 0;
}

double PitchCurveLayer::GetMaxX()
{
    return m_table ? m_table->GetMaxPos() : 0;
}

double PitchCurveLayer::GetMinY()
{
    return m_table ? m_table->GetMinDeviation() : 0;
}

double PitchCurveLayer::GetMaxY()
{
    return m_table ? m_table->GetMaxDeviation() : 0;
}

// If the table turns 100 into 100.02, the curve stands at 0.02.
double PitchCurveLayer::GetY(double x)
{
    return m_table ? m_table->DriveToDisplay(x, m_forward) - x : 0;
}
