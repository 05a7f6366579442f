#include "mainwindow/WorkOffsets.h"

#include "coordinates/Transformation.h"
#include "foundation/NumberText.h"

#include <algorithm>
#include <cmath>

AxisVector WorkOffsets::OffsetFor(const Transformation& t, const AxisVector& machine, const AxisVector& work)
{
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
    typed[axis] = relative ? work[axis] + x : x;
    return typed;
}

AxisVector WorkOffsets::LiftedToSafeZ(AxisVector work, double safeZ, int wChannel, bool treatWasZ)
{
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
