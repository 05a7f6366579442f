/*
 * Computes offsets, coordinates and commands from values passed in, without moving an axis or
 * storing anything. Zeroed and Typed produce the work coordinates that OffsetFor can turn into an
 * offset. RotaryGoal goes the other way, from work angles to a machine position.
 */
#include "mainwindow/WorkOffsets.h"

#include "coordinates/Transformation.h"
#include "foundation/NumberText.h"
#include "parameters/AxisMapping.h"

#include <algorithm>
#include <cmath>

AxisVector WorkOffsets::OffsetFor(const Transformation& t, const AxisVector& machine, const AxisVector& work)
{
    // For a plain shift this comes to machine minus work. With a total offset of 10, machine 50
    // and work 0, WorkToMachine gives 10, so the result is 10 + 50 - 10 = 50.
    AxisVector offset = t.GetTotalOffset();
    offset += machine;
    offset -= t.WorkToMachine(work);
    return offset;
}

std::optional<AxisVector> WorkOffsets::Zeroed(const AxisVector& work, int axis)
{
    if (axis < 0)
        return AxisVector();
    if (axis >= AxisVector::Size)
        return std::nullopt;
    AxisVector zeroed = work;
    zeroed[axis] = 0;
    return zeroed;
}

bool WorkOffsets::ZeroingLifts(int axis, int wChannel)
{
    return axis < 0 || axis == ZAxis || axis == wChannel;
}

AxisVector WorkOffsets::Typed(const AxisVector& work, int axis, const std::string& text, bool inch, bool relative)
{
    AxisVector typed = work;
    if (axis < 0 || axis >= AxisVector::Size)
        return typed;
    std::string number = text;
    double x = 0;
    if (!Utils::ParseDouble(number, &x))
        x = 0;
    if (inch)
        x *= 25.4;
    // Only the typed number is converted from inches: a relative 1 inch on a work value of 10
    // gives 10 + 25.4 = 35.4.
    typed[axis] = relative ? work[axis] + x : x;
    return typed;
}

AxisVector WorkOffsets::LiftedToSafeZ(AxisVector work, double safeZ, int wChannel, bool treatWasZ)
{
    // The maximum never lowers an axis: with a safe level of 20, Z at 30 stays at 30 and Z at 5
    // goes to 20.
    work[ZAxis] = std::max(work[ZAxis], safeZ);
    if (treatWasZ && wChannel >= 0 && wChannel < AxisVector::Size)
        work[wChannel] = std::max(work[wChannel], safeZ);
    return work;
}

std::string WorkOffsets::RotationCommand(double degrees)
{
    if (std::fabs(degrees) <= 0.01)
        return "G69";
    return "G17 G68 R" + Utils::FormatNumber(degrees, 9, true);
}

std::optional<AxisVector> WorkOffsets::RotaryGoal(const AxisVector& machine, const TransformationView* t,
                                                  const AxisMapping& mapping,
                                                  const std::function<std::optional<double>(int name)>& entered)
{
    // The dialog shows work angles: a rotary axis with an offset must reach
    // the angle it reads, not the same number in machine coordinates.
    AxisVector work = t != nullptr ? t->MachineToWork(machine) : machine;
    std::optional<AxisVector> goal;
    for (int name = 4; name <= 6; ++name) {
        const int channel = mapping.GetChannelOfName(name);
        if (!mapping.IsNameUsed(name) || channel < 0 || channel >= AxisVector::Size)
            continue;
        const std::optional<double> angle = entered(name);
        if (!angle)
            continue;
        work[channel] = *angle;
        // The goal starts as the machine position at the first entered angle, so untouched axes
        // keep their values and no entry at all leaves it empty.
        if (!goal)
            goal = machine;
        (*goal)[channel] = t != nullptr ? t->WorkToMachine(work)[channel] : *angle;
    }
    return goal;
}
