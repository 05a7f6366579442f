/*
 * Applies the decisions of MachineFunctions to the host, the machine state and the settings, after
 * asking for rights and readiness. A tool change first records the new tool in the state, then
 * either sends its lines at once or, for a number-only change, leaves a pending record. Poll has
 * to be called regularly, because it alone ends that pending change and puts the borrowed changer
 * mode back.
 */
#include "mainwindow/MachineFunctionRunner.h"

#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextCatalog.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/MachineFunctionHost.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"

MachineFunctionRunner::MachineFunctionRunner(MachineFunctionHost& host, MachineState& state, SettingsStore& settings,
                                             const ToolTable& tools)
    : m_host(host), m_state(state), m_settings(settings), m_tools(tools)
{}

void MachineFunctionRunner::ToggleMFunction(int m)
{
    if (!m_host.CheckReady())
        return;
    const MachineFunctions::Toggle toggle =
        MachineFunctions::ToggleMFunction(m, m_state.GetModeBits(), m_host.IsBusy());
    // Switching off stays open to everyone: it makes the machine safer.
    const bool switchesOn = toggle.output != 0 ? toggle.on : (toggle.line != "M5" && toggle.line != "M9");
    if (!toggle.line.empty() || toggle.output != 0)
        if (switchesOn && !m_host.Rights().Permits(ActionRights::OutputOf(m)))
            return;
    if (!toggle.line.empty()) {
        m_host.StartMacro(toggle.line);
        return;
    }
    if (toggle.output == 0)
        return;
    if (BackEnd* machine = m_host.Machine())
        machine->QueueSetOutput(toggle.output, toggle.on);
    // The next busy toggle inverts this bit, so without the update a second press would ask for
    // the same output state again. The idle path above leaves the bits alone.
    m_state.SetModeBit(toggle.modeBit, toggle.on);
}

// The right is needed in both directions here, unlike the M toggles, where switching off is free.
void MachineFunctionRunner::SetThcEnabled(bool on)
{
    // The torch height control has no right of its own; it drives an output.
    if (!m_host.Rights().Permits(ActionRights::ChangeOutputs))
        return;
    if (BackEnd* machine = m_host.Machine())
        machine->SetThc(on);
}

bool MachineFunctionRunner::UnlockDoor()
{
    BackEnd* machine = m_host.Machine();
    if (!machine)
        return false;
    if (m_host.IsBusy()) {
        m_host.Tell(TextCatalog::Translate("The door stays locked while the machine works: unlock it when the "
                                           "machine stands idle."));
        return false;
    }
    machine->UnlockDoor();
    return true;
}

MachineFunctionRunner::ToolChangeResult MachineFunctionRunner::ChangeTool(const ToolRequest& request)
{
    // One change at a time: the changer mode is borrowed until the first one ends.
    if (m_pending || !m_host.Rights().Permits(ActionRights::ToolChange) || !m_host.CheckHoming())
        return ToolChangeResult::Refused;
    const MachineFunctions::ToolChange plan =
        MachineFunctions::ChangeTool(request.mode, m_state.GetVar(ChangerKnownVar) != 0.0, request.measureLength);
    if (plan.undefinedChanger) {
        m_host.Notify(TextCatalog::Translate(UndefinedChangerText));
        return ToolChangeResult::Refused;
    }
    LogMessage(19, "Toolchange T=%d P=%d", request.tool, request.place);
    // The M6 and M66 lines carry no tool number, so tool and place are put into the state before
    // any line goes out. The length stays 0 until FinishToolChange finds the tool in the table.
    m_state.SetCurrTool(request.tool, request.place, 0.0);
    m_state.SetLetterVar('T', request.tool);
    m_state.SetLetterVar('P', request.place);
    m_state.StoreStateVars();
    if (!plan.numberOnly) {
        FinishToolChange(request, plan);
        return ToolChangeResult::Issued;
    }
    RunNumberOnly(request, false);
    return ToolChangeResult::Pending;
}

// Takes the number-only route with the current tool and place. The old length stays in force until
// Poll finishes, and also afterwards if the table has no such tool.
void MachineFunctionRunner::ReselectTool()
{
    if (m_pending || !m_host.Machine())
        return;
    ToolRequest request;
    request.tool = m_state.GetCurrTool();
    request.place = m_state.GetCurrToolPlace();
    request.mode = MachineFunctions::ToolChangeMode::NumberOnly;
    m_state.SetLetterVar('T', request.tool);
    m_state.SetLetterVar('P', request.place);
    RunNumberOnly(request, true);
}

void MachineFunctionRunner::RunNumberOnly(const ToolRequest& request, bool reselect)
{
    // Read before the edit below overwrites it. A second run before Poll would save NumberOnly
    // here and lose the operator's mode, which is why both callers check m_pending first.
    const int savedMode = m_settings.Current()->general->ToolChangeMode;
    m_settings.EditGeneralSettings(
        [](GeneralSettings& s) { s.ToolChangeMode = static_cast<int>(MachineFunctions::ToolChangeMode::NumberOnly); });
    m_pending = Pending{request, savedMode, reselect};
    m_host.StartMacro("M6");
}

void MachineFunctionRunner::Poll()
{
    if (!m_pending)
        return;
    BackEnd* machine = m_host.Machine();
    // Without a machine the change counts as finished, so the saved mode still comes back.
    if (machine && machine->IsBusy())
        return;
    const Pending done = *m_pending;
    // The record is cleared and the mode restored before the follow-up lines go out, so a length
    // measurement runs under the operator's own changer mode.
    m_pending.reset();
    m_settings.EditGeneralSettings([&done](GeneralSettings& s) { s.ToolChangeMode = done.savedMode; });
    // A reselect proves nothing about the changer, so only a real number change marks its state as
    // known.
    if (!done.reselect)
        m_state.SetVar(ChangerKnownVar, 1.0);
    // This plan holds at most the measuring line, since a number-only change adds no change
    // command of its own.
    FinishToolChange(done.request, MachineFunctions::ChangeTool(MachineFunctions::ToolChangeMode::NumberOnly, true,
                                                                done.request.measureLength));
}

void MachineFunctionRunner::FinishToolChange(const ToolRequest& request, const MachineFunctions::ToolChange& plan)
{
    for (const std::string& line : plan.lines)
        m_host.ExecuteMdi(line, ActionRights::ToolChange);
    m_host.FollowTool(request.tool);
    ToolRecord record;
    if (m_tools.GetTool(record, request.tool, request.place))
        m_state.SetCurrTool(request.tool, request.place, record.len1);
}
