#include "app/AppContext.h"

#include "foundation/LogSink.h"
#include "foundation/Print.h"

#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Installs a memory log sink for the test's lifetime.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = LogSink::Install(&m_sink); }
    void TearDown() override { LogSink::Install(m_previous); }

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

// A context is destroyed and the next one built while workers print: no line
// may reach the destroyed list (the sanitizer runs catch that), every line
// reaches the log and the new list holds only worker lines.
TEST_F(PrintTest, ReplacingTheContextWhileWorkersPrint)
{
    std::optional<AppContext> context;
    context.emplace();
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 2000; ++i)
                Print("worker " + std::to_string(t) + " line " + std::to_string(i));
        });
    go = true;
    context.reset();
    context.emplace();
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(m_sink.lines.size(), 8000u);
    for (const std::string& line : context->Messages().Lines())
        EXPECT_EQ(line.rfind("worker ", 0), 0u) << line;
}

} // namespace
