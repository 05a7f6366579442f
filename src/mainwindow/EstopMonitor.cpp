/*
 * Each Update compares the back-end's status with the last one and reacts to a change once, by
 * picture, light and pending action. A fault sets m_deferredEstop to 1 or stops the running
 * program at once; a return to ready sets it to -1. The pending action waits across ticks until
 * the activity is Idle. The light is chosen first and written last, so its outputs are queued only
 * when the colour differs from the one shown.
 */
#include "mainwindow/EstopMonitor.h"

#include "foundation/LogMessage.h"
#include "mainwindow/EstopActions.h"

namespace {
constexpr LogCategory LogEstop = LogUserActions | LogError;

bool IsYellowStatus(int status)
{
    return status == EstopMonitor::StatusDemo || status == EstopMonitor::StatusReady ||
           status == EstopMonitor::StatusMaintenance || status == EstopMonitor::StatusHandwheel;
}

int LightOutput(int light)
{
    switch (light) {
    case EstopMonitor::LightRed:
        return EstopMonitor::OutputRed;
    case EstopMonitor::LightYellow:
        return EstopMonitor::OutputYellow;
    case EstopMonitor::LightGreen:
        return EstopMonitor::OutputGreen;
    default:
        return 0;
    }
}
} // namespace

void EstopMonitor::Update(int backEndStatus, FrameActivity activity, const Settings& settings)
{
    // Hand-wheel mode is a status of its own here: entering it from ready sets 1, which waits
    // because the activity is not Idle. Back at Idle the status is ready again, so -1 replaces it
    // and the outputs stay untouched.
    int status = backEndStatus;
    if (status == StatusReady && activity == FrameActivity::Handwheel)
        status = StatusHandwheel;

    if (status != m_machineStatus) {
        // Demo mode shows its own picture, also when it is chosen while the
        // window is open (the first start's set-up cancelled).
        if (!settings.demoMode || status == StatusDemo)
            m_actions.ShowMachineStatus(status);
        // Demo (-1) and ready (0) count as no fault before. A change from one fault to another,
        // such as 1 to 5, does not begin a second one.
        if (status != StatusReady && m_machineStatus <= StatusReady) {
            FaultBegins(status, settings);
        } else if (status == StatusReady && m_machineStatus != StatusReady) {
            m_deferredEstop = -1;
            if (settings.maintenanceMode)
                m_actions.LeaveMaintenanceMode();
        }
        LogMessage(LogEstop, "UpdateEstop deferred estop=%d", m_deferredEstop);
        m_actions.EnableJogging();
        if (IsYellowStatus(status)) {
            m_trafficLight = LightYellow;
            LogMessage(LogUserActions | LogMessageLevel, "TrafficLight yellow");
        } else {
            m_trafficLight = LightRed;
            LogMessage(LogUserActions | LogMessageLevel, "TrafficLight red");
        }
    }
    // Stored before the deferred action runs, because RunStartupMacro tests it for ready.
    m_machineStatus = status;

    // The hold keeps back the startup macro alone; a pending "everything off" still runs.
    if (m_deferredEstop != 0 && activity == FrameActivity::Idle && !(m_deferredEstop == -1 && m_startupHeld))
        DeferredAction(settings.startupOnEsRel);
    if (m_deferredEstop != 0)
        LogMessage(LogUserActions | LogVerbose, "Deferred estop action=%d", static_cast<int>(activity));
    ShowLight();
}

void EstopMonitor::FaultBegins(int status, const Settings& settings)
{
    if (status != StatusDoorOpen && status != StatusAlarm) {
        m_deferredEstop = 1;
        return;
    }
    // Run mode 3 is excluded, so a door or alarm during the stop or end macro takes the branch
    // below.
    const int runMode = m_actions.RunMode();
    if (m_actions.IsProgramRunning() && m_actions.IsBackEndBusy() && runMode != 3 &&
        (settings.safetyDoorMode > 1 || status == StatusAlarm)) {
        // Only the program stops; the outputs stay as they are.
        LogMessage(LogUserActions | LogMessageLevel, "***StopProgram Phase=%d", runMode);
        m_actions.StopBackEnd();
    } else if (!settings.maintenanceMode) {
        m_deferredEstop = 1;
    }
}

void EstopMonitor::DeferredAction(bool startupOnEsRel)
{
    LogMessage(LogEstop, "UpdateEstop AllOutputsOff deferredEstop=%d", m_deferredEstop);
    if (m_deferredEstop == 1) {
        m_actions.StopBackEnd();
        m_actions.AllOutputsOff();
        m_actions.ClearSpindleAndCoolantBits();
    }
    m_actions.EnableJogging();
    if (m_deferredEstop == -1)
        RunStartupMacro(startupOnEsRel);
    // Cleared even if the macro was skipped, so one release leads to one attempt.
    m_deferredEstop = 0;
    m_actions.RefreshSpindleAndCoolant();
}

void EstopMonitor::RunStartupMacro(bool startupOnEsRel)
{
    if (m_startupMacroDone || m_machineStatus != StatusReady)
        return;
    // With startupOnEsRel the flag stays false and the next release runs the macro again; without
    // it the first run sets it.
    m_startupMacroDone = !startupOnEsRel;
    m_actions.StartMacro(StartupMacroLine);
}

void EstopMonitor::ShowLight()
{
    if (m_trafficLightShown == m_trafficLight)
        return;
    // The old lamp goes off before the new one goes on: yellow to red queues 25 off, then 24 on.
    // With -1 there is no old lamp to switch off.
    if (m_trafficLightShown >= 0)
        m_actions.QueueSetOutput(LightOutput(m_trafficLightShown), false);
    m_actions.QueueSetOutput(LightOutput(m_trafficLight), true);
    m_trafficLightShown = m_trafficLight;
}
