#pragma once
// The command channel of one module: collects records into frames, numbers
// them, keeps up to 8 unacknowledged frames, repeats lost ones, notices a
// silent module and takes the module's status messages apart.

#include "driver/LinkRecord.h"
#include "driver/ModuleState.h"
#include "driver/SendBuffer.h"
#include "foundation/TimeoutEvent.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class InterfaceInfo;
class JobList;
class AlarmClock;

class NetworkBuffer {
public:
    static constexpr int kBuffers = 9;
    static constexpr int kWindow = 8;
    static constexpr int kNoAckStart = 25000;
    static constexpr int kNoAckMax = 500000;
    static constexpr int kIdleMicros = 1000000;
    static constexpr int kBundleMicros = 5000;
    static constexpr int kMaxNack = 26;
    static constexpr int kMaxSendings = 30;
    // A frame that halts the axes is sent again every module tick until it is
    // acknowledged, this many times at most; then the usual time-outs go on.
    static constexpr int kHaltRepeatMicros = 5000;
    static constexpr int kHaltRepeats = 10;
    // Module frames that cannot be right are dropped whole; this many in a
    // row end the connection.
    static constexpr int kMaxRefusedInRow = 8;
    // A module tick, and the ticks a position step may take beyond the time
    // measured (interpolation between two targets).
    static constexpr int kTickMicros = 5000;
    static constexpr int kStepSlackTicks = 2;

    // Events counted per channel besides the shared counters.
    struct Stats {
        uint32_t sizeErrors = 0;       // messages whose lengths did not fit
        uint32_t ignoredOffset = 0;    // acknowledgements outside the window
        uint32_t staleSn = 0;          // module numbers not ahead
        uint32_t snJumps = 0;          // module numbers that jumped by more than 8
        uint32_t hostSnJumps = 0;      // acknowledgement jumps of 9 or more
        uint32_t repeats = 0;          // frames queued again
        uint32_t assertFailures = 0;   // broken bookkeeping, channel marked broken
        uint32_t messages = 0;         // module messages taken
        uint32_t lostAcknowledged = 0; // frames the module misses after they were acknowledged
        uint32_t refused = 0;          // module frames that cannot be right
        uint32_t jumps = 0;            // of these, counts that moved faster than the axes can
        uint32_t unsentAcks = 0;       // of the ignored ones, acknowledgements of frames never sent
    };

    NetworkBuffer();
    virtual ~NetworkBuffer();
    NetworkBuffer(const NetworkBuffer&) = delete;
    NetworkBuffer& operator=(const NetworkBuffer&) = delete;

    void SetMacs(const uint8_t own[6], const uint8_t module[6]);
    void SetSendQueue(JobList* queue) { m_sendQueue = queue; }
    void SetAdapter(InterfaceInfo* adapter) { m_adapter = adapter; }
    InterfaceInfo* GetAdapter() const { return m_adapter; }
    const uint8_t* ModuleMac() const { return m_moduleMac; }

    // Appends a record; false when it is refused (too long, channel broken or down).
    bool SendBundled(const LinkRecord& record);
    bool SendImmediate(const LinkRecord& record);
    void FlushBuffer();
    bool SendEndcom();
    bool WaitAllAcked(int timeoutMs = 15000);
    // From now on the waits for acknowledgements (all of them, or room in
    // the window) also end, failing, once frames waited longer than the
    // module's queue lasts plus marginMicros without one acknowledged; the
    // link stays as it is, for the caller to give up. 0 (the default): the
    // driver's own limits only.
    void LimitWaits(int marginMicros);
    // How long the module's queue, as it reports it, keeps the axes moving;
    // none while a feed override of 0 holds them (0x8000 set).
    static int64_t QueueLastsMicros(int moduleQueue);
    // Every module frame routed here; n is the number of bytes received.
    void ReceivePacket(const uint8_t* frame, size_t n);

