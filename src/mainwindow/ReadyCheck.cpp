/*
 * Sorts a machine status into movable or not; a status outside the listed cases counts as not
 * ready.
 */
#include "mainwindow/ReadyCheck.h"

bool ReadyCheck::IsReady(int status, bool allowMaintenance, bool allowDoorOpen, int safetyDoorMode)
{
    switch (status) {
    case Demo:
    case Ready:
    case HandWheel:
        return true;
    case Maintenance:
        return allowMaintenance;
    case DoorOpen:
        return allowDoorOpen && safetyDoorMode == 3;
    default:
        return false;
    }
}
