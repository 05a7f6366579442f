#pragma once
// One frame buffer of a module channel; also a node of the send queue.

#include "driver/LinkFrame.h"

#include <cstdint>

class NetworkBuffer;

class SendBuffer {
public:
    static constexpr uint32_t kGuard = 0xDEADBEEF;

    SendBuffer() = default;
    SendBuffer(const SendBuffer&) = delete;
    SendBuffer& operator=(const SendBuffer&) = delete;

    uint16_t Sn() const { return LinkFrame::Get16(frame + 16); }
    uint16_t Length() const { return LinkFrame::Get16(frame + 14); }
    bool GuardIntact() const { return guard == kGuard; }

    // send queue links (owned by JobList, changed under its lock)
    SendBuffer* queueNext = nullptr;
    SendBuffer* queuePrev = nullptr;

    SendBuffer* nextFree = nullptr;
    NetworkBuffer* owner = nullptr;
    int positionRecords = 0;
    int sendCount = 0;
    bool wentOut = false;      // handed to the adapter at least once
    uint64_t wentOutAt = 0;    // the first time, on the channel's clock
    bool halt = false;         // holds a record that halts the axes
    bool setsPosition = false; // holds a record that loads an axis counter
    uint8_t frame[LinkFrame::kHeaderSize + LinkFrame::kMaxPayload] = {};
    uint32_t guard = kGuard;
    bool inUse = false;
    bool queued = false;
};
