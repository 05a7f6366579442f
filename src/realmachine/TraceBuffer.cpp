/*
 * Keeps a ring of entries keyed by 16-bit reference, so that line, speed and state changes take
 * effect when the module reaches them. Writers fill the entry at m_wi; Read moves m_ri after it
 * and executes the changes on m_target. The entry at m_ri stays in force, so equal indices mean
 * that nothing newer is waiting.
 */
#include "realmachine/TraceBuffer.h"

#include "foundation/Clock.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"

#include <mutex>

TraceBuffer::TraceBuffer(int minEntries, uint16_t firstRef, MachineState& target)
    : m_target(target), m_lastRef(firstRef)
{
    // The size stays a power of two, so that "& m_mask" wraps an index. With minEntries 300, 511
    // is below 600, so the mask becomes 1023 and the ring gets 1024 entries.
    while (m_mask < 2 * minEntries)
        m_mask = m_mask * 2 + 1;
    m_entries.resize(static_cast<size_t>(m_mask) + 1);
    m_entries[0].ref = firstRef;
    m_entries[0].line = 0;
}

// Needs m_lock held by the caller. On success m_wi is the entry for ref, where the caller then
// attaches its changes; a repeated ref reuses the newest entry and replaces its line and value.
bool TraceBuffer::InternalWrite(uint16_t ref, int line, double value)
{
    if (CmpRefNum(ref, m_lastRef) < 0) {
        // Stepping the write index back would reorder the ring; the late
        // data joins the newest entry instead.
        LogMessage(0x21, "TraceBuffer::Write ### ref=$%04X last=$%04X", ref, m_lastRef);
        ref = m_lastRef;
    }
    if (ref != m_lastRef) {
        const int next = (m_wi + 1) & m_mask;
        // Stepping onto m_ri would make a full ring look empty.
        if (next == m_ri)
            return false;
        m_wi = next;
    }
    LogMessage(0x25, "TraceBuffer::Write ref=$%04X line=%d wi=$%04X ri=$%04X", ref, line, m_wi, m_ri);
    TraceEntry& entry = m_entries[static_cast<size_t>(m_wi)];
    entry.ref = ref;
    entry.line = line;
    entry.value = value;
    m_lastRef = ref;
    return true;
}

bool TraceBuffer::WriteChange(uint16_t ref, int line, double value, StateChange* change)
{
    std::lock_guard<CriticalSection> guard(m_lock);
    if (!InternalWrite(ref, line, value))
        return false;
    if (change != nullptr)
        m_entries[static_cast<size_t>(m_wi)].changes.Add(change);
    return true;
}

bool TraceBuffer::WriteList(uint16_t ref, int line, double value, StateChangeList* list)
{
    std::lock_guard<CriticalSection> guard(m_lock);
    if (!InternalWrite(ref, line, value))
        return false;
    m_entries[static_cast<size_t>(m_wi)].changes.Transfer(*list);
    return true;
}

bool TraceBuffer::Read(uint16_t executedRef, double* value)
{
    std::lock_guard<CriticalSection> guard(m_lock);
    bool sawG = false;
    while (m_wi != m_ri) {
        const int next = (m_ri + 1) & m_mask;
        // An entry holds until the next one's reference is reached: with entries 10 and 20 and
        // reference 15 executed, the loop stops at 10.
        if (CmpRefNum(m_entries[static_cast<size_t>(next)].ref, executedRef) > 0)
            break;
        // Entries passed over between two reads still execute their changes, in the order written.
        if (m_entries[static_cast<size_t>(m_ri)].changes.ExecuteAll(m_target))
            sawG = true;
        m_ri = next;
    }
    TraceEntry& entry = m_entries[static_cast<size_t>(m_ri)];
    LogMessage(0x25, "TraceBuffer::Read ref=$%04X line=%d wi=$%04X ri=$%04X", executedRef, entry.line, m_wi, m_ri);
    m_target.SetCurrLine(entry.line);
    if (entry.changes.ExecuteAll(m_target))
        sawG = true;
    if (value != nullptr)
        *value = entry.value;
    return sawG;
}

void TraceBuffer::Clear(uint16_t ref, int line)
{
    std::lock_guard<CriticalSection> guard(m_lock);
    LogMessage(0x23, "TraceBuffer::Clear ref=$%04X line=%d", ref, line);
    // Pending changes are dropped without being executed.
    m_ri = m_wi = 0;
    for (TraceEntry& entry : m_entries)
        entry.changes.Clear();
    m_entries[0].ref = ref;
    m_entries[0].line = line;
    m_entries[0].value = 0.0;
    m_lastRef = ref;
}

bool TraceBuffer::IsEmpty()
{
    std::lock_guard<CriticalSection> guard(m_lock);
    return m_wi == m_ri;
}

bool TraceBuffer::IsFullFor(uint16_t ref)
{
    std::lock_guard<CriticalSection> guard(m_lock);
    // A reference equal to or older than the last one shares the newest entry, so it fits even
    // into a full ring.
    return CmpRefNum(ref, m_lastRef) > 0 && ((m_wi + 1) & m_mask) == m_ri;
}

bool TraceBuffer::WaitForRoom(uint16_t ref, Clock& clock, const std::function<bool()>& poll)
{
    while (IsFullFor(ref)) {
        if (!poll())
            return false;
        // Asked again, because the poll may have freed an entry and the sleep is then needless.
        if (IsFullFor(ref))
            clock.SleepFor(FullWaitMicros);
    }
    return true;
}
