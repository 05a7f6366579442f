/*
 * Puts time-stamped log lines into a ring in shared memory that another process reads, and keeps
 * status counters beside it. LogPrintf asks the process-wide client whether it takes the code,
 * builds the line in a stack buffer and passes it to Write, which copies it into the ring under
 * the mutex and then publishes the new write index. A writer that finds the ring full retries up
 * to a time limit, then drops the line and counts it. Options given to ApplyLogOptions are
 * remembered, so that a client made later can pick them up.
 */
#include "foundation/Log_Client.h"

#include "foundation/LogFilter.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::atomic<Log_Client*> g_logClient{nullptr};

std::atomic_ref<uint16_t> Index(unsigned char* view, int offset)
{
    return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(view + offset));
}

constexpr int kWriteIndex = 0;
constexpr int kReadIndex = 2;

// Bytes the reader has yet to take, with the wrap undone: w = 10 and r = 4000 give -3990, and
// adding 4091 makes 101. Both indices must be below kRingSize.
int Used(uint16_t w, uint16_t r)
{
    int d = static_cast<int16_t>(static_cast<uint16_t>(w - r));
    return d < 0 ? d + Log_Client::kRingSize : d;
}

} // namespace

Log_Client::Log_Client(const std::string& name, Clock& clk) : m_sectionName(name), m_clock(clk)
{
    // The private block comes first, so the status calls have memory to work on even when no
    // section is found.
    m_statusBlock = m_privateStatus;
    m_mapped = MapSharedMemory();
}

Log_Client::~Log_Client()
{
    if (m_mapped)
        UnmapSharedMemory();
    m_statusBlock = nullptr;
}

bool Log_Client::MapSharedMemory()
{
    if (!m_mappingHandle.OpenExisting(m_sectionName, kSectionSize))
        return false;
    m_view = static_cast<unsigned char*>(m_mappingHandle.Data());
    m_statusBlock = reinterpret_cast<int32_t*>(m_view + kStatusOffset);
    // Only the counters are reset on mapping; the ring and both indices stay as they were found.
    std::memset(m_statusBlock, 0, kStatusBytes);
    return true;
}

void Log_Client::UnmapSharedMemory()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changed under the mutex, so a writer that slept in WriteBytes sees the flag down when it has
    // the lock again and leaves the old view alone. The status calls take no lock, hence the rule
    // that no other thread may use them now.
    m_mapped = false;
    m_statusBlock = m_privateStatus;
    m_view = nullptr;
    m_mappingHandle.Close();
}

void Log_Client::SetMask(int value)
{
    m_mask.store(value & ~0xF, std::memory_order_relaxed);
}
void Log_Client::SetLevel(int value)
{
    m_level.store(value & 0xF, std::memory_order_relaxed);
}

bool Log_Client::Accepts(int code) const
{
    return (code & 0xF) <= GetLevel() && (code & GetMask()) != 0;
}

void Log_Client::StatusAdd(int byteOffset, int32_t delta)
{
    // Offsets that are negative, unaligned or past the block are ignored; 152 is the last one
    // accepted, since 152 + 4 = 156.
    if (byteOffset < 0 || byteOffset + 4 > kStatusBytes || (byteOffset & 3) != 0)
        return;
    std::atomic_ref<int32_t>(m_statusBlock[byteOffset / 4]).fetch_add(delta, std::memory_order_relaxed);
}

void Log_Client::StatusSet(int byteOffset, int32_t value)
{
    if (byteOffset < 0 || byteOffset + 4 > kStatusBytes || (byteOffset & 3) != 0)
        return;
    std::atomic_ref<int32_t>(m_statusBlock[byteOffset / 4]).store(value, std::memory_order_relaxed);
}

int32_t Log_Client::StatusGet(int byteOffset) const
{
    if (byteOffset < 0 || byteOffset + 4 > kStatusBytes || (byteOffset & 3) != 0)
        return 0;
    return std::atomic_ref<int32_t>(m_statusBlock[byteOffset / 4]).load(std::memory_order_relaxed);
}

bool Log_Client::Write(char* line)
{
    if (!m_mapped || line == nullptr)
        return false;
    const size_t len = std::strlen(line);
    // From here on the buffer is no longer a zero-terminated string, so the length travels with
    // it.
    line[len] = '\n';
    return WriteBytes(line, len + 1);
}

