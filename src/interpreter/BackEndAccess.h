#pragma once

// What the interpreter asks of the active back-end when the chain head is one:
// the spindle override, the state word and the homed axes after a homing macro.
// Back-ends derive from it; the interpreter finds it by a cross-cast of the chain head.
class BackEndAccess {
public:
    // Bit of the state word: a stop arrived while stops were deferred.
    static constexpr int DeferredBreak = 0x100;

    virtual ~BackEndAccess() = default;
    // Per cent.
    virtual double GetSpindleOverride() const = 0;
    virtual int GetState() const = 0;
    virtual void SetHomedMask(int axisMask) = 0;
};
