/*
 * Averages integer samples with a running sum, exchanging the sample that leaves the window for
 * the new one.
 */
#include "foundation/MovingAvg.h"

int MovingAvg::Add(int sample)
{
    const int dropped = RingBuffer::Add(sample);
    m_sum += sample - dropped;
    const int t = m_sum + m_remainder;
    const int average = t / m_windowLength;
    // With a window of 4 and a steady sum of 10, the outputs alternate 2 (remainder 2) and 3
    // (remainder 0).
    m_remainder = t - m_windowLength * average;
    return average;
}

void MovingAvg::Fill(int value)
{
    m_sum = 0;
    m_remainder = 0;
    RingBuffer::Fill(value);
}

void MovingAvg::Clear()
{
    RingBuffer::Clear();
    m_sum = 0;
    m_remainder = 0;
}
