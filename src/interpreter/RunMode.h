#pragma once

// Which part of a run the interpreter is executing; the back-end holds a stop
// back while the end or stop macro runs (it is the stop's own handling), never
// while a macro that approaches the work moves.
enum class RunMode : int {
    Program = 0,           // the program itself, no macro
    StartMacro = 1,        // the start or resume macro
    MachineStopCaught = 2, // a machine stop was caught, the run is ending
    EndMacro = 3,          // the end or stop macro
};
