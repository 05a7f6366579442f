#include "foundation/LogSink.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

class StderrSink final : public LogSink {
public:
    void Write(std::string_view line) override
    {
        std::lock_guard<std::mutex> g(mutex_);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }

private:
    std::mutex mutex_;
};

StderrSink& DefaultSink()
{
    static StderrSink sink;
    return sink;
}

std::atomic<LogSink*> installed{nullptr};

}  // namespace

LogSink* LogSink::Install(LogSink* sink)
{
    return installed.exchange(sink, std::memory_order_acq_rel);
}

void LogSink::Emit(std::string_view line)
{
    LogSink* sink = installed.load(std::memory_order_acquire);
    (sink ? *sink : DefaultSink()).Write(line);
}
