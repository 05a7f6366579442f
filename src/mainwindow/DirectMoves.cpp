/*
 * Turns the operator's direct moves into one back-end command and follows it to its end. Each
 * action works out a target in machine coordinates and passes it to Start, which plans the move,
 * sends it and sets the activity to Jog. That activity is a reference shared with the owner, so it
 * blocks a second start here and tells Poll when to watch. Poll, called from the main timer, sets
 * it back to Idle when the machine has finished; Stop does so at once.
 */
#include "mainwindow/DirectMoves.h"

#include "coordinates/Transformation.h"
#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "interpreter/MotionLimits.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/DirectMovePlan.h"
#include "mainwindow/DirectMoveView.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"

void DirectMoves::ParkPosition()
{
    LogMessage(19, "UserAction: ParkPos");
    ToggleMove(DirectMoveView::ParkToggle, "park", TheAxisParameters()->ParkPos, ActionRights::MoveToPark);
}

void DirectMoves::ZeroPosition()
{
    LogMessage(19, "UserAction: ZeroPos");
    // The work origin is the all-zero work position converted to machine coordinates with the
    // published transformation.
    const TransformationView t = m_view.ActiveState().GetPublishedTrans();
    ToggleMove(DirectMoveView::ZeroToggle, "zero", t.WorkToMachine(AxisVector()), ActionRights::MoveToZero);
}

void DirectMoves::ToggleMove(DirectMoveView::MoveToggle toggle, const char* action, const AxisVector& target, int right)
{
    if (!Ready(true))
        return;
    const bool idle = m_activity == FrameActivity::Idle;
    // The right is asked only for starting; a refused start releases the button again.
    if (idle && !m_view.Rights().Permits(right)) {
        m_view.SetToggle(toggle, false);
        return;
    }
    // Pressed for a start, released for a stop. Poll reads the pressed toggle to recognise the
    // move as one it has to end.
    m_view.SetToggle(toggle, idle);
    LogMessage(19, "DirectMove %s", action);
    if (idle)
        Start(target, m_view.ZMode());
    else
        Stop();
}

void DirectMoves::MoveToCamera(bool there)
{
    LogMessage(19, "UserAction: MoveToCamera");
    if (!Ready(true))
        return;
    if (m_activity != FrameActivity::Idle) {
        Stop();
        return;
    }
    if (!m_view.Rights().Permits(ActionRights::Jog))
        return;
    MachineState& state = m_view.ActiveState();
    AxisVector target = Position();
    // With an X offset of 50 and the machine at 100, going there targets 150 and coming back from
    // 150 targets 100.
    const double sign = there ? 1.0 : -1.0;
    target[0] += sign * state.GetVar(CameraOffsetX);
    target[1] += sign * state.GetVar(CameraOffsetY);
    StartToGoal(target, m_view.ZMode());
}

void DirectMoves::MoveAxisToZero(int axis)
{
    LogMessage(19, "UserAction: MoveToZero axis=%d", axis);
    // Handled before every other check, so a stop needs no right, no homing and no idle window.
    if (axis < 0) {
        Stop();
        return;
    }
    if (axis >= AxisVector::Size || m_activity != FrameActivity::Idle ||
        !m_view.Rights().Permits(ActionRights::MoveToZero) || !Ready(false))
        return;
    const TransformationView t = m_view.ActiveState().GetPublishedTrans();
    // The zero is set in work coordinates and converted back, so the other axes keep their work
    // positions. The result may differ in more than one machine axis, hence AllAxes.
    AxisVector work = t.MachineToWork(Position());
    work[axis] = 0.0;
    // The operator named this axis: its exclusion from the other direct moves
    // does not hold it. The limits and the keep-out check still apply.
    Start(t.WorkToMachine(work), DirectMovePlan::AllAxes, false);
}

