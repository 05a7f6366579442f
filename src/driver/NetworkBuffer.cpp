/*
 * Carries records to one module and takes its answers over a link that may lose frames. Records
 * gather in an open frame, which then gets a number, a slot in the eight-slot window and a job in
 * the send queue; SendPacket hands it to the adapter. ReceivePacket takes the answers, which
 * acknowledge frames, report missing ones for a repeat and bring the values that the getters copy
 * out. One mutex guards this state and one condition variable wakes its waiters. STAT_BROKEN and
 * STAT_RESCOM both empty the window and restart the numbering, the first when the link is given
 * up, the second for a new session.
 */
#include "driver/NetworkBuffer.h"

#include "driver/InterfaceInfo.h"
#include "driver/JobList.h"
#include "driver/LinkFrame.h"
#include "driver/LinkLog.h"
#include "foundation/AlarmClock.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace LinkFrame;

namespace {

// ReceivePacket recognises this refusal by comparing pointers, not text, so RefusedMessage must
// return this very constant. Implausible() also hands the pointer to callers, which works because
// the text lives as long as the program.
constexpr const char* kCountsTooFast = "axis counts moved faster than the axis can";
constexpr const char* kUnsentAck = "acknowledgement of a frame never sent";

} // namespace

// A value outside the known states gives "STAT_?", never null, so the result can go straight into
// a log format.
const char* ModuleStateName(int state)
{
    switch (state) {
    case STAT_FREE:
        return "STAT_FREE";
    case STAT_CONNECTED:
        return "STAT_CONNECTED";
    case STAT_UPDATE:
        return "STAT_UPDATE";
    case STAT_RESCOM:
        return "STAT_RESCOM";
    case STAT_BROKEN:
        return "STAT_BROKEN";
    case STAT_DOWN:
        return "STAT_DOWN";
    }
    return "STAT_?";
}

// Chains all buffers into the free list in array order, the last one ending it with null. The
// guard value set here is what SendBundledLocked checks after each copy to notice a record written
// past its frame.
NetworkBuffer::NetworkBuffer()
{
    for (int i = 0; i < kBuffers; ++i) {
        m_buffers[i].guard = SendBuffer::kGuard;
        m_buffers[i].owner = this;
        m_buffers[i].nextFree = i + 1 < kBuffers ? &m_buffers[i + 1] : nullptr;
    }
    m_freeList = &m_buffers[0];
    ResetChannel();
}

// The timers stop first because their callbacks queue frames; a repeat queued after the loop below
// would leave a job that points to a destroyed buffer.
NetworkBuffer::~NetworkBuffer()
{
    StopTimers();
    // Frames must not stay in a queue that outlives the channel.
    if (m_sendQueue)
        for (auto& b : m_buffers) {
            m_sendQueue->RemoveJob(&b);
            // The send thread may be handing this buffer to us right now.
            m_sendQueue->WaitUntilSent(&b, 2000);
        }
}

// Takes the lock because SendPacket copies both addresses into the header at each sending. A frame
// repeated after a change therefore goes out with the new addresses.
void NetworkBuffer::SetMacs(const uint8_t own[6], const uint8_t module[6])
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::memcpy(m_ownMac, own, 6);
    std::memcpy(m_moduleMac, module, 6);
}

// Needs m_lock held, since a failure changes the state. After false the window and the open frame
// are already emptied by the reset, so the caller must return at once without touching m_open or a
// window slot.
bool NetworkBuffer::NetworkAssert(bool ok, const char* text)
{
    if (ok)
        return true;
    // The bookkeeping of this channel can no longer be trusted: the link is
    // given up and rebuilt by the next open; no thread is ended.
    LinkLog(LINK_ERROR, "Assert failure: %s", text);
    LinkCounters::Increment(CNT_ERRORS);
    ++m_stats.assertFailures;
    if (m_state != STAT_BROKEN && m_state != STAT_DOWN)
        SetModStatLocked(STAT_BROKEN);
    return false;
}

// Old timers are stopped before they are replaced, so no callback of theirs is still running when
// they are destroyed. Until this has run the channel works without time-outs: each use of a timer
// checks for null and Now() gives 0.
void NetworkBuffer::InitTimers(AlarmClock& clock)
{
    StopTimers();
    m_clock = &clock;
    m_bundleTimer = std::make_unique<TimeoutEvent>(&clock);
    m_idleTimer = std::make_unique<TimeoutEvent>(&clock);
    m_noAckTimer = std::make_unique<TimeoutEvent>(&clock);
    m_haltTimer = std::make_unique<TimeoutEvent>(&clock);
    m_bundleTimer->SetHandler(this, &NetworkBuffer::EventBundle);
    m_idleTimer->SetHandler(this, &NetworkBuffer::EventIdle);
    m_noAckTimer->SetHandler(this, &NetworkBuffer::EventNoAck);
    m_haltTimer->SetHandler(this, &NetworkBuffer::EventHalt);
}

// Waits for running callbacks, and those take m_lock, so it must not be called with the lock held.
// Code under the lock uses DisarmTimers instead.
void NetworkBuffer::StopTimers()
{
    if (m_bundleTimer)
        m_bundleTimer->Stop();
    if (m_idleTimer)
        m_idleTimer->Stop();
    if (m_noAckTimer)
        m_noAckTimer->Stop();
    if (m_haltTimer)
        m_haltTimer->Stop();
}

void NetworkBuffer::DisarmTimers()
{
    // Start(0) disarms at once; Stop would wait for a callback that may be
    // blocked on this channel's lock.
    if (m_bundleTimer)
        m_bundleTimer->Start(0);
    if (m_idleTimer)
        m_idleTimer->Start(0);
    if (m_noAckTimer)
        m_noAckTimer->Start(0);
    if (m_haltTimer)
        m_haltTimer->Start(0);
}

uint64_t NetworkBuffer::Now() const
{
    return m_clock ? static_cast<uint64_t>(m_clock->Now()) : 0;
}

// True means the record lies in a frame, not that it was sent or acknowledged. The call may block
// while the window is full.
bool NetworkBuffer::SendBundled(const LinkRecord& record)
{
    Lock lock(m_lock);
    return SendBundledLocked(lock, record);
}

// The record goes behind those already in the open frame and the whole frame is sent, so the order
// of records is kept. If this record was the last one the frame could hold, the frame has gone
// already and the flush finds nothing to send.
bool NetworkBuffer::SendImmediate(const LinkRecord& record)
{
    Lock lock(m_lock);
    LinkCounters::Increment(CNT_RECORDS_IMMEDIATE);
    if (!SendBundledLocked(lock, record))
        return false;
    FlushBufferLocked();
    return true;
}