    uint16_t GetStatus(int* level, uint16_t* flags);
    int GetPositions(int32_t* counts, int n, uint16_t* reference);
    uint32_t GetInputs();
    int GetParValues(int32_t* values, int n);
    // Parameter replies with values taken so far; a query compares it before
    // and after to tell a fresh reply from values held from an earlier one.
    uint64_t ParReplyCount() const { return m_parReplies; }
    int ReadModbusData(uint8_t* buffer, int size);
    void ClearStatusModbus();
    uint16_t NextReference();
    // Counts each axis may move in one tick at most; a status whose counts
    // moved further than the time since the last one allows is refused. 0
    // (the default) leaves an axis unchecked: only a motion controller's
    // counts are positions.
    void SetAxisStepLimits(const int32_t* counts, int n);

    void SetModStat(int state);
    void ResetChannel();
    void InitTimers(AlarmClock& clock);
    // Stops the timers and waits for a running callback; never with the lock held.
    void StopTimers();
    bool IsActive() const { return m_state > 0; }
    bool ConnectionIsBad() const;
    int GetIdleMicros() const;
    // Since a frame was last received or queued for sending (a repeat too).
    int GetQuietMicros() const;
    // Sends the oldest unacknowledged frame again when it went out fewer
    // than `sendings` times: the module answers a repeat too, and its answer
    // tells which frames it misses. False with none outstanding.
    bool RepeatOldest(int sendings);
    // How long the module has owed an answer: since the oldest frame still
    // outstanding went out, or since the last acknowledgement that freed a
    // frame when later (0 with none outstanding or none on the wire yet);
    // and the module's queue as it last reported it. A stall past the
    // queue and the margin of LimitWaits counts only after the answers
    // waiting unread were taken.
    int StallMicros(int* moduleQueue);
    int GetState() const { return m_state; }
    // Module frames that show something went wrong which the link cannot
    // mend (axis counts faster than the axes can move, an acknowledgement of
    // a frame never sent): how many came so far, and what the last one was.
    uint32_t Implausible(const char** why);
    // Why the channel gave the link up after the module answered in a way
    // it cannot mend (a frame it misses that was acknowledged before, frames
    // refused or repeated too often); empty for silence or a caller's give-up.
    std::string GiveUpReason();
    // Counts the module as heard from now (its identification reply).
    void TouchReceive();

    // Send thread: puts frame sn on the wire when it is still outstanding.
    bool SendPacket(uint16_t sn);

