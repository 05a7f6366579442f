#include <string>
#include <vector>

#include "ExecutionFixture.h"

namespace {

class MacrosTest : public ExecutionFixture {
protected:
    std::vector<double> LineX() const
    {
        std::vector<double> xs;
        for (const auto& e : stage->Lines())
            xs.push_back(e.target[0]);
        return xs;
    }
};

TEST_F(MacrosTest, ProgramEventsRunTheirMacroFiles)
{
    machine.SetVar(701, 0);
    machine.SetVar(702, 0);
    ASSERT_EQ(Run("%\nG0 X1\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(machine.GetVar(701), 1.0);
    EXPECT_EQ(machine.GetVar(702), 1.0);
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
        {"CALL \"sub.TXT\"", StopEndOfRange, {7, 2}},  // names match in any letter case
        {"CALL \"L1@Lab.txt\"", StopEndOfRange, {9, 2}},
        {"CALL \"Local.txt\"", StopEndOfRange, {4, 2}},  // the program's own folder
        // An end in the subprogram ends the caller with that reason, and is no missing file.
        {"CALL \"SubM30.txt\"", StopM30, {3}},
        {"CALL \"SubM2.txt\"", StopSubprogramEnd, {3}},
        {"CALL \"SubExit.txt\"", StopExit, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("%\n") + c.call + "\nG0 X2\n"), c.reason) << c.call << parser->GetMessageText();
        EXPECT_EQ(LineX(), c.xs) << c.call;
    }
    ASSERT_EQ(Run("%\nG0 X1\nCALL \"Missing.txt\"\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1058);
    ASSERT_EQ(Run("%\nCALL \"Sub.txt\" G0 X1\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1034);
}

TEST_F(MacrosTest, M98CallsALabelOfTheSameFile)
{
    ASSERT_EQ(Run("%\nM98 P100\nG0 X2\nM30\nO100\nG0 X5\nM99\n"), StopM30) << parser->GetMessageText();
    EXPECT_EQ(LineX(), (std::vector<double>{5, 2}));
    ASSERT_EQ(Run("%\nM99\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1061);
}

TEST_F(MacrosTest, NestingStopsOneLevelBeyondTheDeepest)
{
    ASSERT_EQ(Run("%\n#600=0\n#601=10\nCALL \"Nest.txt\"\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(machine.GetVar(600), 10.0);
    ASSERT_EQ(Run("%\n#600=0\n#601=11\nCALL \"Nest.txt\"\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -110);
    EXPECT_TRUE(MessagesContain("max. subprogram nesting level exceeded"));
}

TEST_F(MacrosTest, ErrorInsideAMacroIsReportedAtTheCallingLine)
{
    ASSERT_EQ(Run("%\nG0 X5\nCALL \"SubError.txt\"\nG0 X2\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -110);
    EXPECT_NE(parser->GetMessageText().find("line 3 "), std::string::npos) << parser->GetMessageText();
    EXPECT_TRUE(MessagesContain("Error in subprogram/macro: SubError.txt"));
    EXPECT_EQ(LineX(), (std::vector<double>{5, 1}));
}

TEST_F(MacrosTest, ToolChangeSelectsTheToolAndRunsTheMacroOfItsMode)
{
    AddTool(2, 0, 12.5);
    for (const int mode : {0, 1}) {
        TheGeneralSettings.ToolChangeMode = mode;
        machine.SetVar(720, 0);
        ASSERT_EQ(Run("%\nT2 M6\n"), StopEndOfRange) << mode << parser->GetMessageText();
        EXPECT_EQ(machine.GetVar(720), mode == 0 ? 66.0 : 6.0) << mode;
        EXPECT_EQ(CountCmd('M', 6), 2) << mode;  // always M6 down the chain, before and after the macro
        EXPECT_EQ(CountCmd('M', 66), 0) << mode;
        EXPECT_EQ(machine.GetVar(920), 2.0) << mode;
        EXPECT_EQ(machine.GetVar(925), 12.5) << mode;
        EXPECT_EQ(parser->GetState()->GetCurrTool(), 2) << mode;
    }
    ASSERT_EQ(Run("%\nT3 M6\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1043);
    // Mode 2 accepts a missing tool and runs no macro.
    TheGeneralSettings.ToolChangeMode = 2;
    machine.SetVar(720, 0);
    ASSERT_EQ(Run("%\nT3 M6\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(machine.GetVar(720), 0.0);
}

TEST_F(MacrosTest, SpindleAndClampWordsFeedTheirMacros)
{
    TheGeneralSettings.SpindleDelay = 1.5;
    machine.SetVar(710, -1);
    ASSERT_EQ(Run("%\nS1000 M3\nM5\nM3\n"), StopEndOfRange) << parser->GetMessageText();
    // M3 after M5 passes 0 as the speed at the last spindle command.
    EXPECT_EQ(machine.GetVar(710), 0.0);
    EXPECT_EQ(machine.GetVar(711), 1.5);
    ASSERT_EQ(Run("%\nS1000 M3\nM3\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(machine.GetVar(710), 1000.0);  // the spindle already turned: the previous speed

    // M10 has a macro, which replaces the command; M11 has none: the command goes and a warning is printed.
    ASSERT_EQ(Run("%\nM10\nM11\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 10), 0);
    EXPECT_EQ(CountCmd('M', 11), 1);
    EXPECT_EQ(machine.GetVar(740), 1.0);
    EXPECT_TRUE(MessagesContain("Warning: undefined macro"));
    EXPECT_TRUE(MessagesContain("M11.txt"));
}

TEST_F(MacrosTest, SwitchWordsNeedP)
{
    ASSERT_EQ(Run("%\nM50 P0\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(CountCmd('M', 50), 2);  // the word, and the end of the run switching it back
    ASSERT_EQ(Run("%\nM50\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1076);
    ASSERT_EQ(Run("%\nM12\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1001);
}

TEST_F(MacrosTest, DrillCycleRunsItsMacroWithTheDepth)
{
    machine.SetVar(730, 0);
    ASSERT_EQ(Run("%\nG0 X10 Y10 Z-1\nG81 X10 Y10 Z-5 R-1 F100\n"), StopEndOfRange) << parser->GetMessageText();
    EXPECT_EQ(machine.GetVar(730), -5.0);
    ASSERT_EQ(Run("%\nG82 X10 Y10 Z-5 R-1 F100\n"), StopError);
    EXPECT_EQ(parser->GetErrorCode(), -1000);
}

}  // namespace