// Adds one record to the open frame, opening one if needed. GetFreeBuffer may let the lock go
// while it waits, so nothing read from the channel before that call still holds after it; the loop
// checks m_open again for this reason.
bool NetworkBuffer::SendBundledLocked(Lock& lock, const LinkRecord& record)
{
    const int size = static_cast<int>(record.Size());
    if (size > static_cast<int>(kMaxPayload)) {
        LinkLog(LINK_ERROR, "SendBundled record type %d too long (%d bytes)", record.type, size);
        return false;
    }
    // Negative states are those in which the channel takes no records. WaitForBuffers ends on the
    // same test, so a caller already waiting is turned away as well.
    if (m_state < 0) {
        LinkLog(LINK_WARN, "SendBundled refused in %s", ModuleStateName(m_state.load()));
        return false;
    }
    for (;;) {
        // A record that does not fit behind the open frame's records starts a new frame.
        if (m_open && m_openBytes + size > static_cast<int>(kMaxPayload))
            FlushBufferLocked();
        if (m_open)
            break;
        SendBuffer* b = GetFreeBuffer(lock);
        if (!b)
            return false;
        if (m_open) {
            // Another caller opened a frame while this one waited for a buffer.
            ReturnBuffer(b);
            continue;
        }
        m_open = b;
        m_openBytes = 0;
        m_openRecords = 0;
    }
    // Records lie back to back behind the header. After a record of 24 bytes the next one starts
    // at kHeaderSize + 24, and m_openBytes becomes the payload length when the frame is sent.
    record.CopyTo(m_open->frame + kHeaderSize + m_openBytes);
    m_openBytes += size;
    LinkLog(LINK_DETAIL, "SendBundled size=%d", size);
    LinkCounters::Increment(CNT_RECORDS);
    // These marks stay with the buffer until it is taken again: positionRecords feeds the fill
    // level in GetStatus, halt selects the frames EventHalt repeats, and setsPosition suspends the
    // axis step check.
    if (record.IsPositionRecord())
        ++m_open->positionRecords;
    if (record.IsHalt())
        m_open->halt = true;
    if (record.type == CMD_SET_AXIS_POSITION)
        m_open->setsPosition = true;
    ++m_openRecords;
    if (!NetworkAssert(m_open->GuardIntact(), "SendBundled() guard overwritten!"))
        return false;
    // The timer is started again with each record, so a frame goes out kBundleMicros after its
    // latest record, or at once when it holds kMaxRecords.
    if (m_openRecords < static_cast<int>(kMaxRecords)) {
        if (m_bundleTimer)
            m_bundleTimer->Start(kBundleMicros);
    } else {
        FlushBufferLocked();
    }
    return true;
}

void NetworkBuffer::FlushBuffer()
{
    std::lock_guard<std::mutex> lock(m_lock);
    FlushBufferLocked();
}

// m_open is cleared before SendNewBuffer runs. If an assert fails in there, the reset frees
// whatever m_open points to and SendNewBuffer frees b as well, which would put one buffer into the
// free list twice.
void NetworkBuffer::FlushBufferLocked()
{
    if (m_open) {
        if (m_bundleTimer)
            m_bundleTimer->Start(0);
        SendBuffer* b = m_open;
        m_open = nullptr;
        SendNewBuffer(b, static_cast<uint16_t>(m_openBytes));
    }
    m_open = nullptr;
    m_openBytes = 0;
    m_openRecords = 0;
}

// Timer callback for a frame that no further record came to fill. The frame may have been flushed
// while the callback waited for the lock; then nothing is sent, or a frame opened since goes out
// early.
void NetworkBuffer::EventBundle()
{
    LinkCounters::Increment(CNT_TO_BUNDLE);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_open) {
        SendBuffer* b = m_open;
        m_open = nullptr;
        SendNewBuffer(b, static_cast<uint16_t>(m_openBytes));
    }
    m_openBytes = 0;
    m_openRecords = 0;
}

// Waits until at most n frames are unacknowledged. False means the state went negative or the
// module was silent for too long; the caller then has no buffer to use.
bool NetworkBuffer::WaitForBuffers(Lock& lock, int n)
{
    while (m_used > n && m_state >= 0) {
        ++m_waiting;
        const bool waited = WaitForSignal(lock, -1);
        --m_waiting;
        if (!waited)
            return false;
    }
    return m_state >= 0;
}

// One step of a wait: true tells the caller to test its condition again, false to give up. A
// negative endMicros means no end of its own; any other value needs m_clock to be set. With
// LimitWaits in force the step also wakes when the module's silence reaches its limit, and the
// next call then judges whether it is starved.
bool NetworkBuffer::WaitForSignal(Lock& lock, int64_t endMicros)
{
    int64_t until = endMicros;
    if (m_waitMarginMicros > 0 && m_clock != nullptr && m_used > 0) {
        int64_t stall = 0;
        int64_t lasts = 0;
        bool took = false;
        if (StarvedAfterTakingWaiting(lock, &stall, &lasts, &took)) {
            LinkLog(LINK_ERROR,
                    "No acknowledgement for %d ms, longer than the module's queue lasts (%d ms): the wait ends",
                    static_cast<int>(stall / 1000), static_cast<int>(lasts / 1000));
            return false;
        }
        if (took)
            return true; // the lock was let go: the caller looks again at what changed
        // Until the frames went out the module owes nothing: the send wakes
        // this wait, and the limit counts from then.
        const int64_t since = SilentSinceLocked();
        if (since >= 0) {
            // With the oldest frame sent at 1,000,000, a module queue lasting 400,000 and a margin
            // of 100,000, the wait looks again at 1,500,000, or earlier if endMicros comes first.
            const int64_t starved = since + QueueLastsMicros(m_bufGauge) + m_waitMarginMicros;
            until = until < 0 ? starved : std::min(until, starved);
        }
    }
    if (until < 0) {
        m_signal.wait(lock);
        return true;
    }
    if (endMicros >= 0 && static_cast<int64_t>(Now()) >= endMicros)
        return false;
    m_clock->GetClock().WaitUntil(lock, m_signal, until);
    return true;
}

// Gives the time from which the module owes an answer, or -1 when it owes none: nothing is in
// flight, or the oldest frame still sits in the send queue. The later of the last progress and the
// sending of the oldest frame counts, so progress at 5000 and a sending at 7000 give 7000.
int64_t NetworkBuffer::SilentSinceLocked() const
{
    if (m_used == 0)
        return -1;
    const SendBuffer* oldest = m_window[m_oldestSn & 7];
    if (oldest == nullptr || !oldest->wentOut)
        return -1;
    return static_cast<int64_t>(std::max(m_lastProgress, oldest->wentOutAt));
}

