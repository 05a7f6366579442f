/*
 * Links EstopMonitor with the main window. Tick gathers the settings and hands them to the monitor
 * with the machine status and the activity; the monitor holds this object as its EstopActions and
 * acts through the remaining methods, which pass on to the window's parts. The back-end is fetched
 * anew for each call, as it may be absent or replaced.
 */
#include "mainwindow/gui/FrameEstop.h"

#include "interpreter/MachineState.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"

namespace {
// Mode bits 0..3 and the toggles showing them.
constexpr struct {
    // Index for SetModeBit and GetModeBit; the key beside it names the toggle for SetControlState.
    int bit;
    int key;
} SpindleAndCoolant[] = {{0, GUI_Handler::KeySpindleCw},
                         {1, GUI_Handler::KeySpindleCcw},
                         {2, GUI_Handler::KeyMist},
                         {3, GUI_Handler::KeyFlood}};
} // namespace

void FrameEstop::Tick(int machineStatus, FrameActivity activity)
{
    // Read on every tick instead of being kept, so no separate notice of changed settings is
    // needed here.
    const auto general = TheGeneralSettings();
    EstopMonitor::Settings settings;
    settings.demoMode = general->IsDemoMode();
    settings.safetyDoorMode = general->SafetyDoorMode;
    settings.startupOnEsRel = general->StartupOnEsRel;
    settings.maintenanceMode = m_parts.maintenanceMode && m_parts.maintenanceMode();
    m_monitor.Update(machineStatus, activity, settings);
}

void FrameEstop::ShowMachineStatus(int status)
{
    m_parts.handler.ShowMachineStatus(status);
}

bool FrameEstop::IsProgramRunning() const
{
    return m_parts.execState.IsRunning();
}

bool FrameEstop::IsBackEndBusy() const
{
    BackEnd* machine = m_parts.machine();
    // Without a back-end nothing can be busy, so the answer is false.
    return machine != nullptr && machine->IsBusy();
}

void FrameEstop::StopBackEnd()
{
    if (BackEnd* machine = m_parts.machine())
        machine->Stop();
}

void FrameEstop::AllOutputsOff()
{
    if (m_parts.allOutputsOff)
        m_parts.allOutputsOff();
}

void FrameEstop::ClearSpindleAndCoolantBits()
{
    // Changes the state only; the toggles follow when RefreshSpindleAndCoolant copies the bits to
    // them.
    for (const auto& s : SpindleAndCoolant)
        m_parts.state.SetModeBit(s.bit, false);
}

void FrameEstop::EnableJogging()
{
    m_parts.enableJogging();
}

void FrameEstop::LeaveMaintenanceMode()
{
    if (m_parts.leaveMaintenance) {
        m_parts.leaveMaintenance();
        // The callback replaces the direct call below, so the back-end is not told a second time
        // from here.
        return;
    }
    if (BackEnd* machine = m_parts.machine())
        machine->SetMaintenanceMode(false);
}

void FrameEstop::StartMacro(const std::string& line)
{
    m_parts.session.StartMacro(line);
}

void FrameEstop::RefreshSpindleAndCoolant()
{
    // The state leads and the toggle follows: with bit 3 set, for example, the KeyFlood toggle is
    // shown as on.
    for (const auto& s : SpindleAndCoolant)
        m_parts.handler.SetControlState(s.key, m_parts.state.GetModeBit(s.bit));
}

void FrameEstop::QueueSetOutput(int signal, bool on)
{
    // Without a back-end the request is dropped, not kept for later.
    if (BackEnd* machine = m_parts.machine())
        machine->QueueSetOutput(signal, on);
}
