#include "MemoryFileSource.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "interpreter/TextControl.h"
#include "interpreter/TextIndex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Records every progress value; throws a user break at call number breakAt (1-based, 0 never).
class BreakingHook : public CallBackHook {
public:
    explicit BreakingHook(int at = 0) : breakAt(at) {}
    int CheckBreak(int progress) override
    {
        seen.push_back(progress);
        if (static_cast<int>(seen.size()) == breakAt)
            throw Error_t(-100);
        return 0;
    }
    int breakAt;
    std::vector<int> seen;
};

// About 2.5 progress steps of numbered lines, so reading and splitting both poll.
std::string BigProgram()
{
    std::string text;
    for (int i = 0; static_cast<int64_t>(text.size()) < TextControl::ProgressStep * 5 / 2; ++i)
        text += "G1 X" + std::to_string(i) + " Y1.5\r\n";
    return text;
}

TEST(TextLoading, ReportsRisingProgressWhileReadingAndSplitting)
{
    MemoryFileSource files;
    files.Add("big.nc", BigProgram());
    BreakingHook hook;
    TextControl text;
    text.SetProgressHook(&hook);
    const int first = text.LoadFile("big.nc", files);
    ASSERT_EQ(first, 1);
    EXPECT_EQ(text.GetLine(1), "G1 X0 Y1.5");

    ASSERT_GE(hook.seen.size(), 4u);
    int below50 = 0, above50 = 0;
    for (size_t i = 0; i < hook.seen.size(); ++i) {
        EXPECT_GE(hook.seen[i], 0);
        EXPECT_LE(hook.seen[i], 100);
        if (i > 0) {
            EXPECT_GE(hook.seen[i], hook.seen[i - 1]) << "call " << i;
        }
        (hook.seen[i] <= 50 ? below50 : above50)++;
    }
    EXPECT_GE(below50, 2);     // reading
    EXPECT_GE(above50, 1);     // splitting
    EXPECT_GT(files.reads, 1); // read in steps, not in one call
}

// A break at any point of a load leaves the text exactly as before it, and the
// same file loads afterwards under the numbers it would have had.
class BreakAt : public ::testing::TestWithParam<int> {};

void CheckBreak(int breakAt, bool inPlace);

TEST_P(BreakAt, LeavesTheTextAsItWas)
{
    for (const bool inPlace : {false, true}) {
        // Read in place, a file is read once: 2.5 steps poll three times.
        if (inPlace && GetParam() > 3)
            continue;
        SCOPED_TRACE(inPlace ? "read in place" : "held in memory");
        CheckBreak(GetParam(), inPlace);
    }
}

void CheckBreak(int breakAt, bool inPlace)
{
    MemoryFileSource files;
    files.inPlace = inPlace;
    files.Add("first.nc", "G0 X1\nG0 X2\n");
    files.Add("big.nc", BigProgram());
    TextControl text;
    text.SetStreamFrom(inPlace ? 0 : TextControl::MaxFileSize);
    ASSERT_EQ(text.LoadFile("first.nc", files), 1);
    const int64_t entries = text.GetEntryCount();
    const int longest = text.GetMaxLineLength();

    BreakingHook hook(breakAt);
    text.SetProgressHook(&hook);
    try {
        text.LoadFile("big.nc", files);
        FAIL() << "the break did not reach the caller";
    } catch (const Error_t& e) {
        EXPECT_EQ(e.GetCode(), -100);
    }
    EXPECT_EQ(text.GetEntryCount(), entries);
    EXPECT_EQ(text.GetMaxLineLength(), longest);
    EXPECT_EQ(text.FindLoadedFile("big.nc"), 0);
    EXPECT_EQ(text.GetLine(static_cast<int>(entries) + 1), std::nullopt);
    int f = 0, l = 0;
    EXPECT_FALSE(text.GetFileRange(static_cast<int>(entries) + 1, f, l));
    EXPECT_EQ(text.GetLine(2), "G0 X2");

    text.SetProgressHook(nullptr);
    const int again = text.LoadFile("big.nc", files);
    EXPECT_EQ(again, 5); // first.nc: head 0, lines 1-2, end 3; big.nc: head 4
    EXPECT_EQ(text.GetLine(again), "G1 X0 Y1.5");
    EXPECT_EQ(text.GetLine(again + 1234), "G1 X1234 Y1.5");
    ASSERT_TRUE(text.GetFileRange(again, f, l));
    EXPECT_EQ(text.GetLine(l + 1), std::nullopt);
    EXPECT_NE(text.GetLine(l), std::nullopt);
}

// Call 1 is while reading; call 4 is after the read (2.5 steps take 3 reads), while splitting.
INSTANTIATE_TEST_SUITE_P(TextLoading, BreakAt, ::testing::Values(1, 3, 4, 5));

// A program may name any path in a CALL; a named pipe must not stop the
// interpreter waiting for a writer, and devices are no program texts.
TEST(TextLoading, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    const std::string fifo = ::testing::TempDir() + "textloading_fifo_" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TextControl text;
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        EXPECT_EQ(text.LoadFile(path), 0) << path;
        EXPECT_EQ(text.GetStatus(), TextControl::StatusOpenFailed) << path;
    }
    EXPECT_EQ(text.GetEntryCount(), 0);
    std::remove(fifo.c_str());
}

TEST(TextIndex, StagedEntriesStayHiddenUntilCommittedAndRollBackAcrossPageGrowth)
{
    std::vector<char> marks(20000);
    TextIndex index;
    for (int i = 0; i < 90; ++i)
        index.AddEntry(&marks[i]);
    // Staging past the growth of the root and of new leaves, then dropping it.
    for (int i = 90; i < 10500; ++i)
        index.StageEntry(&marks[19999]);
    EXPECT_EQ(index.GetEntryCount(), 90);
    EXPECT_EQ(index.Find(95), nullptr);
    index.Rollback();
    EXPECT_EQ(index.GetStagedCount(), 90);

    for (int i = 90; i < 12000; ++i)
        index.StageEntry(&marks[i]);
    EXPECT_EQ(index.Find(11999), nullptr);
    index.Commit();
    ASSERT_EQ(index.GetEntryCount(), 12000);
    for (int i = 0; i < 12000; ++i)
        ASSERT_EQ(index.Find(i), &marks[i]) << i;
    EXPECT_EQ(index.GetDepth(), 2);
}

} // namespace