// Zero stands both for no stall and for nothing owed, which is why StarvedAfterTakingWaiting
// treats zero as not starved whatever the limit is.
int64_t NetworkBuffer::StallLocked() const
{
    const int64_t since = SilentSinceLocked();
    if (since < 0 || m_clock == nullptr)
        return 0;
    return std::max<int64_t>(0, static_cast<int64_t>(Now()) - since);
}

// Tells whether the module has been silent for longer than its queue lasts plus the margin. The
// first pass that finds this reads the waiting frames, the second judges again with what they
// brought. *took reports that the lock was released, so the caller must test its own condition
// again even when the result is false.
bool NetworkBuffer::StarvedAfterTakingWaiting(Lock& lock, int64_t* stall, int64_t* lasts, bool* took)
{
    if (took)
        *took = false;
    for (int pass = 0;; ++pass) {
        *stall = StallLocked();
        *lasts = QueueLastsMicros(m_bufGauge);
        if (*stall == 0 || *stall < *lasts + m_waitMarginMicros)
            return false;
        if (pass > 0 || m_adapter == nullptr)
            return true;
        // Answers may wait unread in the socket while the host was slow to
        // run the receive thread: they count before the module is called silent.
        InterfaceInfo* adapter = m_adapter;
        // ReceivePacket takes m_lock, and the mutex is not recursive: frames routed to this
        // channel with the lock still held would block for ever. The adapter pointer is copied
        // before the release.
        lock.unlock();
        adapter->TakeWaitingFrames();
        lock.lock();
        if (took)
            *took = true;
    }
}

// Zero or a negative margin switches the limit off, and waits for a buffer then last until one is
// free or the state goes negative.
void NetworkBuffer::LimitWaits(int marginMicros)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_waitMarginMicros = marginMicros > 0 ? marginMicros : 0;
    m_signal.notify_all(); // a wait going on takes the limit too
}

// The gauge is taken as ticks of work still queued in the module. A gauge of 300 lasts 300 *
// kTickMicros; one with bit 0x8000 set counts as empty and gives 0.
int64_t NetworkBuffer::QueueLastsMicros(int moduleQueue)
{
    if ((moduleQueue & 0x8000) != 0)
        return 0;
    return static_cast<int64_t>(moduleQueue & 0x7FFF) * kTickMicros;
}

// Puts the buffer back without waking anyone. ResetChannelLocked frees many at once and signals at
// its end; where one buffer becomes free, ReturnBuffer signals.
void NetworkBuffer::FreeBuffer(SendBuffer* b)
{
    b->inUse = false;
    b->nextFree = m_freeList;
    m_freeList = b;
}

void NetworkBuffer::ReturnBuffer(SendBuffer* b)
{
    FreeBuffer(b);
    LinkCounters::Increment(CNT_BUF_RETURNED);
    m_signal.notify_all();
}

// Waits until the window has room for one more frame, then takes the head of the free list and
// clears the marks of its last use. The buffer belongs to the caller until it becomes m_open, goes
// to SendNewBuffer or is returned.
SendBuffer* NetworkBuffer::GetFreeBuffer(Lock& lock)
{
    if (!WaitForBuffers(lock, kWindow - 1))
        return nullptr;
    SendBuffer* b = m_freeList;
    if (!NetworkAssert(b != nullptr, "No free Send buffer left!"))
        return nullptr;
    if (!NetworkAssert(!b->inUse, "GetFreeBuffer() already used!"))
        return nullptr;
    m_freeList = b->nextFree;
    b->nextFree = nullptr;
    b->positionRecords = 0;
    b->sendCount = 0;
    b->wentOut = false;
    b->wentOutAt = 0;
    b->halt = false;
    b->setsPosition = false;
    b->inUse = true;
    LinkCounters::Increment(CNT_BUF_TAKEN);
    return b;
}

// Numbers the frame, enters it in the window and queues it. Needs m_lock, and takes over the
// buffer in any case: if an assert fails it goes back to the pool.
void NetworkBuffer::SendNewBuffer(SendBuffer* b, uint16_t length)
{
    if ((m_state == STAT_CONNECTED || m_state == STAT_UPDATE) && m_idleTimer)
        m_idleTimer->Start(kIdleMicros);
    // A new frame sets the time-out back to its shortest value but leaves m_nack as it is. That
    // count is cleared by progress in HandleAck or by a reset.
    m_noAckTimeout = kNoAckStart;
    if (m_noAckTimer)
        m_noAckTimer->Start(m_noAckTimeout);
    const uint16_t sn = static_cast<uint16_t>(m_sequence + 1);
    LinkLog(LINK_DETAIL, "SendNewBuffer %4X", sn);
    // Bit 0 of m_ackMask stands for frame m_newestSn - 7, which the shift below pushes out. From
    // 0xFF, eight sendings without an answer leave 0x00; a ninth would lose track of an
    // unacknowledged frame, so it fails here.
    if (!NetworkAssert(m_window[sn & 7] == nullptr, "SendNewBuffer: buffer already used!") ||
        !NetworkAssert((m_ackMask & 1) != 0, "SendNewBuffer: rack_ored overflow!")) {
        // The buffer goes back to the pool; the reset of the broken state
        // took the others.
        FreeBuffer(b);
        return;
    }
    if (m_used == 0)
        m_lastProgress = Now(); // the wait for an acknowledgement starts here
    m_sequence = sn;
    // The count stops at 0x10000, above any difference of two 16-bit numbers. From then on
    // HandleAck takes every number as sent, which is right once the numbers have gone all the way
    // round.
    if (m_framesSent < 0x10000u)
        ++m_framesSent;
    m_window[sn & 7] = b;
    // The module acknowledges with the low 8 bits of the number, so the times are kept under the
    // same 8 bits. HandleRecvData uses them to date the axis counts.
    m_sentAt[sn & 0xFF] = Now();
    m_newestSn = sn;
    m_ackMask = static_cast<uint8_t>(m_ackMask >> 1);
    // SendPacket reads length and number back from the frame, so both must stand there before the
    // send thread can get at the buffer.
    Put16(b->frame + 14, length);
    Put16(b->frame + 16, sn);
    ++m_used;
    m_usedCmd += b->positionRecords;
    LinkLog(LINK_DETAIL, "UsedCmd + %d = %d", b->positionRecords, m_usedCmd);
    LinkCounters::Increment(CNT_FRAMES_QUEUED);
    m_lastQueued = Now();
    if (m_sendQueue)
        m_sendQueue->AddNewJob(b);
    if (b->halt) {
        m_haltRepeats = kHaltRepeats;
        if (m_haltTimer)
            m_haltTimer->Start(kHaltRepeatMicros);
    }
}

