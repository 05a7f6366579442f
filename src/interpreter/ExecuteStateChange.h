#pragma once

#include "interpreter/StateCmd.h"

class MachineState;

// Applies one state command to a machine state at once.
void ExecuteStateChange(MachineState& state, const StateCmd& cmd);
// Mode bit `bit` := cmd's flag.
void ApplyStateBitChange(MachineState& state, int bit, const StateCmd& cmd);
