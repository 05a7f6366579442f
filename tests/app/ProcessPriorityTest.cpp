/*
 * Checks that raising the process priority works where permitted, is logged either way and is
 * undone when the ProcessPriority object is destroyed. Most cases run on a fake pair of get and
 * set functions working on the fixture's own nice value, so they need no rights; the last test
 * uses the real process.
 */
#include "app/ProcessPriority.h"

#include "foundation/LogSink.h"
#include "support/MemorySink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

class ProcessPriorityTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = LogSink::Install(&sink); }
    // The sink is a member of the fixture, so the previous one is put back before it is destroyed.
    void TearDown() override { LogSink::Install(m_previous); }

    // A process at `nice` whose raises fail with `error` (0: allowed).
    ProcessPriority::Nice Fake(int error)
    {
        return {[this] { return nice; },
                [this, error](int value) {
                    // Recorded before the refusal, so a failed attempt appears in the list too.
                    calls.push_back(value);
                    // Lowering back is always allowed.
                    if (error != 0 && value < nice)
                        return error;
                    nice = value;
                    return 0;
                }};
    }

    MemorySink sink;
    int nice = 0;
    std::vector<int> calls;

private:
    LogSink* m_previous = nullptr;
};

TEST_F(ProcessPriorityTest, RaisesWherePermittedSaysWhenNotAndRestoresOnlyWhatItChanged)
{
    // Lower nice means higher priority. From 0 the raise sets -5 and the end sets 0, two calls; a
    // refused raise leaves one call and nothing to restore; -10 is already beyond -5, so it counts
    // as raised without any call.
    const struct {
        int startNice;
        int error;
        bool raised;
        int niceWhileRunning;
        std::vector<int> calls;
        const char* logged;
    } rows[] = {
        {0, 0, true, ProcessPriority::Raised, {ProcessPriority::Raised, 0}, "process priority raised (nice 0 -> -5)"},
        {0, EPERM, false, 0, {ProcessPriority::Raised}, "not raised, the system does not permit it (nice 0 kept)"},
        {10, EACCES, false, 10, {ProcessPriority::Raised}, "Permission denied"},
        {-10, 0, true, -10, {}, "already raised (nice -10)"},
    };
    for (const auto& r : rows) {
        nice = r.startNice;
        calls.clear();
        sink.lines.clear();
        {
            ProcessPriority priority(Fake(r.error));
            EXPECT_EQ(priority.Raise(), r.raised) << r.startNice;
            EXPECT_EQ(nice, r.niceWhileRunning) << r.startNice;
            EXPECT_TRUE(sink.Contains(r.logged)) << r.logged;
        }
        EXPECT_EQ(nice, r.startNice) << "back as it was at the end";
        EXPECT_EQ(calls, r.calls) << r.startNice;
    }
}

TEST_F(ProcessPriorityTest, TheRealProcessEndsAtItsOldPriority)
{
    const int before = ProcessPriority::System().get();
    {
        ProcessPriority priority;
        const bool raised = priority.Raise();
        // Holds with or without the right to raise, since the result is compared with the nice
        // value the system reports.
        EXPECT_EQ(raised, ProcessPriority::System().get() <= ProcessPriority::Raised);
        EXPECT_TRUE(sink.Contains(raised ? "process priority" : "not raised")) << "either way the log says so";
    }
    EXPECT_EQ(ProcessPriority::System().get(), before);
}

} // namespace
