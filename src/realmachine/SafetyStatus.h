#pragma once

#include <cstdint>

class SafetyIo;
class SafetyPlc;

// The machine's safety status as the GUI polls it: a set of flags, and the
// first code that applies, in a fixed order of importance.
class SafetyStatus {
public:
    // Flags.
    static constexpr uint32_t FlagReady = 0x1;
    static constexpr uint32_t FlagEstop = 0x2;
    static constexpr uint32_t FlagLinkDown = 0x4;
    static constexpr uint32_t FlagAlarm = 0x8;
    static constexpr uint32_t FlagCircuit = 0x10;
    static constexpr uint32_t FlagDoorOpen = 0x20;
    static constexpr uint32_t FlagMaintenance = 0x40;
    static constexpr uint32_t FlagBlockedByVariable = 0x100;
    // Codes.
    static constexpr int StatusOk = 0;
    static constexpr int StatusEstop = 1;
    static constexpr int StatusLinkDown = 2;
    static constexpr int StatusAlarm = 3;
    static constexpr int StatusCircuit = 4;
    static constexpr int StatusDoorOpen = 5;
    static constexpr int StatusMaintenance = 6;
    static constexpr int StatusBlockedByVariable = 8;

    // doorOpen: the PLC's IsDoorOpen; variableSet: #941 of the machine state.
    static uint32_t Flags(const SafetyPlc& plc, bool doorOpen, bool variableSet);
    static int Code(uint32_t flags, int doorMode);
};
