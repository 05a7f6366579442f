/*
 * Carries out the operator's macro, homing and work-offset commands once the host's checks allow
 * them. Macros and homing start only from the Idle activity. Homing through the back-end sets the
 * activity to Homing, and PollHoming must be called repeatedly to return it to Idle; macro homing
 * runs as an MDI command and leaves it alone here. Offset selection instead depends on no program
 * running, and reports back to the host in either case.
 */
#include "mainwindow/OperatorCommands.h"

#include "coordinates/WorkOffsetTarget.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/OperatorCommandHost.h"
#include "motion/BackEnd.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"

#include <cstdio>

OperatorCommands::OperatorCommands(OperatorCommandHost& host, WorkOffsetTarget& offsets, MachineState& state,
                                   const SettingsStore& settings, FrameActivity& activity)
    : m_host(host), m_offsets(offsets), m_state(state), m_settings(settings), m_activity(activity)
{}

std::string OperatorCommands::UserMacroLine(int n)
{
    char line[32];
    // Two digits with a leading zero: n = 3 gives CALL "User03.txt".
    std::snprintf(line, sizeof line, "CALL \"User%02d.txt\"", n);
    return line;
}

void OperatorCommands::InvokeUserMacro(int n)
{
    if (n < 1 || n > 20 || m_activity != FrameActivity::Idle || m_host.IsProgramRunning())
        return;
    LogMessage(19, "UserAction: invoke UserMacro #%d", n);
    // The right comes first, so a user without it is not asked the homing question.
    if (!m_host.Rights().Permits(ActionRights::StartMacros) || !m_host.CheckHoming() || !m_host.CheckReady())
        return;
    m_host.ResetHandSet(true);
    m_host.ExecuteMdi(UserMacroLine(n), ActionRights::StartMacros);
}

// A negative axis homes all axes, 0 to 9 a single one. While homing runs, a call with any accepted
// axis stops it instead of starting another.
void OperatorCommands::Homing(int axis)
{
    if (axis > 9)
        return;
    // Also when the press stops a homing run.
    m_host.ResetHandSet(false);
    BackEnd* machine = m_host.Machine();
    if (m_activity == FrameActivity::Homing) {
        if (machine)
            machine->Break();
        // The activity stays Homing after the break; PollHoming clears it once the machine is no
        // longer busy.
        return;
    }
    if (m_activity != FrameActivity::Idle || !machine)
        return;
    const int right = ActionRights::HomingAxis(axis);
    if (!m_host.Rights().Permits(right))
        return;
    const auto settings = m_settings.Current();
    const std::string name = axis >= 0 ? settings->mapping->GetChannelName(axis) : std::string();
    // Only a single axis is confirmed by name; homing all axes goes on without this question.
    if (axis >= 0 && !m_host.ConfirmAxisHoming(name))
        return;
    // Where the emergency stop shares the servo-ready pin it reads active
    // until the drives are up, and homing is what brings them up; the
    // machine itself still refuses to move while they do not come up.
    if (machine->IsEstopSharedWithServoReady() ? m_host.IsProgramRunning() : !m_host.CheckReady())
        return;
    if (settings->axes->HomingOrder == HomingByMacro) {
        // The "G74" macro homes; it runs as an MDI command with its own activity.
        m_host.ExecuteMdi(axis < 0 ? std::string("G74") : "G74 " + name + "0", right);
        return;
    }
    // From here on further starts are blocked until PollHoming sees the end.
    m_activity = FrameActivity::Homing;
    // The back-end takes a bit mask for a single axis: axis 2 becomes 4. For all axes it gets -1,
    // which has every bit set.
    machine->Home(axis < 0 ? -1 : 1 << axis);
}

// True exactly once per homing run, on the call that finds it over; a break or a vanished machine
// ends it the same way.
bool OperatorCommands::PollHoming()
{
    if (m_activity != FrameActivity::Homing)
        return false;
    BackEnd* machine = m_host.Machine();
    if (machine && machine->IsBusy())
        return false;
    m_activity = FrameActivity::Idle;
    LogMessage(19, "Homing completed");
    return true;
}

void OperatorCommands::SelectCoordSystem(int n)
{
    LogMessage(19, "UserAction: CoordMode/Offset %d", n);
    // 0 stands for G53 and 1 to 6 for G54 to G59. Out-of-range numbers and a running program skip
    // to the plain refresh at the end.
    if (n >= 0 && n <= 6 && !m_host.IsProgramRunning()) {
        m_host.EndHandwheelMode();
        if (n != m_offsets.CurrentOffset() && m_host.Rights().Permits(ActionRights::ChangeOffsets)) {
            m_host.MarkMoved();
            m_offsets.SelectOffset(n);
            // Stored after the selection, so the saved variables include the new offset.
            m_state.StoreStateVars();
            m_host.OffsetsChanged(true);
            return;
        }
    }
    // Reached when nothing was switched: the read-outs are refreshed without rebuilding the
    // preview, so they show the offset still in force.
    m_host.OffsetsChanged(false);
}
