#pragma once

#include <cstdint>
#include <string>

struct ThcSettings;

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
    // The velocity as the module's 16-bit share of its maximum (0 for none).
    virtual int VelocityToRaw(double velocity) = 0;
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
    // Counts each axis may move in one tick at most: a status further off
    // than the axes can go is not taken (0: unchecked).
    virtual void SetAxisStepLimits(const int32_t*, int) {}
    virtual bool SendNop() = 0;
    // Returns once the module has answered everything sent before: its next
    // status shows what those records changed (stop masks among them).
    virtual bool WaitAnswered() { return true; }
    virtual bool SetFeedOverride(double percent) = 0;
    virtual bool SetSpindleOverride(double percent) = 0;
    virtual bool IsConnectionBad() = 0;
    // How long the module has owed an answer to a frame that went out (0
    // with none owed), and the module's queue as last reported; answers
    // waiting unread count before a long stall is told.
    virtual int LinkStallMicros(int* moduleQueue)
    {
        *moduleQueue = 0;
        return 0;
    }
    // From now on the module's own waits for an acknowledgement end, failing,
    // once frames waited longer than its queue lasts plus marginMicros.
    virtual void LimitLinkWaits(int /*marginMicros*/) {}
    // Drops the link for good: nothing outstanding reaches the module later.
    virtual void GiveUpLink() {}
    // Module frames so far that show a fault the link cannot mend (axis
    // counts faster than the axes, an acknowledgement of a frame never
    // sent), and the text of the last one.
    virtual uint32_t LinkImplausible(const char** why)
    {
        *why = nullptr;
        return 0;
    }
    // Why the link gave up on the module after it answered in a way the link
    // cannot mend (a frame it misses that was acknowledged before); empty
    // when it fell silent or was given up by a caller.
    virtual std::string LinkGiveUpReason() { return {}; }
    // True while the next record could make the caller wait for an
    // acknowledgement (the frames in flight fill the link's window).
    virtual bool LinkBusy() { return false; }
    // Asks for a fresh status when the last one is older than most of a
    // module tick; never waits.
    virtual bool RequestStatus() { return true; }

    // Queue-synced records: each takes the next reference, written to
    // reference, and acts when the module's queue reaches it. Sent at once
    // they are followed by a standstill velocity record.
    virtual bool SetOutputSynced(int bit, bool on, uint16_t* reference) = 0;
    // The whole output word of the controller.
    virtual bool SetOutputs(uint16_t word, uint16_t* reference) = 0;
    // Duty in percent; value: the second PWM value (the engraver's ramp
    // fraction). onTheFly: goes with the following positions, no standstill.
    virtual bool SetPwm(double duty, uint16_t* reference, bool onTheFly, double value) = 0;
    // Switches an output bit at once, past the queue.
    virtual bool UBufOutput(int bit, bool on) = 0;
    virtual bool SetParameter(uint16_t id, const int32_t* values, int n) = 0;
    virtual bool GetParameter(uint16_t id, int32_t* values, int n) = 0;
    virtual bool SetThc(const ThcSettings& settings) = 0;
};
