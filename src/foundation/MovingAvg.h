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

    int GetSum() const { return m_sum; }
    int GetRemainder() const { return m_remainder; }

private:
    int m_sum = 0;
    int m_remainder = 0;
};
