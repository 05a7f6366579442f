/*
 * Condenses the PLC state into flags and picks one code from them. Several flags can be set at
 * once; Code decides by the order of its tests.
 */
#include "realmachine/SafetyStatus.h"

#include "realmachine/SafetyPlc.h"

uint32_t SafetyStatus::Flags(const SafetyPlc& plc, bool doorOpen, bool variableSet)
{
    // Without the link the PLC is not stepped, so its other states may be stale and are left out.
    if (!plc.IsLinkUp())
        return FlagLinkDown;
    uint32_t f = 0;
    if (doorOpen)
        f |= FlagDoorOpen;
    if (plc.IsEstopHalt())
        f |= FlagEstop;
    if (variableSet)
        f |= FlagBlockedByVariable;
    if (plc.GetAlarm())
        f |= FlagAlarm;
    if (!plc.IsCircuitOk())
        f |= FlagCircuit;
    // Maintenance only matters when something else would stop the machine.
    if (plc.HasOverride(SafetyPlc::MaintenanceOverride) && f != 0)
        f |= FlagMaintenance;
    if (f == 0)
        f = FlagReady;
    return f;
}

int SafetyStatus::Code(uint32_t flags, int doorMode)
{
    if (flags & FlagLinkDown)
        return StatusLinkDown;
    if (flags & FlagEstop)
        return StatusEstop;
    if (flags & FlagBlockedByVariable)
        return StatusBlockedByVariable;
    // Maintenance hides the door, alarm and circuit codes but not an E-stop: 0x60 gives
    // StatusMaintenance, 0x42 StatusEstop.
    if (flags & FlagMaintenance)
        return StatusMaintenance;
    // With slow jogging allowed through an open door, alarms and the circuit come first.
    if ((flags & FlagDoorOpen) && doorMode != 3)
        return StatusDoorOpen;
    if (flags & FlagAlarm)
        return StatusAlarm;
    if (flags & FlagCircuit)
        return StatusCircuit;
    // Reached with the door open only in mode 3; there 0x28 has already returned StatusAlarm.
    if (flags & FlagDoorOpen)
        return StatusDoorOpen;
    return StatusOk;
}