    // Diagnostics and synchronisation for callers that wait on the link.
    Stats GetStats();
    int UsedFrames();
    bool IsWaitingForBuffer();
    int BufferWaiters();
    uint16_t NewestSn();
    bool WaitForState(int state, int timeoutMs);
    int Nack() const { return m_nack; }
    int NoAckTimeout() const { return m_noAckTimeout; }

protected:
    using Lock = std::unique_lock<std::mutex>;
    bool SendBundledLocked(Lock& lock, const LinkRecord& record);
    void FlushBufferLocked();
    SendBuffer* GetFreeBuffer(Lock& lock);
    bool WaitForBuffers(Lock& lock, int n);
    // Waits for the next signal, until endMicros on the channel's clock at
    // most (-1: no end); false once the end passed or the frames outstanding
    // waited past the limit of LimitWaits.
    bool WaitForSignal(Lock& lock, int64_t endMicros);
    // Since when the module owes an answer to a frame on the wire, on the
    // channel's clock; -1 when it owes none.
    int64_t SilentSinceLocked() const;
    int64_t StallLocked() const;
    // Whether the stall passed the module's queue plus the margin of
    // LimitWaits, counted again after the adapter routed the answers waiting
    // unread (the lock is let go meanwhile; took tells).
    bool StarvedAfterTakingWaiting(Lock& lock, int64_t* stall, int64_t* lasts, bool* took);
    void SendNewBuffer(SendBuffer* buffer, uint16_t length);
    void DropUsedBuffer(uint16_t sn);
    // Back to the free list; ReturnBuffer also counts it and wakes waiters.
    void FreeBuffer(SendBuffer* buffer);
    void ReturnBuffer(SendBuffer* buffer);
    bool RepeatSend(uint16_t sn);
    bool HandleAck(const uint8_t* frame);
    void HandleSendAck(const uint8_t* frame);
    void HandleRecvData(const uint8_t* frame, size_t n);
    // Why a module frame cannot be right (nullptr when it can): an unknown
    // message type, contradictory status bits, or axis counts that moved
    // further than the axes can since the counts taken last.
    const char* RefusedMessage(const uint8_t* frame, size_t n);
    bool AxisPositionBeingSet() const;
    void EventBundle();
    void EventIdle();
    void EventNoAck();
    void EventHalt();
    void SetModStatLocked(int state);
    // Keeps the first reason the channel gave the link up for (under m_lock).
    void GiveUpBecause(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void ResetChannelLocked();
    // Disarms the timers without waiting for a running callback (lock held).
    void DisarmTimers();
    uint64_t Now() const;
    // A failed bookkeeping check: logged, and the channel is marked broken.
    bool NetworkAssert(bool ok, const char* text);

    uint8_t m_ownMac[6] = {};
    uint8_t m_moduleMac[6] = {};
    JobList* m_sendQueue = nullptr;
    InterfaceInfo* m_adapter = nullptr;
    AlarmClock* m_clock = nullptr;

    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    SendBuffer m_buffers[kBuffers];
    SendBuffer* m_freeList = nullptr;
    SendBuffer* m_open = nullptr;
    SendBuffer* m_window[kWindow] = {};
    int m_usedCmd = 0;
    int m_used = 0;
    int m_openBytes = 0;
    int m_openRecords = 0;
    std::atomic<int> m_state{STAT_DOWN};
    int m_waiting = 0;          // threads waiting for a free buffer
    int m_waitMarginMicros = 0; // LimitWaits
    std::unique_ptr<TimeoutEvent> m_bundleTimer, m_idleTimer, m_noAckTimer, m_haltTimer;
    int m_haltRepeats = 0; // repeats left for the outstanding halting frames
    int m_noAckTimeout = kNoAckStart;
    std::atomic<uint64_t> m_lastReceive{0}; // written by the receive thread, read by the keep-alive
    std::atomic<uint64_t> m_lastQueued{0};  // a frame queued for sending, new or repeated
    std::atomic<int> m_nack{0};
    uint64_t m_lastProgress = 0; // clock time of the last acknowledgement that freed a frame
    uint16_t m_lastModuleSn = 0;
    bool m_moduleSnKnown = false; // a module frame was taken since the reset
    uint32_t m_framesSent = 0;    // numbers given since the reset, up to 65536
    uint16_t m_newestSn = 0;
    uint16_t m_oldestSn = 1;
    uint8_t m_ackMask = 0xFF;
    uint16_t m_sequence = 0;
    uint8_t m_anOut = 0;
    uint8_t m_abOut = 0xFF;
    uint16_t m_bufGauge = 0;
    uint16_t m_refNum = 0;
    uint16_t m_reference = 0;
    uint16_t m_statusFlags = 0;
    uint32_t m_inputs = 0;
    int32_t m_axisCounts[9] = {};
    int32_t m_stepLimits[6] = {};
    bool m_countsKnown = false;     // the axis counts are the module's since the reset
    uint64_t m_countsNoEarlier = 0; // the module cannot have made them before this time
    uint64_t m_sentAt[256] = {};    // when each 8-bit frame number was last given out
    int m_refusedInRow = 0;
    const char* m_implausible = nullptr; // what the last implausible module frame showed
    std::string m_giveUpReason;          // GiveUpReason, until the module answers a new scan
    int32_t m_parValues[8] = {};
    std::atomic<uint64_t> m_parReplies{0};
    uint8_t m_modbus[256] = {};
    uint16_t m_modbusLength = 0;
    Stats m_stats;
};
