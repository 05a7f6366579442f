#pragma once

#include "foundation/RingBuffer.h"

// Integer moving average over the window that carries the division remainder
// to the next output, so no count is lost.
class MovingAvg : public RingBuffer {
public:
    MovingAvg(int windowLength, bool zeroMode) : RingBuffer(windowLength, zeroMode) {}

    // Returns the new average.
    int Add(int sample) override;
    void Fill(int value) override;
    void Clear() override;

    int GetSum() const { return sum; }
    int GetRemainder() const { return remainder; }

private:
    int sum = 0;
    int remainder = 0;
};
