/*
 * Moves the current work offset, either to make axes read zero or to place the origin under the
 * camera. Both operations refuse before touching anything, and otherwise compute from the machine
 * position and hand the new offset to the machine.
 */
#include "mainwindow/AxisZeroing.h"

#include "coordinates/Transformation.h"
#include "coordinates/WorkOffsetTarget.h"
#include "foundation/LogMessage.h"
#include "mainwindow/WorkOffsets.h"

AxisZeroing::Result AxisZeroing::Zero(WorkOffsetTarget& machine, int axis, const Lift& lift)
{
    Result result;
    if (machine.IsProgramRunning() || machine.CurrentOffset() == 0)
        return result;
    const AxisVector position = machine.MachinePosition();
    const AxisVector work = machine.CurrentTransformation().MachineToWork(position);
    const std::optional<AxisVector> zeroed = WorkOffsets::Zeroed(work, axis);
    if (!zeroed)
        return result;
    if (axis < 0)
        LogMessage(19, "UserAction: ResetAll");
    else
        LogMessage(19, "UserAction: ResetAxis=%d", axis);
    machine.ChangeOffsetTo(WorkOffsets::OffsetFor(machine.CurrentTransformation(), position, *zeroed));
    result.changed = true;
    if (lift.afterZeroing && WorkOffsets::ZeroingLifts(axis, lift.wChannel)) {
        // The goal is built in the new work coordinates, so it must be converted with the
        // transformation fetched after ChangeOffsetTo; one saved earlier would be off by the
        // shift.
        const AxisVector goal = WorkOffsets::LiftedToSafeZ(*zeroed, lift.safeZ, lift.wChannel, lift.treatWasZ);
        result.liftTo = machine.CurrentTransformation().WorkToMachine(goal);
    }
    return result;
}

bool AxisZeroing::OriginToCamera(WorkOffsetTarget& machine, double cameraX, double cameraY)
{
    if (machine.IsProgramRunning() || machine.CurrentOffset() == 0)
        return false;
    LogMessage(19, "UserAction: Set Offset to Camera");
    AxisVector origin = machine.MachinePosition();
    // With the machine at X 100 and a camera offset of 25, the work origin lands at machine X 125.
    origin[0] += cameraX;
    origin[1] += cameraY;
    machine.ChangeOffsetTo(origin);
    return true;
}
