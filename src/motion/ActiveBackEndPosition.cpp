#include "motion/ActiveBackEndPosition.h"

#include "motion/BackEnd.h"

AxisVector ActiveBackEndPosition::GetActualPosition() const
{
    AxisVector p;
    if (const BackEnd* b = BackEnd::GetActive())
        b->GetActualPosition(p);
    return p;
}
