#pragma once

// What the end of a motion chain drives. The interpreter asks it to decide
// what a run may do: a preview skips waits and machine-only words, a real
// machine saves offsets and variables after the run.
enum class MachineType : int {
    Preview = 0,     // a preview or a transforming stage
    Simulation = 1,  // the simulated machine or the run-from recorder
    RealMachine = 2, // a machine back-end with hardware
};
