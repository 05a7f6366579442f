#include "foundation/RingBuffer.h"

#include <algorithm>

int RingBuffer::MaskFor(int windowLength)
{
    int m = 255;
    while (m < windowLength)
        m = m * 2 + 1;
    return m;
}

RingBuffer::RingBuffer(int length, bool zero) : windowLength(length < 1 ? 1 : length), zeroMode(zero)
{
    mask = MaskFor(windowLength);
    capacity = mask + 1;
    samples.assign(static_cast<size_t>(capacity), 0);
    RingBuffer::Clear();
}

int RingBuffer::Add(int sample)
{
    const int dropped = Back(windowLength);
    const int reference = zeroMode ? 0 : Back(1);
    if (sample != reference)
        settleCount = windowLength;
    else if (settleCount > 0)
        --settleCount;
    samples[static_cast<size_t>(writeIndex)] = sample;
    writeIndex = (writeIndex + 1) & mask;
    return dropped;
}

void RingBuffer::Fill(int value)
{
    // In zero mode a non-zero value never settles the buffer: fill the
    // window once instead of looping for ever.
    if (zeroMode && value != 0) {
        for (int i = 0; i < windowLength; ++i)
            Add(value);
        return;
    }
    do
        Add(value);
    while (!IsSettled());
}

void RingBuffer::Clear()
{
    std::fill(samples.begin(), samples.end(), 0);
    writeIndex = 0;
    settleCount = 0;
}

void RingBuffer::SetLength(int n)
{
    if (n < 1)
        n = 1;  // a window of no samples has no average
    if (n > capacity) {
        mask = MaskFor(n);
        capacity = mask + 1;
        samples.assign(static_cast<size_t>(capacity), 0);
    }
    windowLength = n;
    Clear();
}
