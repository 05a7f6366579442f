#pragma once

#include "foundation/ErrorCode.h"

#include <cstdint>
#include <string>

class OutputQueue;
struct StopSignals;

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
    // Switches an output's pins. Unbuffered: at once. Otherwise a pin of the
    // primary controller goes through queue, in step with the motion sent so
    // far, and a pin of another module waits until the queue has run empty.
    // Setting the state the output has sends nothing unless the last set was
    // unbuffered or could not reach its Modbus register.
    virtual void SetOutput(int signal, bool on, bool unbuffered, OutputQueue& queue)
    {
        (void)signal, (void)on, (void)unbuffered, (void)queue;
    }
    // On a plasma machine while the torch burns: the arc-OK input (57) going
    // off stops the machine as part of the standard condition; the controller
    // gets the condition again.
    virtual void SetArcStop(bool on) { (void)on; }
    // The primary controller's output word as last set.
    virtual uint16_t ControllerOutputWord() const { return 0; }
    // The state of an output the machine drives itself (the PWM output).
    virtual void MarkOutput(int signal, bool on) { (void)signal, (void)on; }
    virtual bool IsOutputAssigned(int signal) const
    {
        (void)signal;
        return false;
    }
    // Output 19 on for the given number of polls (lubrication); any thread.
    virtual void StartPulse(int polls) { (void)polls; }
    // Every mapped output off (an emergency stop was cleared).
    virtual void AllOutputsOff() {}
    // The Modbus exchange on or off; GUI thread.
    virtual void EnableModbus(bool on) { (void)on; }
    // Arms a probe move's stop condition on the controller and for the
    // machine-stop check; null arms the standard condition again.
    virtual bool ArmStopCondition(const StopSignals* condition)
    {
        (void)condition;
        return true;
    }
    // 0 not met, 1 met, 2 met by an emergency-stop entry; inputs as last polled.
    virtual int CheckStopCondition(const StopSignals& condition) const
    {
        (void)condition;
        return 0;
    }
    // Two inputs wired to one pin (a gantry's home switches, a limit and a home switch).
    virtual bool InputsSharePin(int a, int b) const
    {
        (void)a, (void)b;
        return false;
    }
    // The last poll read every module: the safety logic may act on its inputs.
    virtual bool InputsFresh() const { return true; }
    // A module's channel counts as bad: its frames went unanswered again and again.
    virtual bool HasBadConnection() const { return false; }
    // A module's inputs, as the link last reported them, differ from those
    // the last poll took: a poll now would act on them.
    virtual bool InputsChanged() const { return false; }

    // The network hand-set, when the machine has one: its six status values
    // as last polled ([0] wheel count, [1] time of its last change, [2]
    // sample stamp), any thread; the display it shows, sent by a later poll.
    virtual bool HasHandset() const { return false; }
    virtual int HandwheelValue(int i) const
    {
        (void)i;
        return 0;
    }
    virtual void PollHandwheel() {}
    virtual void SetDisplayText(const std::string& text) { (void)text; }
    virtual void SetDisplayLine(int line) { (void)line; }
};
