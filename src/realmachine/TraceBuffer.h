#pragma once

#include "foundation/CriticalSection.h"
#include "realmachine/TraceEntry.h"

#include <cstdint>
#include <functional>
#include <vector>

class Clock;
class MachineState;
class StateChange;

// Ties the module's reference numbers to program line, path speed and the
// state changes due when the module reaches them. Written by the streamer,
// read by the position read-back; both on the worker thread, but every
// operation is locked so that the GUI may look.
class TraceBuffer {
public:
    static constexpr int64_t FullWaitMicros = 40000;

    // The ring keeps one entry free beyond twice minEntries (the module's
    // buffer limit), so that many references in flight never fill it.
    TraceBuffer(int minEntries, uint16_t firstRef, MachineState& target);
    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    // Both refuse (false, nothing written) when a new entry is needed and the
    // ring is full; the change or list then stays the caller's.
    bool WriteChange(uint16_t ref, int line, double value, StateChange* change);
    bool WriteList(uint16_t ref, int line, double value, StateChangeList* list);
    // Advances to the executed reference, executing the changes passed on the
    // target state; true when one of them was a 'G'.
    bool Read(uint16_t executedRef, double* value);
    void Clear(uint16_t ref, int line);
    bool IsEmpty();
    // True when writing ref would need an entry the read-back has not freed.
    bool IsFullFor(uint16_t ref);
    // As the streamer does on a full module buffer: polls (which reads back)
    // and waits FullWaitMicros until writing ref has room. poll returns false
    // once the link is gone: nothing will make room then, and this returns false.
    bool WaitForRoom(uint16_t ref, Clock& clock, const std::function<bool()>& poll);

    int GetSize() const { return m_mask + 1; }

    // Circular order of 16-bit references: < 0 when a is older than b.
    static int CmpRefNum(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

private:
    bool InternalWrite(uint16_t ref, int line, double value);

    CriticalSection m_lock;
    MachineState& m_target;
    std::vector<TraceEntry> m_entries;
    int m_ri = 0;
    int m_wi = 0;
    int m_mask = 511;
    uint16_t m_lastRef;
};
