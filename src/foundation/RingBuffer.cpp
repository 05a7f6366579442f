/*
 * Keeps samples in a ring whose size is a power of two, so indices wrap with a mask, and counts
 * down to tell when the window has settled. Changing the length discards the samples.
 */
#include "foundation/RingBuffer.h"

#include <algorithm>

int RingBuffer::MaskFor(int windowLength)
{
    int m = 255;
    // The mask ends at or above the window length, so the capacity is at least one larger: a
    // window of 300 gives mask 511 and 512 slots.
    while (m < windowLength)
        m = m * 2 + 1;
    return m;
}

RingBuffer::RingBuffer(int length, bool zero) : m_windowLength(length < 1 ? 1 : length), m_zeroMode(zero)
{
    m_mask = MaskFor(m_windowLength);
    m_capacity = m_mask + 1;
    m_samples.assign(static_cast<size_t>(m_capacity), 0);
    RingBuffer::Clear();
}

int RingBuffer::Add(int sample)
{
    const int dropped = Back(m_windowLength);
    const int reference = m_zeroMode ? 0 : Back(1);
    // With a window of 3 after Clear, adding 5 four times outside zero mode leaves the count at 3,
    // 2, 1 and 0.
    if (sample != reference)
        m_settleCount = m_windowLength;
    else if (m_settleCount > 0)
        --m_settleCount;
    m_samples[static_cast<size_t>(m_writeIndex)] = sample;
    m_writeIndex = (m_writeIndex + 1) & m_mask;
    return dropped;
}

void RingBuffer::Fill(int value)
{
    // In zero mode a non-zero value never settles the buffer: fill the
    // window once instead of looping for ever.
    if (m_zeroMode && value != 0) {
        for (int i = 0; i < m_windowLength; ++i)
            Add(value);
        return;
    }
    // One Add runs even if the buffer is already settled, because it may have settled on another
    // value.
    do
        Add(value);
    while (!IsSettled());
}

void RingBuffer::Clear()
{
    std::fill(m_samples.begin(), m_samples.end(), 0);
    m_writeIndex = 0;
    m_settleCount = 0;
}

void RingBuffer::SetLength(int n)
{
    if (n < 1)
        n = 1; // a window of no samples has no average
    if (n > m_capacity) {
        m_mask = MaskFor(n);
        m_capacity = m_mask + 1;
        m_samples.assign(static_cast<size_t>(m_capacity), 0);
    }
    m_windowLength = n;
    // Clear is virtual, so a MovingAvg drops its sum and remainder together with the samples.
    Clear();
}
