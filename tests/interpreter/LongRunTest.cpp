#include "ExecutionFixture.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"

#include <gtest/gtest.h>

namespace {

// Counts its polls and breaks the run at the given poll, as a cancelled
// progress dialog does.
class CountingHook : public CallBackHook
{
public:
    explicit CountingHook(int breakAt = 0) : breakAt(breakAt) {}
    int CheckBreak(int) override
    {
        ++calls;
        if (breakAt > 0 && calls >= breakAt)
            throw Error_t(-100);
        return 0;
    }
    int breakAt;
    int calls = 0;
};

class LongRunTest : public ExecutionFixture {};

// A loop that jumps back never reaches a line number that is a multiple of
// 1000; the hook must still be polled so the operator can break it.
TEST_F(LongRunTest, LoopsArePolledByExecutedLinesAndCanBeBroken)
{
    const struct {
        const char* what;
        const char* program;
    } cases[] = {
        {"repeat", "%\nREPEAT=200000\n#1=#1+1\nNEXT\n"},
        {"subprogram in a repeat", "%\nREPEAT=200000\nM98 P100\nNEXT\nM30\nO100\n#1=#1+1\nM99\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int machineType : {1, 0}) {
            CountingHook hook(5);
            stage = std::make_unique<RecordingStage>(machineType);
            stage->SetMachineState(&machine);
            parser = std::make_unique<GCodeParser>();
            parser->LoadMainFile(WriteFile(UniqueName("long_run") + ".nc", c.program));
            parser->Bind(stage.get(), &machine);
            parser->SetProgressHook(&hook);
            EXPECT_EQ(parser->ExecuteProgram("%"), StopError);
            EXPECT_EQ(parser->GetErrorCode(), -100) << parser->GetMessageText();
            EXPECT_EQ(hook.calls, 5);
            // Loading the start macro may take one poll of its own.
            EXPECT_GE(parser->GetExecutedLines(), 4000);
            EXPECT_LE(parser->GetExecutedLines(), 5000);
        }
    }
}

TEST_F(LongRunTest, PreviewOfAnEndlessProgramStopsAtTheLineLimit)
{
    const struct {
        const char* what;
        const char* program;
        int code;
    } cases[] = {
        {"repeat", "%\nREPEAT=2000000000\n#1=#1+1\nNEXT\n", GCodeParser::PreviewLineLimitCode},
        // The caller reports the subprogram's error as its own -110 after printing it.
        {"endless loop in a subprogram",
         "%\nREPEAT=2000000000\nM98 P100\nNEXT\nM30\nO100\nREPEAT=2000000000\n#1=#1+1\nNEXT\nM99\n", -110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage = std::make_unique<RecordingStage>(0);
        stage->SetMachineState(&machine);
        parser = std::make_unique<GCodeParser>();
        parser->SetPreviewLineLimit(20000);
        parser->LoadMainFile(WriteFile(UniqueName("endless") + ".nc", c.program));
        parser->Bind(stage.get(), &machine);
        EXPECT_EQ(parser->ExecuteProgram("%"), StopError);
        EXPECT_EQ(parser->GetErrorCode(), c.code) << parser->GetMessageText();
        EXPECT_EQ(parser->GetExecutedLines(), 20001);
    }
}

TEST_F(LongRunTest, LineLimitBindsOnlyPreviews)
{
    const std::string program = "%\nREPEAT=1000\nG0 X1\nNEXT\n";
    ASSERT_EQ(Run(program, 0), StopEndOfRange) << parser->GetMessageText();
    const int64_t lines = parser->GetExecutedLines();
    EXPECT_GE(lines, 2001);
    // The start and end macros count too. A preview with exactly that limit
    // completes, one stopped inside the loop reports the limit; a machine run
    // is not bounded.
    for (const auto& [machineType, limit, reason] :
         {std::tuple{0, lines, int(StopEndOfRange)}, std::tuple{0, int64_t{1500}, int(StopError)},
          std::tuple{1, int64_t{10}, int(StopEndOfRange)}}) {
        SCOPED_TRACE(testing::Message() << "machine type " << machineType << " limit " << limit);
        stage = std::make_unique<RecordingStage>(machineType);
        stage->SetMachineState(&machine);
        parser = std::make_unique<GCodeParser>();
        parser->SetPreviewLineLimit(limit);
        EXPECT_EQ(RunAgain(program), reason) << parser->GetMessageText();
        if (reason == StopEndOfRange) {
            EXPECT_EQ(Moves().size(), 1000u);
        } else {
            EXPECT_EQ(parser->GetErrorCode(), GCodeParser::PreviewLineLimitCode);
        }
    }
}

TEST_F(LongRunTest, LoadingReportsProgressOnlyWhileAHookIsSet)
{
    const std::string path = WriteFile(UniqueName("load") + ".nc", "%\nG0 X1\nG0 X2\n");
    stage = std::make_unique<RecordingStage>(0);
    stage->SetMachineState(&machine);
    parser = std::make_unique<GCodeParser>();
    {
        CountingHook hook;
        parser->SetProgressHook(&hook);
        parser->LoadMainFile(path);
        EXPECT_GE(hook.calls, 1);
        // A break while loading reaches the caller and leaves no program behind.
        CountingHook breaking(1);
        parser->SetProgressHook(&breaking);
        EXPECT_THROW(parser->LoadMainFile(path), Error_t);
        EXPECT_EQ(parser->GetLineNumber(), 0);
    }
    // Binding drops the hook (freed above): a later load must not call it.
    parser->Bind(stage.get(), &machine);
    parser->LoadMainFile(path);
    parser->Bind(stage.get(), &machine);
    EXPECT_EQ(parser->ExecuteProgram("%"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(Moves().size(), 2u);
}

} // namespace
