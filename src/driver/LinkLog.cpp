/*
 * Sends formatted link messages to an installed sink or to the shared log, and keeps the
 * diagnostic counters. The two halves are independent: the log state is guarded by a mutex with
 * atomic flags for the early tests, while counters are updated atomically in whichever block is
 * current at that moment.
 */
#include "driver/LinkLog.h"

#include "foundation/FormatString.h"
#include "foundation/Log_Client.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex g_sinkLock;
std::function<void(int, const char*)> g_sink;
std::atomic<int> g_level{15};
std::atomic<bool> g_hasSink{false};

uint32_t g_private[LinkCounters::kBytes / 4];
std::atomic<uint32_t*> g_block{nullptr};

uint32_t* CurrentBlock()
{
    // Looked up on every access, so a change of block takes effect at once; counts already made
    // stay in the old block.
    if (uint32_t* b = g_block.load(std::memory_order_relaxed))
        return b;
    if (Log_Client* client = GetLogClient())
        return reinterpret_cast<uint32_t*>(client->GetStatusBlock());
    return g_private;
}
} // namespace

int LinkLog(int code, const char* fmt, ...)
{
    const bool sink = g_hasSink.load(std::memory_order_relaxed);
    if (sink) {
        // Rejected before formatting to save the work: with level 3, LINK_DETAIL (low nibble 6) is
        // dropped.
        if ((code & 0xF) > g_level.load(std::memory_order_relaxed))
            return 0;
    } else {
        const Log_Client* client = GetLogClient();
        if (!client || !client->Accepts(code))
            return 0;
    }
    std::string text;
    va_list ap;
    va_start(ap, fmt);
    const bool ok = FormatStringV(text, fmt, ap);
    va_end(ap);
    if (!ok)
        return 0;
    const int n = static_cast<int>(text.size());
    if (!sink) {
        // Passed through "%s" so that percent signs in the finished text are not read as formats.
        LogPrintf(code, "%s", text.c_str());
        return n;
    }
    std::lock_guard<std::mutex> lock(g_sinkLock);
    // The sink may have been removed since the unlocked test. It runs under g_sinkLock, so it must
    // not log through LinkLog or replace itself.
    if (!g_sink)
        return 0;
    g_sink(code, text.c_str());
    return n;
}

void SetLinkLogSink(std::function<void(int, const char*)> sink, int level)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
    g_level = level;
    g_hasSink = static_cast<bool>(g_sink);
}

uint32_t* LinkCounters::Block()
{
    return CurrentBlock();
}

void LinkCounters::Attach(uint32_t* shared)
{
    g_block.store(shared);
}

void LinkCounters::Increment(int offset)
{
    // Offsets are in bytes: 152 is the last one accepted, and it selects element 38.
    if (offset < 0 || offset + 4 > static_cast<int>(kBytes))
        return;
    __atomic_fetch_add(&CurrentBlock()[offset / 4], 1u, __ATOMIC_RELAXED);
}

void LinkCounters::Set(int offset, uint32_t value)
{
    if (offset < 0 || offset + 4 > static_cast<int>(kBytes))
        return;
    __atomic_store_n(&CurrentBlock()[offset / 4], value, __ATOMIC_RELAXED);
}

uint32_t LinkCounters::Get(int offset)
{
    if (offset < 0 || offset + 4 > static_cast<int>(kBytes))
        return 0;
    return __atomic_load_n(&CurrentBlock()[offset / 4], __ATOMIC_RELAXED);
}
