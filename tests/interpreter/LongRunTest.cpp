#include "ExecutionFixture.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"

#include <gtest/gtest.h>

namespace {

// Counts its polls and breaks the run at the given poll, as a cancelled
// progress dialog does.
class CountingHook : public CallBackHook {
public:
    explicit CountingHook(int breakAtPoll = 0) : breakAt(breakAtPoll) {}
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
        for (MachineType machineType : {MachineType::Simulation, MachineType::Preview}) {
            CountingHook hook(5);
            m_stage = std::make_unique<RecordingStage>(machineType);
            m_stage->SetMachineState(&m_machine);
            m_parser = std::make_unique<GCodeParser>();
            m_parser->LoadMainFile(WriteFile(UniqueName("long_run") + ".nc", c.program));
            m_parser->Bind(m_stage.get(), &m_machine);
            m_parser->SetProgressHook(&hook);
            EXPECT_EQ(m_parser->ExecuteProgram("%"), StopError);
            EXPECT_EQ(m_parser->GetErrorCode(), -100) << m_parser->GetMessageText();
            EXPECT_EQ(hook.calls, 5);
            // Loading the start macro may take one poll of its own.
            EXPECT_GE(m_parser->GetExecutedLines(), 4000);
            EXPECT_LE(m_parser->GetExecutedLines(), 5000);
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
        {"repeat", "%\nREPEAT=2000000000\n#1=#1+1\nNEXT\n", CodeNumber(ErrorCode::PreviewLineLimitReached)},
        // The caller reports the subprogram's error as its own -110 after printing it.
        {"endless loop in a subprogram",
         "%\nREPEAT=2000000000\nM98 P100\nNEXT\nM30\nO100\nREPEAT=2000000000\n#1=#1+1\nNEXT\nM99\n", -110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_stage = std::make_unique<RecordingStage>(MachineType::Preview);
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        m_parser->SetPreviewLineLimit(20000);
        m_parser->LoadMainFile(WriteFile(UniqueName("endless") + ".nc", c.program));
        m_parser->Bind(m_stage.get(), &m_machine);
        EXPECT_EQ(m_parser->ExecuteProgram("%"), StopError);
        EXPECT_EQ(m_parser->GetErrorCode(), c.code) << m_parser->GetMessageText();
        EXPECT_EQ(m_parser->GetExecutedLines(), 20001);
    }
}

TEST_F(LongRunTest, LineLimitBindsOnlyPreviews)
{
    const std::string program = "%\nREPEAT=1000\nG0 X1\nNEXT\n";
    ASSERT_EQ(Run(program, MachineType::Preview), StopEndOfRange) << m_parser->GetMessageText();
    const int64_t lines = m_parser->GetExecutedLines();
    EXPECT_GE(lines, 2001);
    // The start and end macros count too. A preview with exactly that limit
    // completes, one stopped inside the loop reports the limit; a machine run
    // is not bounded.
    for (const auto& [machineType, limit, reason] :
         {std::tuple{MachineType::Preview, lines, int(StopEndOfRange)},
          std::tuple{MachineType::Preview, int64_t{1500}, int(StopError)},
          std::tuple{MachineType::Simulation, int64_t{10}, int(StopEndOfRange)}}) {
        SCOPED_TRACE(testing::Message() << "machine type " << static_cast<int>(machineType) << " limit " << limit);
        m_stage = std::make_unique<RecordingStage>(machineType);
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<GCodeParser>();
        m_parser->SetPreviewLineLimit(limit);
        EXPECT_EQ(RunAgain(program), reason) << m_parser->GetMessageText();
        if (reason == StopEndOfRange) {
            EXPECT_EQ(Moves().size(), 1000u);
        } else {
            EXPECT_EQ(m_parser->GetErrorCode(), CodeNumber(ErrorCode::PreviewLineLimitReached));
        }
    }
}

TEST_F(LongRunTest, LoadingReportsProgressOnlyWhileAHookIsSet)
{
    const std::string path = WriteFile(UniqueName("load") + ".nc", "%\nG0 X1\nG0 X2\n");
    m_stage = std::make_unique<RecordingStage>(MachineType::Preview);
    m_stage->SetMachineState(&m_machine);
    m_parser = std::make_unique<GCodeParser>();
    {
        CountingHook hook;
        m_parser->SetProgressHook(&hook);
        m_parser->LoadMainFile(path);
        EXPECT_GE(hook.calls, 1);
        // A break while loading reaches the caller and leaves no program behind.
        CountingHook breaking(1);
        m_parser->SetProgressHook(&breaking);
        EXPECT_THROW(m_parser->LoadMainFile(path), Error_t);
        EXPECT_EQ(m_parser->GetLineNumber(), 0);
    }
    // Binding drops the hook (freed above): a later load must not call it.
    m_parser->Bind(m_stage.get(), &m_machine);
    m_parser->LoadMainFile(path);
    m_parser->Bind(m_stage.get(), &m_machine);
    EXPECT_EQ(m_parser->ExecuteProgram("%"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(Moves().size(), 2u);
}

} // namespace
