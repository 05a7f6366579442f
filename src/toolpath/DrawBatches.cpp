/*
 * Splits one draw into calls and counts vertices across draws, so that many short draws also lead
 * to a flush.
 */
#include "toolpath/DrawBatches.h"

#include <algorithm>

// With a batch of 1, neither loop in Split would advance.
DrawBatches::DrawBatches(uint32_t batch) : m_batch(std::max<uint32_t>(batch, 2))
{}

void DrawBatches::Add(uint32_t first, uint32_t count)
{
    m_pending += count;
    const bool flush = m_pending >= m_batch;
    if (flush)
        m_pending = 0;
    m_calls.push_back({first, count, flush});
}

const std::vector<DrawBatches::Call>& DrawBatches::Split(uint32_t first, uint32_t count, bool strip, bool dashed)
{
    m_calls.clear();
    if (count == 0)
        return m_calls;
    if (strip && dashed) {
        Add(first, count);
        return m_calls;
    }
    if (strip) {
        // Pieces of at most batch - 1 segments, each starting on the end of the one before.
        const uint32_t last = first + count - 1;
        uint32_t from = first;
        // Batch 4 and vertices 0 to 9 give 0-3, 3-6 and 6-9. A single vertex still yields one
        // call.
        do {
            const uint32_t to = std::min(last, from + (m_batch - 1));
            Add(from, to - from + 1);
            from = to;
        } while (from < last);
        return m_calls;
    }
    // An odd batch is rounded down: 5 cuts pieces of 4.
    const uint32_t piece = m_batch & ~1u; // whole pairs
    for (uint32_t done = 0; done < count; done += piece)
        Add(first + done, std::min(piece, count - done));
    return m_calls;
}
