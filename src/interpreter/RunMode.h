#pragma once

// Which part of a run the interpreter is executing. A stop ends the motion at
// once in every part but the stop's own macro: that one is the stop's safe
// handling, which a second stop does not cut short.
enum class RunMode : int {
    Program = 0,           // the program itself, no macro
    StartMacro = 1,        // the start or resume macro
    MachineStopCaught = 2, // a machine stop was caught, the run is ending
    EndMacro = 3,          // the end macro of a program that ran to its end
    StopMacro = 4,         // the stop macro, the safe end of a stopped run
};

// The end and the stop macro both end a run: the door override of the run's
// end holds for either.
inline bool EndsTheRun(RunMode mode)
{
    return mode == RunMode::EndMacro || mode == RunMode::StopMacro;
}
