#pragma once
// Log and diagnostic counters of the module link.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// Log codes of the link: category 0x200 with the priority in the low nibble.
enum : int {
    LINK_ERROR = 0x201,
    LINK_WARN = 0x202,
    LINK_INFO = 0x203,
    LINK_DEBUG = 0x204,
    LINK_DETAIL = 0x206,
};

// Writes one formatted line through the installed sink, or, without one, into
// the shared log ring. Returns the length written, 0 when not accepted.
int LinkLog(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The sink receives the code and the text; the shared log ring is attached
// here at start. Level: codes whose low nibble is above it are not formatted.
void SetLinkLogSink(std::function<void(int, const char*)> sink, int level = 15);

// Byte offsets of the counters in the 156-byte diagnostic block.
enum LinkCounter : int {
    CNT_SENT_FIRST = 0,
    CNT_SENT_AGAIN = 4,
    CNT_RECV_OFFERED = 8,
    CNT_RECV_ACCEPTED = 12,
    CNT_BUF_TAKEN = 16,
    CNT_BUF_RETURNED = 20,
    CNT_FRAMES_QUEUED = 24,
    CNT_TO_BUNDLE = 28,
    CNT_TO_IDLE = 32,
    CNT_TO_NOACK = 36,
    CNT_CONN_LOST = 40,
    CNT_RECORDS = 44,
    CNT_RECORDS_IMMEDIATE = 48,
    CNT_WAIT_ALL_ACKED = 52,
    CNT_DISPATCHED = 56,
    CNT_IDENT = 60,
    CNT_SCANS = 64,
    CNT_DROPPED_MODULES = 68,
    CNT_OPENED = 72,
    CNT_CLOSED = 76,
    CNT_ERRORS = 120,
    CNT_MESSAGES = 132,
    CNT_SEND_STEP = 140,
    CNT_RECV_STEP = 144,
};

// The block of u32 counters another process may read: the attached block, else
// the status block of the log client, else a private one.
class LinkCounters {
public:
    static constexpr size_t kBytes = 156;
    static uint32_t* Block();
    static void Attach(uint32_t* shared); // null: back to the log client's block
    static void Increment(int offset);
    static void Set(int offset, uint32_t value);
    static uint32_t Get(int offset);
};
