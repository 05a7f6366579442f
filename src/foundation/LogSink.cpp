#include "foundation/LogSink.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace {

class StderrSink final : public LogSink {
public:
    void Write(std::string_view line) override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }

private:
    std::mutex m_mutex;
};

// Never destroyed: objects with static storage log from their destructors at
// exit, whatever the order in which they and this sink were made.
StderrSink& DefaultSink()
{
    static StderrSink* const sink = new StderrSink;
    return *sink;
}

std::atomic<LogSink*> installed{nullptr};
// Held shared while a line is written, exclusively while the sink changes, so
// a replaced sink is no longer in use once Install returns.
std::shared_mutex inUse;

} // namespace

LogSink* LogSink::Install(LogSink* sink)
{
    std::unique_lock<std::shared_mutex> g(inUse);
    s_wanted.store(sink == nullptr || sink->Keeps(), std::memory_order_release);
    return installed.exchange(sink, std::memory_order_acq_rel);
}

void LogSink::SetKeeps(bool keeps)
{
    std::unique_lock<std::shared_mutex> g(inUse);
    m_keeps.store(keeps, std::memory_order_release);
    if (installed.load(std::memory_order_acquire) == this)
        s_wanted.store(keeps, std::memory_order_release);
}

std::string LogSink::Cut(std::string_view line)
{
    if (line.size() <= MaxLineBytes)
        return std::string(line);
    std::size_t n = MaxLineBytes;
    // Back over continuation bytes so no character is split.
    while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80)
        --n;
    std::string cut(line.substr(0, n));
    cut += CutMark;
    return cut;
}

void LogSink::Emit(std::string_view line)
{
    std::string cut;
    if (line.size() > MaxLineBytes) {
        cut = Cut(line);
        line = cut;
    }
    std::shared_lock<std::shared_mutex> g(inUse);
    LogSink* sink = installed.load(std::memory_order_acquire);
    (sink ? *sink : DefaultSink()).Write(line);
}