// Sends the frame numbered sn if it is still in the window. The frame is copied under the lock and
// sent without it, because the buffer may be acknowledged and filled anew as soon as the lock is
// free.
bool NetworkBuffer::SendPacket(uint16_t sn)
{
    uint8_t copy[kHeaderSize + kMaxPayload];
    size_t length;
    int repeat;
    InterfaceInfo* adapter;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        SendBuffer* b = m_window[sn & 7];
        if (!b)
            return false;
        // Numbers eight apart share a slot: 5 and 13 both use slot 5. A late job for 5 must not
        // send 13 in its place.
        if (!b->inUse || b->Sn() != sn) {
            LinkLog(LINK_DEBUG, "SendPacket buffer obsolete %d", sn);
            return false;
        }
        if (b->sendCount >= kMaxSendings) {
            // The module keeps reporting this frame missing: give the link up.
            LinkLog(LINK_ERROR, "SendPacket sn=%04X sent %d times, connection lost", sn, b->sendCount);
            GiveUpBecause("the module reported frame %04X missing %d times", sn, b->sendCount);
            LinkCounters::Increment(CNT_CONN_LOST);
            SetModStatLocked(STAT_BROKEN);
            return false;
        }
        Header h;
        std::memcpy(h.dst, m_moduleMac, 6);
        std::memcpy(h.src, m_ownMac, 6);
        h.llpLen = b->Length();
        h.sn = sn;
        // The acknowledgement fields are filled in at each sending, so a repeat carries the latest
        // module number taken and not that of its first sending.
        h.an = m_anOut;
        h.ab = m_abOut;
        WriteHeader(b->frame, h);
        // kEndcomLength is a mark in the length field, not a count of bytes. Such a frame consists
        // of the header alone.
        length = kHeaderSize + (h.llpLen == kEndcomLength ? 0 : h.llpLen);
        std::memcpy(copy, b->frame, length);
        // Takes the count before raising it, so 0 means the first sending, both in the trace and
        // in the choice of counter below.
        repeat = b->sendCount++;
        adapter = m_adapter;
        if (!b->wentOut) {
            // From here on the module owes an answer; a wait limited by the
            // module's silence starts counting.
            b->wentOut = true;
            b->wentOutAt = Now();
            m_signal.notify_all();
        }
    }
    if (adapter)
        adapter->SendAdapterFrame(copy, length);
    TracePacket("Send: ", copy, repeat);
    LinkCounters::Increment(repeat == 0 ? CNT_SENT_FIRST : CNT_SENT_AGAIN);
    return true;
}

// Queues a frame of the window again under its old number; needs m_lock. sendCount rises when
// SendPacket runs, not here, so a queued repeat does not yet count towards kMaxSendings.
bool NetworkBuffer::RepeatSend(uint16_t sn)
{
    SendBuffer* b = m_window[sn & 7];
    if (!b)
        return false;
    char dest[18];
    FormatMacAddress(m_moduleMac, dest);
    LinkLog(LINK_DEBUG, "RepeatSend sn=%04X dest=%s", sn, dest);
    ++m_stats.repeats;
    m_lastQueued = Now();
    if (m_sendQueue)
        m_sendQueue->AddNewJob(b);
    return true;
}

// Takes an acknowledged frame out of the window. HandleAck calls it for m_oldestSn alone, so slots
// are freed strictly in order. The position records leave m_usedCmd here, since the module's own
// gauge covers them from now on.
void NetworkBuffer::DropUsedBuffer(uint16_t sn)
{
    SendBuffer* b = m_window[sn & 7];
    if (!NetworkAssert(b != nullptr, "DropUsedBuffer() null pointer!"))
        return;
    if (!NetworkAssert(b->inUse, "DropUsedBuffer() unused buffer!"))
        return;
    m_window[sn & 7] = nullptr;
    // An acknowledged frame may still wait for a repeat; it must leave the
    // queue before the buffer is reused.
    if (m_sendQueue)
        m_sendQueue->RemoveJob(b);
    --m_used;
    m_usedCmd -= b->positionRecords;
    LinkLog(LINK_DETAIL, "UsedCmd - %d = %d", b->positionRecords, m_usedCmd);
    ReturnBuffer(b);
}

// Entry for one received frame. The order matters: RefusedMessage looks at the window before
// HandleAck changes it, and data is taken after the acknowledgement was accepted. Frames that are
// too short, of another type or meant for an inactive channel are dropped without being counted.
void NetworkBuffer::ReceivePacket(const uint8_t* frame, size_t n)
{
    if (!frame || n < kHeaderSize || !HasLinkType(frame))
        return;
    // The length is read as signed, so 0xFFFF is -1 and dropped too. IsActive is tested here to
    // avoid the lock and once more under it, because the state may change in between.
    if (static_cast<int16_t>(Get16(frame + 14)) < 2 || !IsActive())
        return;
    LinkCounters::Increment(CNT_RECV_OFFERED);
    LinkCounters::Set(CNT_RECV_STEP, 31);
    std::lock_guard<std::mutex> lock(m_lock);
    LinkCounters::Set(CNT_RECV_STEP, 32);
    if (!IsActive())
        return;
    // A module frame older than the last one taken carries acknowledgements
    // of an earlier window: its 8-bit fields could name frames never sent.
    const uint16_t sn = Get16(frame + 16);
    // The signed 16-bit difference copes with the wrap: 0x0001 after 0xFFFF is 2 ahead, not stale.
    // An equal number passes, so a repeated module frame can still acknowledge something;
    // HandleRecvData then skips its data.
    if (m_moduleSnKnown && static_cast<int16_t>(static_cast<uint16_t>(sn - m_lastModuleSn)) < 0) {
        LinkLog(LINK_DEBUG, "Ignoring stale module frame sn=%04X last=%04X", sn, m_lastModuleSn);
        ++m_stats.staleSn;
        return;
    }
    if (const char* why = RefusedMessage(frame, n)) {
        // Nothing of it is taken, its acknowledgement neither: a flipped
        // bit may sit anywhere in it.
        ++m_stats.refused;
        if (why == kCountsTooFast) {
            // The module may have run a position changed on its way.
            ++m_stats.jumps;
            m_implausible = why;
        }
        LinkLog(LINK_WARN, "Refused module frame sn=%04X: %s", sn, why);
        // A frame that HandleAck accepts sets this count back to 0, so scattered refusals do not
        // break the link.
        if (++m_refusedInRow >= kMaxRefusedInRow) {
            LinkLog(LINK_ERROR, "Module frames refused %d times in a row, connection lost", m_refusedInRow);
            GiveUpBecause("%d module frames in a row were refused (%s)", m_refusedInRow, why);
            LinkCounters::Increment(CNT_CONN_LOST);
            SetModStatLocked(STAT_BROKEN);
        }
        return;
    }
    if (HandleAck(frame)) {
        m_refusedInRow = 0;
        LinkCounters::Set(CNT_RECV_STEP, 33);
        LinkCounters::Increment(CNT_RECV_ACCEPTED);
        HandleSendAck(frame);
        LinkCounters::Set(CNT_RECV_STEP, 34);
        HandleRecvData(frame, n);
        m_lastReceive = Now();
    }
    LinkCounters::Set(CNT_RECV_STEP, 35);
}

