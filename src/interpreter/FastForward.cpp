/*
 * Follows the moves of a program without passing them on. Each line or arc runs through Moved,
 * which records its end in machine coordinates and sets the state's position in work coordinates;
 * commands change the state directly. StartAt should come before the first move. Without a machine
 * state, work coordinates count as machine coordinates and commands have no effect.
 */
#include "interpreter/FastForward.h"

#include "coordinates/Transformation.h"
#include "foundation/MathUtils.h"
#include "interpreter/ExecuteStateChange.h"
#include "interpreter/MachineState.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"

#include <algorithm>

FastForward::FastForward(bool tangential) : m_tangential(tangential)
{}

FastForward::FastForward() : FastForward(TheGeneralSettings()->MachineType == MachineKinds::KnifeCutter)
{}

AxisVector FastForward::ToMachine(const AxisVector& work) const
{
    const Transformation* t = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
    return t != nullptr ? t->WorkToMachine(work) : work;
}

void FastForward::Moved(const AxisVector& target)
{
    // Converted with the transformation active now; a later command that changes it does not alter
    // the recorded end.
    m_endPosition = ToMachine(target);
    // Arcs run in a plane or as helices: their Z lies between their ends.
    m_highestZ = m_moved ? std::max(m_highestZ, m_endPosition[2]) : m_endPosition[2];
    m_moved = true;
    if (m_machineState != nullptr)
        m_machineState->SetCurrPos(target);
}

void FastForward::StartAt(const AxisVector& machine)
{
    // This does not count as a move, so the starting height stays out of the highest Z.
    m_endPosition = machine;
    const Transformation* t = m_machineState != nullptr ? m_machineState->GetActiveTrans() : nullptr;
    if (m_machineState != nullptr)
        m_machineState->SetCurrPos(t != nullptr ? t->MachineToWork(machine) : machine);
}

void FastForward::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until, bool explicitC)
{
    (void)feed, (void)rapid, (void)until, (void)explicitC;
    Moved(target);
}

void FastForward::AddArc(const AxisVector& target, const XyzVector& centre, double feed, int plane, bool clockwise)
{
    (void)feed;
    // Must come first: it overwrites all of m_endPosition, including the C angle set below.
    Moved(target);
    if (!m_tangential || plane < 0 || plane > 2)
        return;
    // Plane 2 gives axes 0 and 1, plane 0 gives axes 1 and 2.
    const int i1 = (plane + 1) % 3, i2 = (plane + 2) % 3;
    double endAngle = 0.0, radius = 0.0;
    // In plane 2 with centre 0,0 and target 10,0 the end angle is 0, so C becomes 90 anticlockwise
    // and -90 clockwise.
    Utils::ToPolar(target[i1] - centre[i1], target[i2] - centre[i2], &endAngle, &radius);
    // The knife points along the path's tangent at the arc's end.
    m_endPosition[5] = endAngle + (clockwise ? -90.0 : 90.0);
}

void FastForward::SetCornerArc(const XyzVector& point, int motion, int kind)
{
    (void)motion, (void)kind;
    // Replaces the point alone; the start kind is handed back unchanged.
    if (m_machineState != nullptr)
        m_machineState->SetStartPoint(point, m_machineState->GetStartKind());
}

void FastForward::AddCmd(const StateCmd& cmd)
{
    if (m_machineState != nullptr)
        ExecuteStateChange(*m_machineState, cmd);
}
