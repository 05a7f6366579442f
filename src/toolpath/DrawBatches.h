#pragma once

#include <cstdint>
#include <vector>

// Cuts long line draws into calls of a bounded number of vertices and says
// after which call the renderer should be handed what it has so far: a
// software renderer then rasterizes one part while the next is sent, and
// keeps less of a frame in memory at once. The pieces draw the same pixels
// as the whole: a strip's pieces share their end vertices, separate lines
// are cut between pairs, and a dashed strip stays whole, since its pattern
// runs on along the strip.
class DrawBatches {
public:
    struct Call {
        uint32_t first = 0, count = 0; // vertices
        bool flushAfter = false;
    };

    // batch: vertices sent between two flushes, at least 2.
    explicit DrawBatches(uint32_t batch);

    uint32_t Batch() const { return m_batch; }
    // Starts a frame: nothing is waiting for a flush.
    void Reset() { m_pending = 0; }
    // The calls for one draw; valid until the next Split.
    const std::vector<Call>& Split(uint32_t first, uint32_t count, bool strip, bool dashed);

private:
    void Add(uint32_t first, uint32_t count);

    uint32_t m_batch;
    uint32_t m_pending = 0; // vertices sent since the last flush
    std::vector<Call> m_calls;
};