// Byte 18 names the frame that the top bit of byte 19 stands for, and each lower bit stands for
// the frame before. Shifting by offset lines these bits up with m_ackMask, whose bit 7 is the
// newest frame. False means the rest of the module frame must not be used.
bool NetworkBuffer::HandleAck(const uint8_t* frame)
{
    TracePacket("Recv: ", frame, 0);
    const uint8_t an = frame[18];
    const uint8_t ab = frame[19];
    const int offset = static_cast<int8_t>(static_cast<uint8_t>(m_newestSn - an));
    if (offset < 0 && m_framesSent > 0) {
        // Ahead of the newest frame: no frame of this session had it.
        LinkLog(LINK_WARN, "Module acknowledges frame %02X, never sent (newest %04X)", an, m_newestSn);
        ++m_stats.ignoredOffset;
        ++m_stats.unsentAcks;
        m_implausible = kUnsentAck;
        return false;
    }
    if (offset < 0 || offset > 7) {
        LinkLog(LINK_DEBUG, "Ignoring packet with offset=%d", offset);
        ++m_stats.ignoredOffset;
        return false;
    }
    // A frame the host took as acknowledged and that the module reports
    // missing was never received: it is not in the window any more and can
    // never be repeated, so the module would wait for it for ever.
    for (int k = 0; k < 8; ++k) {
        const uint16_t sn = static_cast<uint16_t>(m_newestSn - offset - k);
        const bool sent = static_cast<uint16_t>(m_newestSn - sn) < m_framesSent;
        const bool dropped = static_cast<int16_t>(static_cast<uint16_t>(sn - m_oldestSn)) < 0;
        if (sent && dropped && (ab & (0x80u >> k)) == 0) {
            LinkLog(LINK_ERROR, "Module misses frame %04X acknowledged before, connection lost", sn);
            GiveUpBecause("the module misses frame %04X, which an earlier answer acknowledged: it can never be "
                          "sent again",
                          sn);
            LinkCounters::Increment(CNT_CONN_LOST);
            ++m_stats.lostAcknowledged;
            SetModStatLocked(STAT_BROKEN);
            return false;
        }
    }
    m_ackMask = static_cast<uint8_t>(m_ackMask | (ab >> offset));
    const uint16_t oldestBefore = m_oldestSn;
    // i is the bit of the oldest frame. With newest 10, oldest 8 and mask 0x1F, an answer for 9
    // with 0xFF adds 0x7F: i starts at 5, frames 8 and 9 are dropped, and bit 7 stops the loop at
    // 10. With an empty window i is 8 and the loop does not run.
    uint16_t i = static_cast<uint16_t>(m_oldestSn - m_newestSn + 7);
    while (i <= 7 && (m_ackMask & (1u << i))) {
        DropUsedBuffer(m_oldestSn);
        if (m_state < 0)
            return false; // bookkeeping failed and the channel was reset
        ++m_oldestSn;
        ++i;
    }
    // A cleared bit means the module saw a gap. It starts with the oldest frame still held, so
    // that one is repeated.
    if (ab != 0xFF && static_cast<int16_t>(m_oldestSn - m_newestSn) <= 0)
        RepeatSend(m_oldestSn);
    if (m_oldestSn != oldestBefore)
        m_lastProgress = Now();
    if (m_ackMask == 0xFF) {
        m_nack = 0;
        if (m_noAckTimer)
            m_noAckTimer->Start(0);
    } else if (m_oldestSn != oldestBefore) {
        // Only progress counts: answers that acknowledge nothing new leave the
        // time-outs running, so a module that starves is given up.
        m_nack = 0;
        m_noAckTimeout = kNoAckStart;
        if (m_noAckTimer)
            m_noAckTimer->Start(m_noAckTimeout);
    }
    return true;
}

// Records the module frame number that outgoing frames acknowledge. The 8-bit signed difference
// makes it move forward only: from 0xFE to 0x01 is 3 and is taken, while equal or older numbers
// leave it alone.
void NetworkBuffer::HandleSendAck(const uint8_t* frame)
{
    const uint8_t low = frame[16];
    const int d = static_cast<int8_t>(static_cast<uint8_t>(low - m_anOut));
    if (d <= 0)
        return;
    if (d >= 9) {
        // More module frames were lost than the module ever has in flight;
        // take the new number and go on.
        LinkLog(LINK_WARN, "HandleSendAck: sn jumped by %d", d);
        ++m_stats.hostSnJumps;
    }
    m_anOut = low;
}

