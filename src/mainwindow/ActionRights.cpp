/*
 * Maps axes and machine functions to numeric rights and checks them, logging and reporting each
 * refusal.
 */
#include "mainwindow/ActionRights.h"

#include "foundation/LogMessage.h"
#include "interpreter/TextCatalog.h"

// Channel 2 gives 11010100 + 200 = 11010300; a channel outside 0 to 8 falls back to the general
// right.
int ActionRights::JogAxis(int channel)
{
    return channel >= 0 && channel < NumAxes ? JogX + channel * 100 : Jog;
}

int ActionRights::HomingAxis(int axis)
{
    return axis >= 0 && axis < NumAxes ? HomingX + axis * 100 : Homing;
}

int ActionRights::OutputOf(int mFunction)
{
    switch (mFunction) {
    case 3:
        return SpindleCw;
    case 4:
        return SpindleCcw;
    case 7:
        return Mist;
    case 8:
        return Flood;
    default:
        return ChangeOutputs;
    }
}

bool ActionRights::Permits(int right) const
{
    if (Holds(right))
        return true;
    LogMessage(19, "UserAction refused: no right %d", right);
    if (m_tell)
        m_tell(TextCatalog::Translate(RefusalText));
    return false;
}
