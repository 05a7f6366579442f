#include "foundation/MovingAvg.h"

int MovingAvg::Add(int sample)
{
    const int dropped = RingBuffer::Add(sample);
    sum += sample - dropped;
    const int t = sum + remainder;
    const int average = t / windowLength;
    remainder = t - windowLength * average;
    return average;
}

void MovingAvg::Fill(int value)
{
    sum = 0;
    remainder = 0;
    RingBuffer::Fill(value);
}

void MovingAvg::Clear()
{
    RingBuffer::Clear();
    sum = 0;
    remainder = 0;
}