// Takes over the content of a module frame, each number once. Replies, Modbus data, short update
// reports and status messages fill different fields, so a reply to a parameter query leaves axis
// counts and reference as they were.
void NetworkBuffer::HandleRecvData(const uint8_t* frame, size_t n)
{
    Message m;
    if (!ParseMessage(frame, n, m)) {
        LinkLog(LINK_WARN, "HandleRecvData Size Error ! llpLen=%d hlpLen=%d", static_cast<int16_t>(Get16(frame + 14)),
                n > 20 ? frame[20] : 0);
        ++m_stats.sizeErrors;
        return;
    }
    const bool update = m.type == kUpdateType && m_state == STAT_UPDATE;
    if (m.llpLen < 10 || m.hlpLen < 8) {
        if (!update) {
            LinkLog(LINK_WARN, "HandleRecvData Size Error ! llpLen=%d hlpLen=%d", m.llpLen, m.hlpLen);
            ++m_stats.sizeErrors;
            return;
        }
    }
    const uint16_t sn = Get16(frame + 16);
    const int diff = static_cast<int16_t>(static_cast<uint16_t>(sn - m_lastModuleSn));
    if (diff <= 0 && m_moduleSnKnown) {
        LinkLog(LINK_DEBUG, "HandleRecvData SNUM Error !!!");
        ++m_stats.staleSn;
        return;
    }
    // A jump is counted, but the data is still used: a status replaces the one before it, so the
    // newest is worth taking even when others were lost.
    if (diff > 8) {
        LinkLog(LINK_WARN, "HandleRecvData sn jumped from %04X to %04X", m_lastModuleSn, sn);
        ++m_stats.snJumps;
    }
    m_lastModuleSn = sn;
    m_moduleSnKnown = true;
    if (m.type == kIdentType)
        return; // identification, never a status
    ++m_stats.messages;
    LinkCounters::Increment(CNT_MESSAGES);
    if (update && (m.llpLen < 10 || m.hlpLen < 8)) {
        // Short progress report of a running update: gauge and reference
        // when present.
        if (m.hlpLen >= 4) {
            // Four bytes are just enough for the two 16-bit values read here; a shorter report
            // leaves the old ones in place.
            m_bufGauge = Get16(frame + 22);
            m_refNum = Get16(frame + 24);
        }
        LinkLog(LINK_DEBUG, "UPDATE bufGauge=%d refNum=%d", m_bufGauge, m_refNum);
        return;
    }
    if (m.type == kModbusType) {
        // A message not yet read is overwritten by the next one. A length outside the range leaves
        // the stored message as it is.
        if (m.hlpLen >= 1 && m.hlpLen <= 253) {
            m_modbusLength = m.hlpLen;
            std::memcpy(m_modbus, m.body, m.hlpLen);
        }
        return;
    }
    m_bufGauge = m.bufGauge;
    LinkLog(LINK_DETAIL, "bufGauge=%d usedCmd=%d bundleCnt=%d", m_bufGauge, m_usedCmd, m_openRecords);
    m_statusFlags = m.flags;
    if (m.flags & 0x10)
        LinkLog(LINK_DEBUG, "HandleRecvData() Modbus set");
    m_inputs = m.inputs;
    // The first 8 bytes are fixed fields and each value takes 4, so a length of 24 gives 4 values
    // and one of 8 to 11 gives none.
    const int count = (m.hlpLen - 8) / 4;
    if (count > 0) {
        if (m.type == kParReplyType) {
            const int k = count > 8 ? 8 : count;
            for (int i = 0; i < k; ++i)
                m_parValues[i] = m.values[i];
            ++m_parReplies;
            LinkLog(LINK_DEBUG, "HandleRecvData GetPar=%d", m_parValues[0]);
        } else {
            m_refNum = m.refNum;
            for (int i = 0; i < m.count; ++i)
                m_axisCounts[i] = m.values[i];
            // The module made them after it had the frame it acknowledges.
            m_countsKnown = true;
            // The time noted is when the acknowledged frame was queued, which is before it was
            // sent. The span used by the step check is thus rather too long than too short.
            m_countsNoEarlier = m_sentAt[frame[18]];
            LinkLog(LINK_DETAIL, "HandleRecvData X=%d Y=%d Z=%d A=%d", m_axisCounts[0], m_axisCounts[1],
                    m_axisCounts[2], m_axisCounts[3]);
        }
    } else {
        m_refNum = m.refNum;
    }
}

// Returns the reason for refusing a frame, or null. Null does not mean the frame is good: wrong
// sizes and impossible acknowledgements are left to HandleRecvData and HandleAck, so that they do
// not count as refusals.
const char* NetworkBuffer::RefusedMessage(const uint8_t* frame, size_t n)
{
    Message m;
    if (!ParseMessage(frame, n, m) || m.hlpLen == 0)
        return nullptr; // the size checks deal with it
    if (!IsKnownMessageType(m.type))
        return "unknown message type";
    if (m.type == kIdentType || m.type == kModbusType || m.llpLen < 10 || m.hlpLen < 8)
        return nullptr; // no status
    if ((m.flags & kFlagMoving) && (m.flags & kFlagsStopped))
        return "moving and stopped at once";
    // Without earlier counts there is nothing to compare with. While a frame loading an axis
    // counter is in the window a jump is expected; this runs before HandleAck, so the very answer
    // that acknowledges that frame is exempt too and its counts become the new base.
    if (m.type == kParReplyType || m.type == kUpdateType || m.count <= 0 || !m_countsKnown || AxisPositionBeingSet())
        return nullptr;
    const int offset = static_cast<int8_t>(static_cast<uint8_t>(m_newestSn - frame[18]));
    if (offset < 0 || offset > 7)
        return nullptr; // its acknowledgement drops it
    // The module made these counts before now and the last ones after
    // m_countsNoEarlier: the axes moved for no longer than in between.
    const uint64_t now = Now();
    // For an elapsed time of 2.5 ticks, ticks is 2 + 1 + kStepSlackTicks. An axis limited to 100
    // counts a tick may then have moved 300 counts plus 100 for each tick of slack.
    const uint64_t elapsed = now > m_countsNoEarlier ? now - m_countsNoEarlier : 0;
    // The tick begun counts whole.
    const int64_t ticks = static_cast<int64_t>(elapsed / kTickMicros) + 1 + kStepSlackTicks;
    for (int i = 0; i < m.count && i < 6; ++i) {
        if (m_stepLimits[i] <= 0)
            continue;
        // The subtraction is done in 64 bits, since two 32-bit counts of opposite sign can differ
        // by more than 32 bits hold.
        const int64_t step = static_cast<int64_t>(m.values[i]) - m_axisCounts[i];
        if ((step < 0 ? -step : step) > m_stepLimits[i] * ticks)
            return kCountsTooFast;
    }
    return nullptr;
}

// A frame that loads an axis counter is open or not yet acknowledged: the
// counts may jump to the new value.
bool NetworkBuffer::AxisPositionBeingSet() const
{
    if (m_open && m_open->setsPosition)
        return true;
    for (const SendBuffer* b : m_window)
        if (b && b->setsPosition)
            return true;
    return false;
}

// Axes from n on and those with a limit of 0 or less are not checked. A null pointer switches the
// check off for all six.
void NetworkBuffer::SetAxisStepLimits(const int32_t* counts, int n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (int i = 0; i < 6; ++i)
        m_stepLimits[i] = counts && i < n && counts[i] > 0 ? counts[i] : 0;
}

