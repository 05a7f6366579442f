#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ExecutionFixture.h"
#include "interpreter/BackEndAccess.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "support/OperatorMessages.h"
#include "support/TempFolder.h"
#include "support/UnwritableTableFile.h"

namespace {

class MacrosTest : public ExecutionFixture {
protected:
    std::vector<double> LineX() const
    {
        std::vector<double> xs;
        for (const auto& e : m_stage->Lines())
            xs.push_back(e.target[0]);
        return xs;
    }
};

TEST_F(MacrosTest, ProgramEventsRunTheirMacroFiles)
{
    m_machine.SetVar(701, 0);
    m_machine.SetVar(702, 0);
    ASSERT_EQ(Run("%\nG0 X1\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(701), 1.0);
    EXPECT_EQ(m_machine.GetVar(702), 1.0);
}

TEST_F(MacrosTest, CallRunsSubprogramsAndHandsTheirEndUp)
{
    WriteFile("Local.txt", "Simulation\nG0 X4\n");
    struct Case {
        const char* call;
        int reason;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"CALL \"Sub.txt\"", StopEndOfRange, {7, 2}},
        {"CALL \"sub.TXT\"", StopEndOfRange, {7, 2}}, // names match in any letter case
        {"CALL \"L1@Lab.txt\"", StopEndOfRange, {9, 2}},
        {"CALL \"Local.txt\"", StopEndOfRange, {4, 2}}, // the program's own folder
        // An end in the subprogram ends the caller with that reason, and is no missing file.
        {"CALL \"SubM30.txt\"", StopM30, {3}},
        {"CALL \"SubM2.txt\"", StopSubprogramEnd, {3}},
        {"CALL \"SubExit.txt\"", StopExit, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("%\n") + c.call + "\nG0 X2\n"), c.reason) << c.call << m_parser->GetMessageText();
        EXPECT_EQ(LineX(), c.xs) << c.call;
    }
    ASSERT_EQ(Run("%\nG0 X1\nCALL \"Missing.txt\"\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1058);
    ASSERT_EQ(Run("%\nCALL \"Sub.txt\" G0 X1\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1034);
}

TEST_F(MacrosTest, M98CallsALabelOfTheSameFile)
{
    ASSERT_EQ(Run("%\nM98 P100\nG0 X2\nM30\nO100\nG0 X5\nM99\n"), StopM30) << m_parser->GetMessageText();
    EXPECT_EQ(LineX(), (std::vector<double>{5, 2}));
    ASSERT_EQ(Run("%\nM99\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1061);
}

TEST_F(MacrosTest, NestingStopsOneLevelBeyondTheDeepest)
{
    ASSERT_EQ(Run("%\n#600=0\n#601=10\nCALL \"Nest.txt\"\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(600), 10.0);
    ASSERT_EQ(Run("%\n#600=0\n#601=11\nCALL \"Nest.txt\"\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -110);
    EXPECT_TRUE(MessagesContain("max. subprogram nesting level exceeded"));
}

TEST_F(MacrosTest, ErrorInsideAMacroIsReportedAtTheCallingLine)
{
    ASSERT_EQ(Run("%\nG0 X5\nCALL \"SubError.txt\"\nG0 X2\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -110);
    EXPECT_NE(m_parser->GetMessageText().find("line 3 "), std::string::npos) << m_parser->GetMessageText();
    EXPECT_TRUE(MessagesContain("Error in subprogram/macro: SubError.txt"));
    EXPECT_EQ(LineX(), (std::vector<double>{5, 1}));
}

TEST_F(MacrosTest, ToolChangeSelectsTheToolAndRunsTheMacroOfItsMode)
{
    AddTool(2, 0, 12.5);
    for (const int mode : {0, 1}) {
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.ToolChangeMode = mode; });
        m_machine.SetVar(720, 0);
        ASSERT_EQ(Run("%\nT2 M6\n"), StopEndOfRange) << mode << m_parser->GetMessageText();
        EXPECT_EQ(m_machine.GetVar(720), mode == 0 ? 66.0 : 6.0) << mode;
        EXPECT_EQ(CountCmd('M', 6), 2) << mode; // always M6 down the chain, before and after the macro
        EXPECT_EQ(CountCmd('M', 66), 0) << mode;
        EXPECT_EQ(m_machine.GetVar(920), 2.0) << mode;
        EXPECT_EQ(m_machine.GetVar(925), 12.5) << mode;
        EXPECT_EQ(m_parser->GetState()->GetCurrTool(), 2) << mode;
    }
    ASSERT_EQ(Run("%\nT3 M6\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1043);
    // Mode 2 accepts a missing tool and runs no macro.
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.ToolChangeMode = 2; });
    m_machine.SetVar(720, 0);
    ASSERT_EQ(Run("%\nT3 M6\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(720), 0.0);
}

TEST_F(MacrosTest, SpindleAndClampWordsFeedTheirMacros)
{
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.SpindleDelay = 1.5; });
    m_machine.SetVar(710, -1);
    ASSERT_EQ(Run("%\nS1000 M3\nM5\nM3\n"), StopEndOfRange) << m_parser->GetMessageText();
    // M3 after M5 passes 0 as the speed at the last spindle command.
    EXPECT_EQ(m_machine.GetVar(710), 0.0);
    EXPECT_EQ(m_machine.GetVar(711), 1.5);
    ASSERT_EQ(Run("%\nS1000 M3\nM3\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(710), 1000.0); // the spindle already turned: the previous speed

    // M10 has a macro, which replaces the command; M11 has none: the command goes and a warning is printed.
    ASSERT_EQ(Run("%\nM10\nM11\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 0);
    EXPECT_EQ(CountCmd('M', 11), 1);
    EXPECT_EQ(m_machine.GetVar(740), 1.0);
    EXPECT_TRUE(MessagesContain("Warning: undefined macro"));
    EXPECT_TRUE(MessagesContain("M11.txt"));
    // Each call warns again, with the whole path.
    m_messages.Clear();
    ASSERT_EQ(Run("%\nM11\nM11\n"), StopEndOfRange) << m_parser->GetMessageText();
    const std::vector<std::string> lines = m_messages.Lines();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "Warning: undefined macro " + Utils::GetMacroFolder() + "/M11.txt"), 2);
}

// A missing macro folder is not searched again while its parent stays as it
// was; a folder made there, with a macro in it, serves the very next call.
TEST_F(MacrosTest, AMacroFolderMadeBetweenRunsServesTheNextCall)
{
    TempFolder root;
    ASSERT_TRUE(root.Create("macro_parent_"));
    const std::string folder = root.Path() + "/macros";
    // Unchanged for an hour: the parent's state stands for the missing folder.
    const timespec hourAgo{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, root.Path().c_str(), times, 0), 0);
    Utils::SetMacroFolder(folder);
    m_machine.SetVar(745, 0);
    ASSERT_EQ(Run("%\nM10\nM10\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 2);

    std::filesystem::create_directory(folder);
    std::ofstream(folder + "/M10.txt") << "Simulation\n#745=#745+1\n";
    ASSERT_EQ(Run("%\nM10\nM10\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 0);
    EXPECT_EQ(m_machine.GetVar(745), 2.0);
}

// A run looks each macro file up once; the next run of the same parser looks
// again, so a file put into the folder, or another folder set, between runs
// serves it.
TEST_F(MacrosTest, EachRunOfAParserLooksForTheMacroFilesAfresh)
{
    TempFolder root;
    ASSERT_TRUE(root.Create("macro_runs_"));
    const std::string first = root.Path() + "/first", second = root.Path() + "/second";
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(second);
    std::ofstream(second + "/m10.TXT") << "Simulation\n#745=#745+10\n";
    Utils::SetMacroFolder(first);
    m_machine.SetVar(745, 0);
    ASSERT_EQ(Run("%\nM10\nM10\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 2);

    std::ofstream(first + "/M10.txt") << "Simulation\n#745=#745+1\n";
    ASSERT_EQ(m_parser->ExecuteProgram("%"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 2); // no command beside the macro
    EXPECT_EQ(m_machine.GetVar(745), 2.0);

    Utils::SetMacroFolder(second);
    ASSERT_EQ(m_parser->ExecuteProgram("%"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(745), 22.0);

    std::filesystem::remove(second + "/m10.TXT");
    std::filesystem::remove(first + "/M10.txt");
    Utils::SetMacroFolder(first);
    ASSERT_EQ(RunAgain("%\nM10\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 3);
    EXPECT_EQ(m_machine.GetVar(745), 22.0);
}

TEST_F(MacrosTest, SwitchWordsNeedP)
{
    ASSERT_EQ(Run("%\nM50 P0\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 50), 2); // the word, and the end of the run switching it back
    ASSERT_EQ(Run("%\nM50\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1076);
    ASSERT_EQ(Run("%\nM12\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1001);
}

TEST_F(MacrosTest, DrillCycleRunsItsMacroWithTheDepth)
{
    m_machine.SetVar(730, 0);
    ASSERT_EQ(Run("%\nG0 X10 Y10 Z-1\nG81 X10 Y10 Z-5 R-1 F100\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(730), -5.0);
    // Every further hole of the modal cycle drills to the cycle's depth.
    m_machine.SetVar(730, 0);
    ASSERT_EQ(Run("%\nG0 X10 Y10 Z-1\nG81 X10 Y10 Z-5 R-1 F100\nZ-7\nX20\n"), StopEndOfRange)
        << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(730), -7.0);
    EXPECT_EQ(m_machine.GetVar(66), -7.0);
    ASSERT_EQ(Run("%\nG82 X10 Y10 Z-5 R-1 F100\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1000);
}

TEST_F(MacrosTest, LinesOfADeselectedToolAreSkippedUpToTheNextToolChange)
{
    AddTool(2);
    AddTool(3);
    TheToolTable().SetToolEnabled(2, true); // the job flag: tool 2 is left out of this job
    ASSERT_EQ(Run("%\nT2 M6\nG0 X1\nM8\nT3 M6\nG0 X2\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(LineX(), (std::vector<double>{2}));
    EXPECT_EQ(CountCmd('M', 8), 0);
    EXPECT_FALSE(m_parser->IsSkippingTool());
}

TEST_F(MacrosTest, ToolLinesStoreAndReselectTools)
{
    AddTool(2, 0, 12.5);
    // L52 makes a tool record of the tool variables; L51 selects the current tool again from the table.
    ASSERT_EQ(Run("%\nT2 M6\n#920=4\n#921=4\n#925=33\nL52\nL51\n"), StopEndOfRange) << m_parser->GetMessageText();
    ToolRecord rec;
    ASSERT_TRUE(TheToolTable().GetTool(rec, 4, 4));
    EXPECT_EQ(rec.len1, 33.0);
    EXPECT_EQ(m_parser->GetState()->GetCurrTool(), 4);
    EXPECT_EQ(m_machine.GetVar(925), 33.0);
    // L50 removes the tool of #920 and #921; reselecting it then fails.
    ASSERT_EQ(Run("%\nT4 M6\nL50\nL51\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1043);
    EXPECT_FALSE(TheToolTable().GetTool(rec, 4, 4));
}

TEST_F(MacrosTest, AToolStoredIntoAnUnwritableTableIsKeptAndReported)
{
    OperatorMessages messages;
    std::string path;
    {
        const UnwritableTableFile table(ToolTableFile, "ToolTable.txt");
        ASSERT_TRUE(table.IsOpen());
        path = table.Path();
        ASSERT_EQ(Run("%\n#920=4\n#921=4\n#925=33\nL52\n"), StopEndOfRange) << m_parser->GetMessageText();
    }
    ToolRecord rec;
    ASSERT_TRUE(TheToolTable().GetTool(rec, 4, 4)) << "kept for this run";
    EXPECT_EQ(rec.len1, 33.0);
    EXPECT_EQ(messages.SaveFailures(path), 1);
}

// A back-end whose state word reports a stop that arrived while stops were deferred:
// from the start when state is set, or from the first program line when armed.
class DeferringStage : public RecordingStage, public BackEndAccess {
public:
    double GetSpindleOverride() const override { return 50.0; }
    int GetState() const override { return state; }
    void SetHomedMask(int) override {}
    void SetLine(int line) override
    {
        RecordingStage::SetLine(line);
        if (armed)
            state = BackEndAccess::DeferredBreak;
    }
    int state = 0;
    bool armed = false;
};

TEST_F(MacrosTest, StopDeferredDuringAMacroBreaksAfterIt)
{
    auto deferring = std::make_unique<DeferringStage>();
    DeferringStage* backEnd = deferring.get();
    m_stage = std::move(deferring);
    m_stage->SetMachineState(&m_machine);
    m_parser = std::make_unique<GCodeParser>();
    backEnd->armed = true;
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.SpindleDelay = 2.5; });
    m_machine.SetVar(711, 0);
    ASSERT_EQ(RunAgain("%\nS100 M3\nG0 X1\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -100);
    EXPECT_TRUE(m_stage->Lines().empty());
    EXPECT_EQ(m_machine.GetVar(711), 2.5); // the spindle delay argument reached the macro
    // M53 P0 holds no stop back: the stop is taken after the macro all the same.
    backEnd->state = 0; // a new run starts without the stop of the last one
    m_machine.SetVar(711, 0);
    ASSERT_EQ(RunAgain("%\nM53 P0\nS100 M3\nG0 X1\n"), StopError) << m_parser->GetMessageText();
    EXPECT_EQ(m_parser->GetErrorCode(), -100);
    EXPECT_TRUE(m_stage->Lines().empty());
    EXPECT_EQ(m_machine.GetVar(711), 2.5);
}

TEST_F(MacrosTest, StopDeferredDuringTheStartMacroBreaksBeforeTheFirstLine)
{
    auto deferring = std::make_unique<DeferringStage>();
    DeferringStage* backEnd = deferring.get();
    m_stage = std::move(deferring);
    m_stage->SetMachineState(&m_machine);
    m_parser = std::make_unique<GCodeParser>();
    m_machine.SetVar(701, 0);
    backEnd->state = BackEndAccess::DeferredBreak;
    ASSERT_EQ(RunAgain("%\nM53 P0\nG0 X1\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -100);
    EXPECT_EQ(m_machine.GetVar(701), 1.0); // the start macro ran to its end
    EXPECT_TRUE(m_stage->Lines().empty());
    for (const auto& e : m_stage->events)
        EXPECT_NE(e.kind, RecordingStage::Kind::SetLine) << "no program line may start";
    // Without the pending stop the same program runs.
    backEnd->state = 0;
    ASSERT_EQ(RunAgain("%\nM53 P0\nG0 X1\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_stage->Lines().size(), 1u);
}

TEST_F(MacrosTest, ToolSelectionSetsOverridesAndTheKnifeMode)
{
    AddTool(2);
    AddTool(5, 13); // a knife
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.DoReplaceF = true;
        s.ReplaceFby = 300;
    });
    // The program's F words are ignored while the replacement holds.
    ASSERT_EQ(Run("%\nT2 M6\nG1 X10 F600\n"), StopEndOfRange) << m_parser->GetMessageText();
    ASSERT_FALSE(m_stage->Lines().empty());
    EXPECT_NEAR(m_stage->Lines().back().feed, 5.0, 1e-12);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.DoReplaceF = false; });

    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = MachineKinds::KnifeCutter; });
    ASSERT_EQ(Run("%\nT5 M6\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_TRUE(m_machine.IsTangentialMode());
    ASSERT_EQ(Run("%\nT2 M6\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_FALSE(m_machine.IsTangentialMode());
}

// A new run takes the data of the machine's selected tool from the table again,
// without a T word: a table edit since the last run counts.
TEST_F(MacrosTest, BindingReselectsTheMachinesTool)
{
    ToolRecord rec;
    rec.numT = rec.numP = 6;
    rec.type = 13; // a knife
    rec.len1 = 20;
    rec.useTime = 77;
    TheToolTable().AddTool(rec);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MachineType = MachineKinds::KnifeCutter; });
    m_machine.SetVar(920, 6);
    m_machine.SetVar(921, 6);
    m_machine.SetVar(925, 99); // a stale length
    ASSERT_EQ(Run("%\nG1 X10 F600\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(925), 20.0);
    EXPECT_TRUE(m_machine.IsTangentialMode());
    EXPECT_GT(CountCmd('T', -1), 0) << "the selection is passed down the chain";
    EXPECT_EQ(CountCmd('#', 929), 0) << "the use time is loaded only by a tool change";
    // A tool the table no longer has leaves the machine's data as they were.
    m_machine.SetVar(920, 8);
    m_machine.SetVar(921, 8);
    ASSERT_EQ(Run("%\nG1 X10 F600\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_machine.GetVar(925), 20.0);
    EXPECT_EQ(CountCmd('T', -1), 0);
    // A bind alone drives nothing: it may come from a thread that must not
    // (a preview's worker hands the parser back to the machine).
    m_machine.SetVar(920, 6);
    m_machine.SetVar(921, 6);
    m_stage->events.clear();
    m_parser->Bind(m_stage.get(), &m_machine);
    EXPECT_TRUE(m_stage->events.empty());
    ASSERT_EQ(m_parser->ExecuteProgram("%"), StopEndOfRange);
    EXPECT_GT(CountCmd('T', -1), 0) << "taken up when the run starts";
}

TEST_F(MacrosTest, TorchHeightCommandTakesItsLimitsOnlyInsideTheZRange)
{
    struct Case {
        const char* line;
        double value, lower, upper;
    };
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.MachineType = MachineKinds::PlasmaCutter;
        s.ThcDivider = 10;
    });
    m_machine.SetVar(981, 2.0);
    const Case cases[] = {
        {"M46 I-40 J-5", 2, -40, -5},
        {"M46 I-60 J5", 2, -50, 0},   // outside the Z range: the limits stand
        {"M46 I-10 J-20", 2, -10, 0}, // the upper limit must lie above the lower one
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("%\n") + c.line + "\n"), StopEndOfRange) << c.line << m_parser->GetMessageText();
        const StateCmd* thc = nullptr;
        const auto cmds = m_stage->Cmds();
        for (const StateCmd& cmd : cmds)
            if (cmd.code == 'M' && cmd.num == 46)
                thc = &cmd;
        ASSERT_NE(thc, nullptr) << c.line;
        EXPECT_EQ(thc->arg, c.value) << c.line;
        EXPECT_EQ(thc->argB, c.lower) << c.line;
        EXPECT_EQ(thc->argC, c.upper) << c.line;
    }
}

} // namespace
