/*
 * Passes a toggle request through the right check and the confirmation, then brings control and
 * back-end into line.
 */
#include "mainwindow/MaintenanceSwitch.h"

#include "foundation/LogMessage.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/OperatorInputGate.h"
#include "motion/BackEnd.h"

void MaintenanceSwitch::Toggle(bool on)
{
    LogMessage(19, "UserAction: Maintenance %d", on ? 1 : 0);
    const OperatorInputGate::Section paused(m_parts.inputs);
    // Short-circuits: switching off asks nothing, and the warning appears only after the right
    // check passed.
    const bool confirmed = on && m_parts.checkRightWithMessage(Right) && m_parts.confirm();
    Set(confirmed);
    m_parts.enableJogging();
}

void MaintenanceSwitch::Set(bool on)
{
    // Set before the early return, so a refused request puts the toggle back to off.
    m_parts.handler.SetControlState(GUI_Handler::KeyMaintenance, on);
    if (on == m_on)
        return;
    m_on = on;
    if (BackEnd* machine = m_parts.machine())
        machine->SetMaintenanceMode(on);
}