bool DirectMoves::Start(const AxisVector& target, int zMode, bool keepExcluded)
{
    // Happens before the checks, so the hand-set is reset even when no move starts.
    m_view.ResetHandSetKeepingOverride();
    BackEnd* machine = m_view.ActiveBackEnd();
    if (machine == nullptr || m_activity != FrameActivity::Idle)
        return false;
    const auto params = TheAxisParameters();
    unsigned excluded = 0;
    // One bit per excluded axis: axes 0 and 3 give 1 + 8 = 9. With keepExcluded false the loop
    // does not run and the mask stays 0.
    for (int i = 0; keepExcluded && i < AxisVector::Size; ++i)
        if (params->Axis[static_cast<size_t>(i)].ExcludeG28)
            excluded |= 1u << i;
    // With -1 the plan moves W like an ordinary axis instead of lifting it along with Z.
    const int wChannel = TheGeneralSettings()->TreatWasZ ? TheAxisMapping()->GetChannelOfLetter('W') : -1;
    MachineState& state = m_view.ActiveState();
    DirectMovePlan::Limits limits;
    limits.clip = [&state](int axis, double& value) { state.ClipToAxisLimits(axis, value); };
    limits.hitsKeepOut = [](const XyzVector& from, const XyzVector& to) { return SegmentHitsKeepOutArea(from, to); };
    const DirectMovePlan plan = DirectMovePlan::Make(Position(), target, zMode, wChannel, excluded, limits);
    // Nothing has been sent yet, so a refused move leaves the machine and the activity unchanged.
    if (plan.collision) {
        m_view.Print(Error_t(ErrorCode::KeepOutCollision).GetText());
        return false;
    }
    machine->MoveTo(plan.goal, plan.travelZ, m_view.MoveSpeed(), false);
    m_view.MarkMoved();
    m_activity = FrameActivity::Jog;
    // Idle ticks counted for an earlier move must not end this one.
    m_seenBusy = false;
    m_idlePolls = 0;
    return true;
}

bool DirectMoves::StartToGoal(const AxisVector& target, int zMode)
{
    m_endsAtGoal = Start(target, zMode);
    return m_endsAtGoal;
}

// Breaks whatever activity is running, not just a direct move, and returns to Idle even when there
// is no back-end to tell.
void DirectMoves::Stop()
{
    if (m_activity == FrameActivity::Idle)
        return;
    LogMessage(19, "DirectMove stopped");
    if (BackEnd* machine = m_view.ActiveBackEnd())
        machine->Break();
    m_activity = FrameActivity::Idle;
}

void DirectMoves::Poll()
{
    if (m_activity != FrameActivity::Jog)
        return;
    // Jog alone does not prove that the move was started here; without a pressed toggle or
    // m_endsAtGoal, Poll leaves the activity alone.
    const bool ours = m_endsAtGoal || m_view.IsTogglePressed(DirectMoveView::ParkToggle) ||
                      m_view.IsTogglePressed(DirectMoveView::ZeroToggle);
    BackEnd* machine = m_view.ActiveBackEnd();
    if (!ours)
        return;
    if (machine != nullptr && machine->IsBusy()) {
        m_seenBusy = true;
        return;
    }
    // The move is handed to the worker: until it is seen busy, a few idle
    // ticks count as "it had nothing to do".
    if (!m_seenBusy && ++m_idlePolls < IdlePollsToEnd)
        return;
    // A move that was seen busy ends on its first idle tick. One never seen busy ends on the
    // third, as the first two return above.
    LogMessage(19, "DirectMove reached destination");
    m_activity = FrameActivity::Idle;
    m_view.SetToggle(DirectMoveView::ParkToggle, false);
    m_view.SetToggle(DirectMoveView::ZeroToggle, false);
    m_endsAtGoal = false;
}

bool DirectMoves::Ready(bool allowMaintenance)
{
    // Readiness is not asked when the homing check fails.
    return m_view.CheckHoming() && m_view.CheckReady(allowMaintenance);
}

// Without a back-end the vector keeps its initial value; Start returns before planning in that
// case, so it never becomes a goal.
AxisVector DirectMoves::Position()
{
    AxisVector p{};
    if (BackEnd* machine = m_view.ActiveBackEnd())
        machine->GetActualPosition(p);
    return p;
}
