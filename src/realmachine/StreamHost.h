#pragma once

#include "foundation/Clock.h"

#include <cstdint>

// What the streamer needs of the back-end around it while it sends.
class StreamHost {
public:
    virtual ~StreamHost() = default;
    // The I/O poll with the position read-back; afterWait after a wait on a full buffer.
    virtual void PollIo(bool afterWait) = 0;
    // Throws the user break when a stop is pending.
    virtual void CheckBreak() = 0;
    // A wait between polls; the host may end it early when the poll after it
    // has something to act on (a stop, a changed input).
    virtual void Wait(Clock& clock, int64_t micros) { clock.SleepFor(micros); }
    // A motion starts from rest (before its acceleration goes out).
    virtual void PolyLineStarting() {}
    // The first position of a cut whose engraver speed takes over goes out
    // next; tickFraction: where within that tick the speed's point is passed.
    virtual void SpindleRampReached(double /*speed*/, double /*tickFraction*/) {}
    // The feed factor the module runs with has changed (GetModuleFeedFactor).
    virtual void ModuleFeedFactorChanged() {}
    // A call on the module failed: the link is lost.
    virtual void LinkFailed() {}
    // True once after torch-height control was switched on.
    virtual bool TakeThcActivated() { return false; }
};