// No progress came in time. The newest frame is repeated, since an answer to it also reports the
// frames before it, and HandleAck then repeats the oldest missing one. The time-out doubles up to
// kNoAckMax, and after kMaxNack time-outs without progress the link is given up.
void NetworkBuffer::EventNoAck()
{
    LinkCounters::Increment(CNT_TO_NOACK);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != STAT_CONNECTED && m_state != STAT_UPDATE)
        return;
    m_nack = m_nack + 1;
    if (m_nack >= kMaxNack) {
        LinkLog(LINK_ERROR, "EventNoAck... connection lost");
        LinkCounters::Increment(CNT_CONN_LOST);
        SetModStatLocked(STAT_BROKEN);
        return;
    }
    m_noAckTimeout = m_noAckTimeout * 2 > kNoAckMax ? kNoAckMax : m_noAckTimeout * 2;
    LinkLog(LINK_DEBUG, "EventNoAck... repeat+retrigger nack=%d adr=%X", m_nack.load(), MacToKey(m_moduleMac));
    if (RepeatSend(m_newestSn) && m_noAckTimer)
        m_noAckTimer->Start(m_noAckTimeout);
}

// Repeats halting frames soon, without waiting for the no-acknowledgement time-out. With 20 to 24
// in flight and a halt in 22, frames 20, 21 and 22 go again and 23 and 24 do not. It ends when no
// halting frame is left in the window or after kHaltRepeats rounds.
void NetworkBuffer::EventHalt()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state != STAT_CONNECTED || m_haltRepeats <= 0)
        return;
    // The module runs its frames in order: everything up to the newest
    // halting frame goes again, the oldest first.
    int last = -1;
    for (int i = 0; static_cast<uint16_t>(m_oldestSn + i) != static_cast<uint16_t>(m_newestSn + 1) && i < kWindow;
         ++i) {
        const SendBuffer* b = m_window[(m_oldestSn + i) & 7];
        if (b != nullptr && b->halt)
            last = i;
    }
    if (last < 0)
        return; // answered
    --m_haltRepeats;
    for (int i = 0; i <= last; ++i)
        RepeatSend(static_cast<uint16_t>(m_oldestSn + i));
    if (m_haltTimer)
        m_haltTimer->Start(kHaltRepeatMicros);
}

// A quiet link gets a NOP, which the module has to acknowledge, so a dead link shows up without
// other traffic. With a frame open or in flight none is needed. Sending the NOP starts this timer
// again.
void NetworkBuffer::EventIdle()
{
    LinkCounters::Increment(CNT_TO_IDLE);
    Lock lock(m_lock);
    if (m_used == 0 && !m_open && (m_state == STAT_CONNECTED || m_state == STAT_UPDATE)) {
        LinkLog(LINK_DEBUG, "EventIdle... send NOP");
        if (SendBundledLocked(lock, LinkRecord::Nop()))
            FlushBufferLocked();
    } else {
        LinkLog(LINK_DEBUG, "EventIdle... no action");
    }
}

// Records still in the open frame go out first, so they reach the module before the end of the
// session. The final wait runs without the lock, because SendPacket needs it. True does not mean
// that the module answered.
bool NetworkBuffer::SendEndcom()
{
    LinkLog(LINK_INFO, "Send ENDCOM");
    if (ConnectionIsBad())
        return false;
    SendBuffer* b;
    {
        Lock lock(m_lock);
        if (m_state < 0)
            return false;
        FlushBufferLocked();
        b = GetFreeBuffer(lock);
        if (!b)
            return false;
        SendNewBuffer(b, kEndcomLength);
    }
    if (m_sendQueue)
        m_sendQueue->WaitUntilSent(b, 2000);
    return true;
}

// Sends the open frame and waits until nothing is unacknowledged. Without LimitWaits a plain timed
// wait does; with it the channel's clock is used and a silent module ends the wait before the
// time-out.
bool NetworkBuffer::WaitAllAcked(int timeoutMs)
{
    LinkCounters::Increment(CNT_WAIT_ALL_ACKED);
    Lock lock(m_lock);
    FlushBufferLocked();
    if (m_waitMarginMicros == 0 || m_clock == nullptr) {
        // A link that broke meanwhile dropped its frames unacknowledged.
        return m_signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
            return m_used == 0 || m_state < 0;
        }) && m_state >= 0;
    }
    // Widened before multiplying: beyond 2,147,483 ms the product in microseconds would no longer
    // fit an int.
    const int64_t end = static_cast<int64_t>(Now()) + static_cast<int64_t>(timeoutMs) * 1000;
    while (m_used > 0 && m_state >= 0)
        if (!WaitForSignal(lock, end))
            return false;
    return m_state >= 0;
}

void NetworkBuffer::SetModStat(int state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    SetModStatLocked(state);
}

// STAT_FREE and STAT_DOWN silence the timers but keep the window, while STAT_RESCOM and
// STAT_BROKEN empty it. The timers are disarmed and not stopped because this also runs inside
// their callbacks. The signal at the end lets each waiter see the new state.
void NetworkBuffer::SetModStatLocked(int state)
{
    LinkLog(LINK_INFO, "SetModStat %s", ModuleStateName(state));
    m_state = state;
    switch (state) {
    case STAT_FREE:
    case STAT_DOWN:
        DisarmTimers();
        break;
    case STAT_CONNECTED:
        if (m_idleTimer)
            m_idleTimer->Start(kIdleMicros);
        break;
    case STAT_RESCOM:
        m_giveUpReason.clear(); // a new session; a broken one keeps its reason for its callers
        ResetChannelLocked();
        break;
    case STAT_BROKEN:
        DisarmTimers();
        ResetChannelLocked();
        break;
    default:
        break;
    }
    m_signal.notify_all();
}

void NetworkBuffer::ResetChannel()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ResetChannelLocked();
}

// Oldest 1 and newest 0 describe an empty window, and mask 0xFF says nothing is outstanding. Axis
// counts, parameter values, the reference counter and the statistics survive; m_countsKnown alone
// is cleared, so the first counts of the new session are taken without a step check.
void NetworkBuffer::ResetChannelLocked()
{
    m_lastModuleSn = 0;
    m_moduleSnKnown = false;
    m_countsKnown = false;
    m_refusedInRow = 0;
    m_framesSent = 0;
    m_newestSn = 0;
    m_oldestSn = 1;
    m_ackMask = 0xFF;
    m_sequence = 0;
    m_anOut = 0;
    m_abOut = 0xFF;
    for (auto& slot : m_window) {
        SendBuffer* b = slot;
        if (!b)
            continue;
        // The job must leave the queue before its buffer is freed, or the send thread could meet a
        // buffer already filled with another frame.
        if (m_sendQueue)
            m_sendQueue->RemoveJob(b);
        slot = nullptr;
        FreeBuffer(b);
    }
    if (m_open) {
        FreeBuffer(m_open);
        m_open = nullptr;
    }
    m_nack = 0;
    m_usedCmd = 0;
    m_used = 0;
    m_openBytes = 0;
    m_openRecords = 0;
    m_bufGauge = 0;
    m_statusFlags = 0;
    m_inputs = 0;
    m_noAckTimeout = kNoAckStart;
    m_signal.notify_all();
}

