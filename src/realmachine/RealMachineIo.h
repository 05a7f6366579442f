#pragma once

#include "foundation/ErrorCode.h"

// The machine's I/O as the real-machine worker drives it: the worker calls it
// on every poll after reading back the motion controller, and asks it for a
// machine stop (emergency stop, drive alarm, servo fault, stop condition)
// while motion runs. All calls come from the worker thread.
class RealMachineIo {
public:
    virtual ~RealMachineIo() = default;

    // The rest of one I/O poll: module connection states, safety logic,
    // hand-set, logic array, Modbus. afterWait is set on polls from a wait loop.
    virtual void Poll(bool afterWait) = 0;
    // Ok while the machine may move; servoCheck adds the servo-ready inputs.
    // The worker halts the module's motion on any other code.
    virtual ErrorCode CheckMachineStop(bool servoCheck) = 0;
    // The no-motion timer ran out its first stage (motor current low) and its
    // second (brake on, drives off).
    virtual void LowerCurrent() {}
    virtual void DrivesOff() {}
    // Switches an output at once (the directional mist nozzles).
    virtual void SetOutput(int signal, bool on) { (void)signal, (void)on; }
};
