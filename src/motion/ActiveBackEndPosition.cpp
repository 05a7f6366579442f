/*
 * Asks the held back-end for its position, starting from a default vector.
 */
#include "motion/ActiveBackEndPosition.h"

#include "motion/BackEnd.h"

AxisVector ActiveBackEndPosition::GetActualPosition() const
{
    AxisVector p;
    if (m_backEnd != nullptr)
        m_backEnd->GetActualPosition(p);
    return p;
}
