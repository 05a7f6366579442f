#pragma once

#include <cstdint>

// What the real-machine back-end needs of its primary motion controller. Every
// call returns false when the module did not take it; the back-end turns that
// into its network error.
class MotionModule {
public:
    virtual ~MotionModule() = default;

    // Queues one position (n axis counts). reference receives the number the
    // module will report back once it has executed it, level the queue length
    // after the command.
    virtual bool SetPosition(const int32_t* counts, int n, uint16_t* reference, int* level) = 0;
    // Last status: the executed reference and the axis counts reached.
    virtual bool GetPosition(int32_t* counts, int n, uint16_t* reference) = 0;
    virtual bool PollStatus(int* level, uint16_t* flags) = 0;
    // Path velocity for the following positions, units per second.
    virtual bool SetVelocity(double velocity) = 0;
    // Taken only at a standstill: ramps, the largest velocity and the blend time.
    virtual bool SetAcceleration(double acceleration, double vmax, double filterTime, double estopAcceleration) = 0;
    // Drops every queued position; the axes stop where they are.
    virtual bool ClearBuffer() = 0;
    virtual bool StopMotion() = 0;
    // Hand-wheel mode: acceleration and speed of the module's own loop (0 ends it).
    virtual bool SetHandwheelMode(double acceleration, double vmax, double time5ms, double time125us) = 0;
    // One hand-wheel command: the speed fraction (2^30 = the mode's speed) and the direction in counts.
    virtual bool HandwheelJogTo(int32_t fraction, const int32_t* counts, int n) = 0;
    // Loads one axis counter at a standstill (homing).
    virtual bool SetAxisPosition(int axis, int32_t count) = 0;
    virtual bool SendNop() = 0;
    // Returns once the module has answered everything sent before: its next
    // status shows what those records changed (stop masks among them).
    virtual bool WaitAnswered() { return true; }
    virtual bool SetFeedOverride(double percent) = 0;
    virtual bool SetSpindleOverride(double percent) = 0;
    virtual bool IsConnectionBad() = 0;
};
