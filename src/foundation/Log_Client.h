#pragma once
// Writing side of the driver's shared-memory log ring. Another process creates the
// section and reads the ring; when it does not exist, ring logging is off.
//
// Section layout (little-endian):
//   0     uint16 write index w (this writer only)
//   2     uint16 read index r (the reader only)
//   4     reserved byte
//   5     text ring of 4091 bytes, lines "HH:MM:SS.uuuuuu text\n", may wrap
//   4096  status block of 39 int32 counters

#include "foundation/Clock.h"
#include "platform/SharedMemory.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class Log_Client {
public:
    static constexpr const char* kSectionName = "Dodizor_sharedLog";
    static constexpr int kRingOffset = 5;
    static constexpr int kRingSize = 4091;
    static constexpr int kMaxUsed = 4090; // one byte stays free: w == r means empty
    static constexpr int kStatusOffset = 4096;
    static constexpr int kStatusBytes = 156;
    static constexpr int kSectionSize = kStatusOffset + kStatusBytes;
    // Byte offsets of status words kept by this side of the program.
    static constexpr int kStatusTimerCallbacks = 124; // timer callbacks running now
    static constexpr int kStatusTimerLoops = 136;     // passes of the timer loop
    static constexpr int kStatusReceivePhase = 144;   // receive thread's phase
    static constexpr int kStatusDroppedLines = 148;   // lines dropped: full ring or bad indices
    // How long a writer waits for the reader to make room before it drops the line.
    static constexpr int64_t kDefaultMaxWaitMicros = 1000;
    static constexpr int64_t kRetryMicros = 100;

    explicit Log_Client(const std::string& sectionName = kSectionName, Clock& clock = Clock::System());
    virtual ~Log_Client();
    Log_Client(const Log_Client&) = delete;
    Log_Client& operator=(const Log_Client&) = delete;

    bool MapSharedMemory();
    // Only while no other thread logs or touches the status block (at shutdown).
    void UnmapSharedMemory();
    bool IsMapped() const { return m_mapped.load(std::memory_order_acquire); }

    void SetMask(int value);  // the low four bits are cleared
    void SetLevel(int value); // value & 0xF
    int GetMask() const { return m_mask.load(std::memory_order_relaxed); }
    int GetLevel() const { return m_level.load(std::memory_order_relaxed); }
    // (code & 0xF) <= level and (code & mask) != 0; bit 0x8000 has no special meaning here.
    bool Accepts(int code) const;

    // The 39 status words: in the section when mapped, else a private block.
    int32_t* GetStatusBlock() { return m_statusBlock; }
    // Relaxed atomic access to one status word by its byte offset.
    void StatusAdd(int byteOffset, int32_t delta);
    void StatusSet(int byteOffset, int32_t value);
    int32_t StatusGet(int byteOffset) const;

    // Writes the zero-terminated line; its terminating zero becomes the line feed, so the
    // buffer must be writable. Returns false when the line was not written (not mapped,
    // no room within the wait limit, or indices that make no sense).
    bool Write(char* line);
    void SetMaxWaitMicros(int64_t micros) { m_maxWaitMicros = micros; }

private:
    bool WriteBytes(const char* data, size_t n);
    void CountDrop() { StatusAdd(kStatusDroppedLines, 1); }

    std::string m_sectionName;
    Clock& m_clock;
    std::atomic<bool> m_mapped{false};
    unsigned char* m_view = nullptr;
    SharedMemory m_mappingHandle;
    std::atomic<int> m_level{15};
    std::atomic<int> m_mask{0x10};
    std::mutex m_mutex;
    int32_t* m_statusBlock = nullptr;
    alignas(8) int32_t m_privateStatus[kStatusBytes / 4] = {};
    int64_t m_maxWaitMicros = kDefaultMaxWaitMicros;
};

// The process-wide client; null until the driver creates it.
Log_Client* GetLogClient();
void SetLogClient(Log_Client* client);

// The log options the operator chose: into the log filter, into the ring
// client when it exists, and kept for a client made later.
void ApplyLogOptions(int mask, int level);
// A new ring client takes the options chosen before it was made, if any.
void TakeChosenLogOptions(Log_Client& client);

// Time stamp plus formatted text into the ring of the process-wide client, when it
// exists and accepts the code. Lines longer than 255 characters are cut.
void LogPrintf(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "HH:MM:SS.uuuuuu " (16 characters and a zero) of the UTC time of day; `out` needs 17 bytes.
void FormatLogTimestamp(char* out);
void FormatLogTimestamp(char* out, int64_t wallMicros);

// Bytes in use for the indices of a mapped section.
uint16_t LogRingUsed(const void* view);
