#include "app/AppContext.h"

#include "foundation/LogSink.h"
#include "foundation/Print.h"

#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Installs a memory log sink for the test's lifetime.
class PrintTest : public ::testing::Test {
protected:
    static constexpr int Workers = 4;
    static constexpr int LinesEach = 2000;
    static constexpr size_t WorkerLines = Workers * LinesEach;

    void SetUp() override { m_previous = LogSink::Install(&m_sink); }
    void TearDown() override { LogSink::Install(m_previous); }

    size_t LogLines()
    {
        std::lock_guard<std::mutex> g(m_sink.m);
        return m_sink.lines.size();
    }
    // Until the log holds `count` lines, or every worker line of the test.
    void WaitForLogLines(size_t count)
    {
        while (LogLines() < std::min(count, WorkerLines))
            std::this_thread::yield();
    }

    MemorySink m_sink;

private:
    LogSink* m_previous = nullptr;
};

TEST_F(PrintTest, TextGoesToLogAndTheContextsListUnformatted)
{
    Print("without a context");
    std::optional<AppContext> context;
    context.emplace();
    Print("100%s done %n");
    PrintF("%d files", 3);
    EXPECT_EQ(context->Messages().Lines(), (std::vector<std::string>{"100%s done %n", "3 files"}));
    context.reset();
    Print("after the context");
    AppContext next;
    EXPECT_EQ(next.Messages().Count(), 0);
    EXPECT_EQ(m_sink.lines,
              (std::vector<std::string>{"without a context", "100%s done %n", "3 files", "after the context"}));
}

// A context is destroyed while workers print, and the next one is built after
// they have printed some more: no line may reach the destroyed list (the
// sanitizer runs catch that), every line reaches the log and the new list
// holds only worker lines.
TEST_F(PrintTest, ReplacingTheContextWhileWorkersPrint)
{
    // On the heap, so that a line added after destruction is a use after free.
    auto context = std::make_unique<AppContext>();
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < Workers; ++t)
        workers.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < LinesEach; ++i)
                Print("worker " + std::to_string(t) + " line " + std::to_string(i));
        });
    go = true;
    WaitForLogLines(100);
    context.reset();
    WaitForLogLines(LogLines() + 100);
    context = std::make_unique<AppContext>();
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(LogLines(), WorkerLines);
    for (const std::string& line : context->Messages().Lines())
        EXPECT_EQ(line.rfind("worker ", 0), 0u) << line;
}

} // namespace