bool Log_Client::WriteBytes(const char* data, size_t n)
{
    // Such a line would not fit even in an empty ring, so waiting for the reader is pointless.
    if (n > static_cast<size_t>(kMaxUsed)) {
        CountDrop();
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_mapped)
        return false;
    // Negative means that no wait has begun; the clock is first read when the ring turns out to be
    // full.
    int64_t deadline = -1;
    uint16_t w = 0;
    for (;;) {
        // Both indices live in memory the reader owns: check them before any copy.
        const uint16_t r = Index(m_view, kReadIndex).load(std::memory_order_acquire);
        w = Index(m_view, kWriteIndex).load(std::memory_order_relaxed);
        if (r >= kRingSize) {
            CountDrop();
            return false;
        }
        if (w >= kRingSize) {
            // Our own index was overwritten: restart at the reader's position (empty ring).
            w = r;
            Index(m_view, kWriteIndex).store(w, std::memory_order_release);
        }
        // With 4000 bytes in use a line of 90 still goes in, while one of 91 has to wait.
        if (Used(w, r) + static_cast<int>(n) <= kMaxUsed)
            break;

        const int64_t now = m_clock.NowMicros();
        if (deadline < 0)
            deadline = now + m_maxWaitMicros;
        if (now >= deadline) {
            CountDrop();
            return false;
        }
        // The mutex is released for the sleep so that other writers and UnmapSharedMemory can get
        // in. Either may have changed the state meanwhile, so m_mapped is tested again and the
        // loop rereads both indices.
        lock.unlock();
        m_clock.SleepFor(kRetryMicros);
        lock.lock();
        if (!m_mapped)
            return false;
    }

    unsigned char* ring = m_view + kRingOffset;
    const size_t toEnd = static_cast<size_t>(kRingSize - w);
    // A line that passes the end is split: at w = 4081 ten bytes are left, so a line of 25 puts 10
    // there and 15 at the start, and w becomes 15.
    if (n > toEnd) {
        std::memcpy(ring + w, data, toEnd);
        std::memcpy(ring, data + toEnd, n - toEnd);
        w = static_cast<uint16_t>(n - toEnd);
    } else {
        std::memcpy(ring + w, data, n);
        w = static_cast<uint16_t>(w + n);
        // An exact fit, such as 4081 + 10 = 4091, leaves the index one past the end, which the
        // checks above would take for a damaged one.
        if (w == kRingSize)
            w = 0;
    }
    // The bytes are in place before the reader can see the new index.
    Index(m_view, kWriteIndex).store(w, std::memory_order_release);
    return true;
}

Log_Client* GetLogClient()
{
    return g_logClient.load(std::memory_order_acquire);
}
void SetLogClient(Log_Client* client)
{
    g_logClient.store(client, std::memory_order_release);
}

namespace {
// The latest options given to ApplyLogOptions, guarded by the mutex. While chosen is false, a new
// client keeps its own defaults.
struct ChosenLogOptions {
    std::mutex mutex;
    bool chosen = false;
    int mask = 0;
    int level = 0;
};
ChosenLogOptions& Chosen()
{
    // Made on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static ChosenLogOptions options;
    return options;
}
} // namespace

void ApplyLogOptions(int mask, int level)
{
    LogFilter::SetMask(mask);
    LogFilter::SetLevel(level);
    ChosenLogOptions& chosen = Chosen();
    {
        const std::lock_guard<std::mutex> lock(chosen.mutex);
        chosen.chosen = true;
        chosen.mask = mask;
        chosen.level = level;
    }
    // Runs after the block above has released the mutex, because TakeChosenLogOptions locks the
    // same one and it is not recursive.
    if (Log_Client* ring = GetLogClient())
        TakeChosenLogOptions(*ring);
}

void TakeChosenLogOptions(Log_Client& client)
{
    ChosenLogOptions& chosen = Chosen();
    const std::lock_guard<std::mutex> lock(chosen.mutex);
    if (!chosen.chosen)
        return;
    client.SetMask(chosen.mask);
    client.SetLevel(chosen.level);
}

void LogPrintf(int code, const char* format, ...)
{
    Log_Client* client = GetLogClient();
    if (client == nullptr || !client->IsMapped() || !client->Accepts(code))
        return;
    char line[256];
    FormatLogTimestamp(line);
    va_list args;
    va_start(args, format);
    // The text starts on the stamp's terminating zero at index 16. It has 240 bytes including its
    // own zero, so at most 239 characters follow the stamp.
    std::vsnprintf(line + 16, sizeof line - 16, format, args); // cuts at 255 characters
    va_end(args);
    client->Write(line);
}

void FormatLogTimestamp(char* out)
{
    FormatLogTimestamp(out, Clock::WallMicros());
}

void FormatLogTimestamp(char* out, int64_t wallMicros)
{
    int64_t seconds = wallMicros / 1000000;
    int64_t micros = wallMicros % 1000000;
    // Same borrowing for times before the epoch: -1 microsecond becomes second -1 and 999999,
    // printed as 23:59:59.999999.
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    int64_t s = seconds % 86400;
    if (s < 0)
        s += 86400;
    std::snprintf(out, 17, "%02d:%02d:%02d.%06d ", static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60),
                  static_cast<int>(s % 60), static_cast<int>(micros));
}

uint16_t LogRingUsed(const void* view)
{
    const auto* v = static_cast<const unsigned char*>(view);
    uint16_t w = 0;
    uint16_t r = 0;
    std::memcpy(&w, v, 2);
    std::memcpy(&r, v + 2, 2);
    return static_cast<uint16_t>(Used(w, r));
}
