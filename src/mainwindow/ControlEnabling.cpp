/*
 * Derives all flags in one pass from the inputs and returns them by value. The motion controls
 * build on ena, which needs an idle window, no running program and a suitable machine status;
 * coolant, outputs and macros have conditions of their own. Flags not assigned keep their default
 * of false.
 */
#include "mainwindow/ControlEnabling.h"

ControlEnabling ControlEnabling::Compute(const Inputs& in)
{
    ControlEnabling e;
    const int s = in.machineStatus;
    const bool r = in.programRunning;
    const bool idle = in.activity == FrameActivity::Idle;
    const bool mdi = in.activity == FrameActivity::Mdi;
    // Without a rights callback every right counts as refused.
    auto right = [&in](int id) { return in.right && in.right(id); };
    // Right ids lie 100 apart, so Z (axis 2) asks for RightJogX + 200.
    auto jogRight = [&](int axis) { return right(RightJogX + 100 * axis); };
    const bool readyLike = s == 0 || s == 6 || s == -1;

    e.ena = idle && !r && (readyLike || (s == 5 && in.safetyDoorMode == 3));

    e.cameraJogXY = e.ena && jogRight(0) && jogRight(1);
    e.cameraJogZ = e.ena && jogRight(2);
    e.jog[0] = e.ena && jogRight(0);
    e.jog[1] = e.ena && jogRight(1);
    e.jogDiagonal = e.jog[0] && e.jog[1];
    // Axis names count from 1 and indexes from 0: index 3 asks for name 4, the A axis.
    for (int axis = 2; axis < NumJogAxes; ++axis)
        e.jog[axis] = in.axisNameUsed && in.axisNameUsed(axis + 1) && e.ena && jogRight(axis);

    e.park = e.ena && right(RightMoveToPark);
    e.zero = e.ena && right(RightMoveToZero);
    // An emergency stop on a servo-ready pin reads active until homing brings
    // the drives up; it does not make homing during a run or a command right.
    const bool homingDespiteStop = in.estopSharedWithServoReady && idle && !r;
    // While homing runs ena is false, so the activity itself keeps this flag set, whatever the
    // rights.
    e.homing = ((e.ena || homingDespiteStop) && right(RightHoming)) || in.activity == FrameActivity::Homing;
    e.toolChange = e.ena && right(RightToolChange);
    e.zeroing = right(RightChangeOffsets);

    // Flood and mist use v and so stay available during MDI or a running program; the spindle
    // needs the stricter w.
    const bool v = (idle || mdi) && readyLike;
    const bool w = v && !r && idle;
    e.spindleCw = w && right(RightSpindleCw);
    e.spindleCcw = w && right(RightSpindleCcw);
    e.flood = v && right(RightFlood);
    e.mist = v && right(RightMist);
    e.outputList = (w || (s == 3 && (idle || mdi))) && right(RightChangeOutputs);

    e.maintenance = s == 3 || s == 5 || s == 6;

    if (mdi) {
        e.macroAbort = true;
    } else {
        const bool m = idle && !r && right(RightStartMacros) && (s == 0 || s == 5 || s == 6 || s == -1);
        e.macroList = m;
        e.macroInvoke = m && in.macroRowSelected;
    }
    return e;
}
