/*
 * Maps stored values to choices that exist: with a register, step mode 5 shows as 2, without one
 * as 0.
 */
#include "settings/AxisOptionsRules.h"

int AxisOptionsRules::ShownStepMode(int stored, bool hasRegister)
{
    if (!hasRegister || stored == 0)
        return 0;
    return stored == 1 ? 1 : 2;
}

int AxisOptionsRules::ShownHoming(int stored)
{
    return stored >= 0 && stored <= 2 ? stored : 0;
}

bool AxisOptionsRules::CanSave(int stepMode, bool hasRegister)
{
    return stepMode == 0 || hasRegister;
}
