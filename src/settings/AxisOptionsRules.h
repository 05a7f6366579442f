#pragma once

// What the advanced axis options show and allow: the step/dir signal mode
// (0 incremental, 1 single-turn and 2 multi-turn absolute over Modbus) and
// the machine-wide homing option (0 after every drive enable, 1 once after
// power-up, 2 never).
class AxisOptionsRules {
public:
    // A stored Modbus mode without a register that resolves shows as
    // incremental; any mode above 1 shows as multi-turn.
    static int ShownStepMode(int stored, bool hasRegister);
    // A stored option outside 0..2 shows (and saves) as 0.
    static int ShownHoming(int stored);
    // A Modbus mode needs its position register before it can be saved.
    static bool CanSave(int stepMode, bool hasRegister);
};