// Looks at time-outs without progress: 5 and 6 are just logged, 7 and more count as bad. It takes
// no lock, so it can be called with or without m_lock.
bool NetworkBuffer::ConnectionIsBad() const
{
    const int nack = m_nack;
    if (nack > 4)
        LinkLog(LINK_DEBUG, "ConnectionIsBad nack=%d", nack);
    return nack > 6;
}

// Time since a module frame was last accepted or TouchReceive was called. Refused and stale frames
// do not shorten it.
int NetworkBuffer::GetIdleMicros() const
{
    if (!m_clock)
        return 0;
    return AlarmClock::DiffClamped(m_clock->Now(), static_cast<int64_t>(m_lastReceive.load()));
}

// Repeats the oldest frame if it was sent fewer than sendings times. With 2, a frame sent once
// goes again and one sent twice does not. True says frames are in flight, not that one was
// repeated.
bool NetworkBuffer::RepeatOldest(int sendings)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_used == 0 || m_state != STAT_CONNECTED)
        return false;
    const SendBuffer* b = m_window[m_oldestSn & 7];
    if (b != nullptr && b->sendCount < sendings)
        RepeatSend(m_oldestSn);
    return true;
}

// Like GetIdleMicros, but frames queued by the host, repeats included, end the quiet as well.
int NetworkBuffer::GetQuietMicros() const
{
    if (!m_clock)
        return 0;
    const uint64_t last = std::max(m_lastReceive.load(), m_lastQueued.load());
    return AlarmClock::DiffClamped(m_clock->Now(), static_cast<int64_t>(last));
}

// May release the lock to read waiting frames, so the stall and the gauge returned already include
// answers that were unread at the call.
int NetworkBuffer::StallMicros(int* moduleQueue)
{
    Lock lock(m_lock);
    int64_t stall = 0;
    int64_t lasts = 0;
    StarvedAfterTakingWaiting(lock, &stall, &lasts, nullptr);
    if (moduleQueue)
        *moduleQueue = m_bufGauge;
    return static_cast<int>(std::min<int64_t>(stall, INT_MAX));
}

// The level adds up position records wherever they are: 20 in the module's gauge, 6 in
// unacknowledged frames and 2 in the open frame give 28. Adding them under one lock keeps a record
// from being missed as it moves from the open frame to the window.
uint16_t NetworkBuffer::GetStatus(int* level, uint16_t* flags)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int open = m_open ? m_open->positionRecords : 0;
    LinkLog(LINK_DETAIL, "GetStatus() bufGauge=%d usedCmd=%d bufCmdCnt=%d", m_bufGauge, m_usedCmd, open);
    if (level)
        *level = m_bufGauge + m_usedCmd + open;
    if (flags)
        *flags = m_statusFlags;
    return m_statusFlags;
}

// n is cut to 0 to 6 and the cut value is returned. Counts and reference are read under one lock,
// so they belong together; after a reset the last known counts are still returned.
int NetworkBuffer::GetPositions(int32_t* counts, int n, uint16_t* reference)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (n > 6)
        n = 6;
    if (n < 0)
        n = 0;
    if (reference)
        *reference = m_refNum;
    for (int i = 0; i < n && counts; ++i)
        counts[i] = m_axisCounts[i];
    return n;
}

uint32_t NetworkBuffer::GetInputs()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inputs;
}

int NetworkBuffer::GetParValues(int32_t* values, int n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (n > 6)
        n = 6;
    if (n < 0 || !values)
        n = 0;
    for (int i = 0; i < n; ++i)
        values[i] = m_parValues[i];
    return n;
}

// A read uses up the message even if the buffer is too small: of 40 bytes read with size 10, the
// other 30 are gone and the next call gives 0. A null buffer or a size of 0 or less leaves the
// message in place.
int NetworkBuffer::ReadModbusData(uint8_t* buffer, int size)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!buffer || size <= 0)
        return 0;
    const int n = size < m_modbusLength ? size : m_modbusLength;
    std::memcpy(buffer, m_modbus, static_cast<size_t>(n));
    m_modbusLength = 0;
    return n;
}

// Clears the bit in the stored copy. The next full status message writes all flags anew and may
// set it again.
void NetworkBuffer::ClearStatusModbus()
{
    std::lock_guard<std::mutex> lock(m_lock);
    LinkLog(LINK_DEBUG, "ClearStatusModbus ()");
    m_statusFlags &= static_cast<uint16_t>(~0x10u);
}

uint16_t NetworkBuffer::NextReference()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return ++m_reference;
}

// Sums axis jumps and acknowledgements of unsent frames; other refusals are left out. A reset does
// not clear the sum, so a caller can compare it with an earlier value. The text belongs to the
// latest case.
uint32_t NetworkBuffer::Implausible(const char** why)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (why != nullptr)
        *why = m_implausible;
    return m_stats.jumps + m_stats.unsentAcks;
}

std::string NetworkBuffer::GiveUpReason()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_giveUpReason;
}

// Needs m_lock. Text beyond 199 characters is cut off. The reason stays through STAT_BROKEN, where
// callers fetch it, until STAT_RESCOM clears it.
void NetworkBuffer::GiveUpBecause(const char* fmt, ...)
{
    char text[200];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (m_giveUpReason.empty()) // the first fault is the cause
        m_giveUpReason = text;
}

NetworkBuffer::Stats NetworkBuffer::GetStats()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stats;
}

int NetworkBuffer::UsedFrames()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_used;
}

// Counts callers held up in WaitForBuffers; those in WaitAllAcked or WaitForState are not
// included.
bool NetworkBuffer::IsWaitingForBuffer()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waiting > 0;
}

int NetworkBuffer::BufferWaiters()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waiting;
}

uint16_t NetworkBuffer::NewestSn()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_newestSn;
}

// Waits for exactly this state and wakes on the signal of SetModStatLocked. A state left again
// before the waiter gets the lock is missed, and the call then runs on to its time-out.
bool NetworkBuffer::WaitForState(int state, int timeoutMs)
{
    Lock lock(m_lock);
    return m_signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_state == state; });
}

// Restarts the time measured by GetIdleMicros and GetQuietMicros without a frame having come in.
void NetworkBuffer::TouchReceive()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastReceive = Now();
}
