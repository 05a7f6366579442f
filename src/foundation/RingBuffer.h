#pragma once

#include "foundation/LinkedNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A ring of integer samples with a sliding window of windowLength samples and
// a "settled" test: no change (or, in zero mode, no non-zero sample) during
// the last windowLength samples.
class RingBuffer : public LinkedNode {
public:
    RingBuffer(int windowLength, bool zeroMode);

    // Adds a sample; returns the one written windowLength samples earlier.
    virtual int Add(int sample);
    virtual bool IsSettled() const { return m_settleCount == 0; }
    // Adds value until settled. In zero mode only 0 settles the buffer.
    virtual void Fill(int value);
    virtual void Clear();

    // The sample written k samples ago (k = 1 is the latest).
    int Back(int k) const { return m_samples[static_cast<size_t>((m_writeIndex - k) & m_mask)]; }
    void SetLength(int n);

    int GetLength() const { return m_windowLength; }
    int GetCapacity() const { return m_capacity; }

protected:
    static int MaskFor(int windowLength);

    std::vector<int32_t> m_samples;
    int m_writeIndex = 0;
    int m_capacity = 0;
    int m_mask = 0;
    int m_windowLength = 0;
    int m_settleCount = 0;
    bool m_zeroMode = false;
};
