#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "GeometryFixture.h"
#include "coordinates/SurfaceMapping.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/TextCatalog.h"
#include "interpreter/TextControl.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "support/OperatorMessages.h"
#include "support/RecordingStage.h"
#include "support/UnwritableTableFile.h"

namespace {

using Kind = RecordingStage::Kind;

// Records the macros the run asks for instead of running macro files.
class MacroParser : public GCodeParser {
public:
    using GCodeParser::GCodeParser;

    struct Call {
        std::string name;
        std::vector<double> args;
    };
    std::vector<Call> calls;
    bool present = false;
    // Raised from inside the named macro, as a failing macro file does.
    std::string failIn;
    int32_t failCode = 0;

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Call& c : calls)
            names.push_back(c.name);
        return names;
    }

protected:
    bool RunMacroIfPresent(const std::string& name) override
    {
        calls.push_back({name, GetMacroArgs()});
        if (name == failIn)
            ThrowError(Error_t(failCode));
        return present;
    }
};

// Runs programs from temporary files into a recording stage bound to a
// machine state of its own, the way a back-end is bound.
class ProgramRunTest : public GeometryFixture {
protected:
    void SetUp() override
    {
        GeometryFixture::SetUp();
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
            s.MinS = 0;
            s.MaxS = 24000;
            s.ModalG53 = 0;
            s.StopOnError = false;
            s.ignoreZPreview = false;
            s.DisplayInch = false;
            s.CenterTolerance = 0.01;
        });
        TheSettingsStore().EditAxisParameters([](AxisParameters& p) {
            for (AxisVector& w : p.WorkOffset)
                w = AxisVector();
        });
    }

    void TearDown() override
    {
        std::remove(m_path.c_str());
        GeometryFixture::TearDown();
    }

    // Loads text as the main program, binds the parser and runs it.
    int Run(const std::string& text, MachineType machineType = MachineType::Simulation)
    {
        std::ofstream(m_path, std::ios::binary) << text;
        m_stage = std::make_unique<RecordingStage>(machineType);
        m_stage->SetMachineState(&m_machine);
        m_parser = std::make_unique<MacroParser>();
        m_parser->LoadMainFile(m_path);
        m_parser->Bind(m_stage.get(), &m_machine);
        m_configure(*m_parser);
        return m_parser->ExecuteProgram("%");
    }

    std::vector<double> LineX() const
    {
        std::vector<double> xs;
        for (const auto& e : m_stage->Lines())
            xs.push_back(e.target[0]);
        return xs;
    }

    // One file per process: several builds may run these tests at once.
    std::string m_path = ::testing::TempDir() + "program_run_test_" + std::to_string(::getpid()) + ".nc";
    MachineState m_machine{"Machine"};
    std::unique_ptr<RecordingStage> m_stage;
    std::unique_ptr<MacroParser> m_parser;
    std::function<void(GCodeParser&)> m_configure = [](GCodeParser&) {};
};

TEST_F(ProgramRunTest, OneLineBreakingAWordRuleStopsWithItsCode)
{
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"G1 G0 X1", -1016},
        {"G17 G18", -1016},
        {"G54 G55", -1016},
        {"X10 X20", -1007},
        {"M3 M8", -1017},
        {"S100 S200", -1018},
        {"T1 T2", -1019},
        {"G1 N10 X1", -1020},
        {"O100", -1021},
        {"G99", -1000},
        {"G45", -1000},
        {"E5", -1005},
        {"M12", -1001},
        {"G10 L20", -1028},
        {"L7", -1029},
        {"G0 X1 L0", -1028},
        {"G0 X1 UNTIL #1=0", -1032},
        {"F0", -1008},
        {"G1 X1 F0.1", -1008},
        {"#I1=1", -1046},
        {"#5", -1045},
        {"P12=1", -1009},
        {"G1 X1 I1 F100", -1037},
        {"G2 X10 F100", -1040},
        {"G1 X1", -1041},
        {"X5", -1036},
    };
    for (const Case& c : cases) {
        m_machine.SetLetterVar('G', -1.0);
        m_machine.SetLetterVar('F', 0.0);
        EXPECT_EQ(Run(std::string("%\n") + c.line + "\n"), StopError) << c.line;
        EXPECT_EQ(m_parser->GetErrorCode(), c.code) << c.line;
        EXPECT_TRUE(m_stage->Lines().empty()) << c.line;
    }
}

TEST_F(ProgramRunTest, AcceptedWordOrdersRunTheirMove)
{
    struct Case {
        const char* line;
        bool rapid;
    };
    const Case cases[] = {
        {"N10 G1 X5 F120", false},      {"G90 G17 G1 X5 F120", false},
        {"G1.9 X5 F120", false}, // the integer part: G1
        {"G71 G94 G97 G0 X5", true},    {"X=2+3 G0", true},
        {"G0 X5 (a comment) Y0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("%\n") + c.line + "\n"), StopEndOfRange)
            << c.line << ": " << m_parser->GetMessageText();
        ASSERT_EQ(m_stage->Lines().size(), 1u) << c.line;
        const auto move = m_stage->Lines()[0];
        EXPECT_DOUBLE_EQ(move.target[0], 5) << c.line;
        EXPECT_EQ(move.rapid, c.rapid) << c.line;
        EXPECT_NEAR(move.feed, c.rapid ? -1.0 : 2.0, 1e-12) << c.line;
    }
}

TEST_F(ProgramRunTest, InchProgramsScaleAxesFeedAndRadius)
{
    ASSERT_EQ(Run("%\nG20\nG1 X1 A1 F10\nR1 G2 X3 Y0\n"), StopEndOfRange) << m_parser->GetMessageText();
    ASSERT_EQ(m_stage->Lines().size(), 1u);
    const auto line = m_stage->Lines()[0];
    EXPECT_DOUBLE_EQ(line.target[0], 25.4);
    EXPECT_DOUBLE_EQ(line.target[3], 25.4);
    EXPECT_DOUBLE_EQ(line.feed, 254.0 / 60.0);
    // R before G2 is still a radius in inches: a half circle over the 2 inch chord.
    ASSERT_EQ(m_stage->Arcs().size(), 1u);
    const auto arc = m_stage->Arcs()[0];
    EXPECT_DOUBLE_EQ(arc.target[0], 76.2);
    EXPECT_NEAR(arc.centre.x, 50.8, 1e-9);
    EXPECT_NEAR(arc.centre.y, 0.0, 1e-9);
    EXPECT_EQ(arc.plane, 2);
    EXPECT_TRUE(arc.clockwise);
    EXPECT_TRUE(m_machine.GetModeBit(MsbInchUnits));
}

TEST_F(ProgramRunTest, FeedAboveTheAxesIsClampedWithOneMessagePerRun)
{
    // The fastest axis (A) allows 90 units/s: 5400 per minute.
    ASSERT_EQ(Run("%\nG1 X1 F9000\nX2 F9000\nX3 F6000\n"), StopEndOfRange);
    ASSERT_EQ(m_stage->Lines().size(), 3u);
    for (const auto& e : m_stage->Lines())
        EXPECT_DOUBLE_EQ(e.feed, 90.0);
    ASSERT_EQ(m_messages.Count(), 1);
    EXPECT_EQ(m_messages.ItemText(0), "F=9000.000 is above upper limit of 5400.000");

    // The next run reports again; a feed below the minimum is an error with its message.
    ASSERT_EQ(Run("%\nG1 X1 F9000\nX2 F0.1\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1008);
    ASSERT_EQ(m_messages.Count(), 3);
    EXPECT_EQ(m_messages.ItemText(1), "F=9000.000 is above upper limit of 5400.000");
    EXPECT_EQ(m_messages.ItemText(2), "F=0.100 is below lower limit of 0.600");
}

TEST_F(ProgramRunTest, PreviewCountsAndMarksRangeErrorsWhileAMachineRunStops)
{
    const std::string program = "%\nG0 X10\nG0 X150\nG0 Y250\nG0 X20 Y10\nG0 X30\n";
    ASSERT_EQ(Run(program, MachineType::Preview), StopError);
    EXPECT_EQ(m_parser->GetRangeErrorCount(), 2);
    EXPECT_EQ(m_parser->GetFirstRangeFlags(), 256 + 0);
    EXPECT_EQ(m_parser->GetErrorCode(), -1008);
    EXPECT_NE(m_parser->GetMessageText().find("line 3 column"), std::string::npos) << m_parser->GetMessageText();
    // Every move is drawn, the ones outside the limits marked from the first bad line to the next clean one.
    EXPECT_EQ(LineX(), (std::vector<double>{10, 150, 150, 20, 30}));
    std::vector<std::string> order;
    for (const auto& e : m_stage->events) {
        if (e.kind == Kind::ErrorMark)
            order.push_back(e.value ? "mark" : "clear");
        else if (e.kind == Kind::Line)
            order.push_back(std::to_string(static_cast<int>(e.target[0])));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"10", "mark", "150", "150", "20", "clear", "30"}));
    // The explanation of the first violation only, with the axis limit.
    ASSERT_EQ(m_messages.Count(), 2);
    EXPECT_EQ(m_messages.ItemText(0), "X=150.000 is above upper limit of 100.000");
    EXPECT_EQ(m_messages.ItemText(1), "X=150.000 = 150.000 > axis limit 100.000");
    EXPECT_EQ(m_parser->PreviewRangeDetail(), "The toolpath was outside the upper(1) limit of axis X.\n");
    int asked = 0;
    EXPECT_TRUE(m_parser->CheckPreviewRange([&](const std::string& text, const std::string& caption) {
        ++asked;
        EXPECT_EQ(caption, "Range Error");
        EXPECT_NE(text.find("outside the upper(1) limit of axis X"), std::string::npos);
        return true;
    }));
    EXPECT_EQ(asked, 1);

    ASSERT_EQ(Run(program, MachineType::Simulation), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1008);
    EXPECT_EQ(LineX(), (std::vector<double>{10}));
    EXPECT_EQ(m_stage->Count(Kind::ErrorMark), 0);

    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.StopOnError = true; });
    ASSERT_EQ(Run(program, MachineType::Preview), StopError);
    EXPECT_EQ(LineX(), (std::vector<double>{10}));
}

TEST_F(ProgramRunTest, KeepOutAreaStopsAMachineRunWithItsOwnCode)
{
    SetKeepOut(XyzVector(80, 150, -20), XyzVector(100, 200, 0));
    ASSERT_EQ(Run("%\nG0 X50 Y170 Z-10\nG0 X90\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1062);
    EXPECT_EQ(m_stage->Lines().size(), 1u);
}

TEST_F(ProgramRunTest, MissingPercentLineFailsWithItsCode)
{
    EXPECT_EQ(Run("G0 X1\nG0 X2\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1057);
    EXPECT_TRUE(m_stage->Lines().empty());
    EXPECT_NE(m_parser->GetMessageText().find(" line "), std::string::npos);
    // The run never began: no phase reaches the chain.
    EXPECT_EQ(m_stage->Count(Kind::Start), 0);
    EXPECT_EQ(m_stage->Count(Kind::Stop), 0);
    EXPECT_EQ(m_stage->Count(Kind::End), 0);

    // A '%' with no line after it starts nothing either: refused the same
    // way, at the mark's line, never a run that ended.
    struct Row {
        const char* program;
        int markLine;
    };
    for (const Row& r : {Row{"G0 X1\nG1 X2 F100\nM30\n%\n", 4}, Row{"%\n", 1}, Row{"%", 1}}) {
        SCOPED_TRACE(r.program);
        EXPECT_EQ(Run(r.program), StopError);
        EXPECT_EQ(m_parser->GetErrorCode(), -1057);
        int line = 0, column = 0, length = 0;
        m_parser->GetErrorPos(line, column, length);
        EXPECT_EQ(line, r.markLine);
        EXPECT_TRUE(m_stage->Lines().empty());
        EXPECT_EQ(m_stage->Count(Kind::Start), 0);
    }
}

// A program read in place from its file that is rewritten while it runs stops
// with a reported error where the change begins; it does not end as if done,
// and it runs no line of the new version.
TEST_F(ProgramRunTest, ProgramFileRewrittenWhileRunningStopsTheRun)
{
    std::string program = "%\nG1 F1000\n";
    for (int i = 1; i <= 20000; ++i)
        program += "G1 X" + std::to_string(i % 50) + "\n";
    std::ofstream(m_path, std::ios::binary) << program;
    m_stage = std::make_unique<RecordingStage>(MachineType::Simulation);
    m_stage->SetMachineState(&m_machine);
    m_parser = std::make_unique<MacroParser>();
    m_parser->GetText()->SetStreamFrom(0);
    m_parser->LoadMainFile(m_path);
    m_parser->Bind(m_stage.get(), &m_machine);
    int moves = 0;
    m_stage->afterMove = [&] {
        if (++moves == 10) {
            std::string changed = program;
            std::replace(changed.begin(), changed.end(), 'X', 'Y');
            std::ofstream(m_path, std::ios::binary | std::ios::in) << changed;
        }
    };
    EXPECT_EQ(m_parser->ExecuteProgram("%"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), CodeNumber(ErrorCode::ProgramFileChanged));
    EXPECT_NE(m_parser->GetMessageText().find(Error_t(ErrorCode::ProgramFileChanged).GetText()), std::string::npos);
    const std::vector<double> xs = LineX();
    ASSERT_GT(xs.size(), 10u);
    EXPECT_LT(xs.size(), 20000u);
    for (size_t k = 0; k < xs.size(); ++k)
        ASSERT_EQ(xs[k], static_cast<double>((k + 1) % 50)) << "move " << k << " is not of the loaded text";
}

// A probed surface map that the program switches on but whose surface cannot
// be built stops the run at the L49, with the reason among the messages: the
// moves after it would otherwise cut without the correction asked for.
TEST_F(ProgramRunTest, SurfaceMapThatCannotBeSwitchedOnStopsTheRunBeforeTheNextMove)
{
    SurfaceMapping& map = TheSurfaceMapping();
    map.Clear();
    // The map and the switch of each work offset belong to the process: off again for the next case.
    struct Restore {
        MachineState& machine;
        ~Restore()
        {
            TheSurfaceMapping().Clear();
            machine.SetCurrOffsetFromFile(1);
            machine.SetSurfaceMapping(false);
        }
    } restore{m_machine};
    ASSERT_TRUE(map.SetBoundaries(0, 0, 10, 10, 3, 3));
    // Finite heights whose border average overflows: the numerics refuse the surface.
    ASSERT_TRUE(map.SetValue(0, 0, 1.7e308));
    ASSERT_TRUE(map.SetValue(1, 0, -1.7e308));
    const std::string program = "%\nG54\nK1\nL49\nG1 X5 Y5 F600\nM2\n";
    EXPECT_EQ(Run(program), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), CodeNumber(ErrorCode::SurfaceMapNotOn));
    EXPECT_TRUE(m_stage->Lines().empty());
    ASSERT_GE(m_messages.Count(), 1);
    EXPECT_NE(m_messages.ItemText(m_messages.Count() - 1).find("could not be built"), std::string::npos)
        << m_messages.ItemText(m_messages.Count() - 1);

    // Switching it off, or on in machine coordinates where no map applies, runs on;
    // so does a map that builds.
    EXPECT_EQ(Run("%\nG54\nK0\nL49\nG1 X5 Y5 F600\nM2\n"), StopProgramEnd);
    EXPECT_EQ(Run("%\nG53\nK1\nL49\nG1 X5 Y5 F600\nM2\n"), StopProgramEnd);
    ASSERT_TRUE(map.SetValue(0, 0, 0.0));
    ASSERT_TRUE(map.SetValue(1, 0, 0.0));
    // Its file cannot be written: the map holds, and the operator is told.
    OperatorMessages messages;
    std::string path;
    {
        const UnwritableTableFile table(SpindleMappingFile, "SpindleMapping.txt");
        ASSERT_TRUE(table.IsOpen());
        path = table.Path();
        EXPECT_EQ(Run(program), StopProgramEnd);
    }
    EXPECT_TRUE(map.IsEnabled());
    EXPECT_EQ(m_stage->Lines().size(), 1u);
    EXPECT_EQ(messages.SaveFailures(path), 1);
}

TEST_F(ProgramRunTest, ErrorMessageNamesTheLineAndColumnInItsFile)
{
    ASSERT_EQ(Run("%\nG0 X1\n\nG0 X2 E5\n"), StopError);
    int line = 0, column = 0, length = 0;
    m_parser->GetErrorPos(line, column, length);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(m_parser->GetMessageText(), Error_t(-1005).GetText() + " line 4 column " + std::to_string(column));
    EXPECT_EQ(column, 6) << "the E word";
    // The end macro of an error is PrgStop: StopProgram still comes, then EndProgram.
    EXPECT_EQ(m_stage->Count(Kind::Stop), 1);
    EXPECT_EQ(m_stage->Count(Kind::End), 1);

    // An error thrown by the chain itself is placed on the line being run.
    m_configure = [](GCodeParser&) {};
    std::ofstream(m_path) << "%\nG0 X1\nG0 X2\nG0 X3\n";
    m_stage = std::make_unique<RecordingStage>(MachineType::Simulation);
    m_stage->SetMachineState(&m_machine);
    m_stage->failAtMove = 2;
    m_stage->failCode = -1008;
    m_parser = std::make_unique<MacroParser>();
    m_parser->LoadMainFile(m_path);
    m_parser->Bind(m_stage.get(), &m_machine);
    ASSERT_EQ(m_parser->ExecuteProgram("%"), StopError);
    EXPECT_EQ(m_parser->GetMessageText().rfind(Error_t(-1008).GetText() + " line 3 column", 0), 0u)
        << m_parser->GetMessageText();
}

// A translation may be far longer than the English error text.
class LongTranslation : public TextCatalog {
public:
    explicit LongTranslation(std::string english) : m_english(std::move(english)) {}
    std::string Lookup(const std::string& english) const override
    {
        return english == m_english ? text : std::string();
    }
    const std::string text = std::string(1500, 'w') + " end";

private:
    std::string m_english;
};

TEST_F(ProgramRunTest, LongErrorTextReachesTheMessageWhole)
{
    LongTranslation catalog(Error_t(-1005).GetText());
    TextCatalog::SetActive(&catalog);
    const int stop = Run("%\nG0 X1\n\nG0 X2 E5\n");
    TextCatalog::SetActive(nullptr);
    ASSERT_EQ(stop, StopError);
    EXPECT_EQ(m_parser->GetMessageText(), catalog.text + " line 4 column 6");
}

TEST_F(ProgramRunTest, RunSendsItsPhasesInOrder)
{
    ASSERT_EQ(Run("%\nG0 X1\nM30\nG0 X2\n"), StopM30);
    std::vector<Kind> phases;
    for (const auto& e : m_stage->events)
        if (e.kind == Kind::Start || e.kind == Kind::Stop || e.kind == Kind::End || e.kind == Kind::RunMode)
            phases.push_back(e.kind);
    EXPECT_EQ(phases, (std::vector<Kind>{Kind::RunMode, Kind::Start, Kind::RunMode, Kind::RunMode, Kind::Stop,
                                         Kind::RunMode, Kind::End, Kind::RunMode}));
    using enum RunMode;
    EXPECT_EQ(m_stage->RunModes(), (std::vector<RunMode>{Program, StartMacro, Program, EndMacro, Program}));
    EXPECT_EQ(m_stage->Values(Kind::SetLine), (std::vector<int>{2, 3}));
    EXPECT_EQ(LineX(), (std::vector<double>{1}));
}

TEST_F(ProgramRunTest, LineRangesRunTheirLinesAndAnInterruptedRunRecordsWhereItStopped)
{
    const std::string program = "%\nG0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\n";
    m_configure = [](GCodeParser& p) { p.SetLineRange(0, 4); };
    ASSERT_EQ(Run(program), StopEndOfRange);
    EXPECT_EQ(LineX(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(m_stage->Count(Kind::Stop), 0) << "interrupted at its end line";
    EXPECT_EQ(m_stage->Count(Kind::End), 1);
    EXPECT_DOUBLE_EQ(m_parser->GetStopPosition()[0], 3);
    EXPECT_DOUBLE_EQ(m_machine.GetStartPoint().x, 3);

    m_configure = [](GCodeParser& p) { p.SetLineRange(4, 0); };
    ASSERT_EQ(Run(program), StopEndOfRange);
    EXPECT_EQ(LineX(), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(m_stage->Count(Kind::Stop), 1);
}

TEST_F(ProgramRunTest, SingleStepStopsBeforeTheNextLineWithAWord)
{
    m_configure = [](GCodeParser& p) { p.SetSingleStep(true); };
    ASSERT_EQ(Run("%\nG0 X1\n(comment)\nN5\nG0 X2\nG0 X3\n"), StopSingleStep);
    EXPECT_EQ(LineX(), (std::vector<double>{1}));
    EXPECT_EQ(m_stage->Values(Kind::SetLine), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(m_stage->Count(Kind::Stop), 0);
    EXPECT_DOUBLE_EQ(m_parser->GetStopPosition()[0], 1);
}

// Switching commands leave the modal motion: the axis-only line after them still feeds.
TEST_F(ProgramRunTest, MotionStaysModalAcrossSwitchingCommands)
{
    const char* switches[] = {"G55",
                              "G54",
                              "G59",
                              "G53",
                              "G68 R0\nG69",
                              "G91\nG90",
                              "G20\nG21",
                              "G43\nG49",
                              "G61\nG62",
                              "G51 P1\nG50",
                              "#1=0\nIF #1=0 THEN\nENDIF"};
    for (const char* motion : {"G1", "G2", "G3"}) {
        for (const char* sw : switches) {
            const bool line = std::string(motion) == "G1";
            const std::string first = line ? "G1 X10 F120" : std::string(motion) + " X10 Y50 I5 J0 F120";
            const std::string second = line ? "X20" : "X20 I5";
            const std::string program = "%\nG54\nG0 X0 Y50\n" + first + "\n" + sw + "\n" + second + "\n";
            ASSERT_EQ(Run(program), StopEndOfRange) << motion << " / " << sw << ": " << m_parser->GetMessageText();
            if (line) {
                const auto moves = m_stage->Lines();
                ASSERT_EQ(moves.size(), 3u) << sw;
                EXPECT_FALSE(moves[2].rapid) << sw;
                EXPECT_NEAR(moves[2].feed, 2.0, 1e-12) << sw;
            } else {
                const auto arcs = m_stage->Arcs();
                ASSERT_EQ(arcs.size(), 2u) << motion << " / " << sw;
                EXPECT_EQ(arcs[1].clockwise, std::string(motion) == "G2") << sw;
            }
        }
    }
}

TEST_F(ProgramRunTest, NonModalG53Modes)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = Axes(10, 0, 0); });
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.ModalG53 = 1; });
    ASSERT_EQ(Run("%\nG54\nG0 X5\nG53 G0 X0\nG0 X6\n"), StopEndOfRange) << m_parser->GetMessageText();
    // Work X5 is machine 15; the G53 line moves to machine X0; G54 returns afterwards.
    ASSERT_EQ(m_stage->Lines().size(), 3u);
    EXPECT_DOUBLE_EQ(m_stage->Lines()[1].target[0], 0);
    EXPECT_EQ(m_parser->GetState()->GetCurrTransNum(), 1);
    EXPECT_EQ(m_stage->Lines()[2].line, 5);
    EXPECT_DOUBLE_EQ(m_stage->Lines()[2].target[0], 6);

    ASSERT_EQ(Run("%\nG54\nG53\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1073);

    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.ModalG53 = 0; });
    // Refused before it moves, and its G53 does not stay.
    ASSERT_EQ(Run("%\nG54\nG53 G0 X0\n"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1074);
    EXPECT_TRUE(m_stage->Lines().empty());
    EXPECT_EQ(m_parser->GetState()->GetCurrTransNum(), 1);
    ASSERT_EQ(Run("%\nG54\nG53\nG0 X0\n"), StopEndOfRange);
    EXPECT_EQ(m_parser->GetState()->GetCurrTransNum(), 0) << "G53 alone stays selected";

    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.ModalG53 = 2; });
    ASSERT_EQ(Run("%\nG54\nG53 G0 X0\n"), StopEndOfRange);
    EXPECT_EQ(m_parser->GetState()->GetCurrTransNum(), 1);
}

TEST_F(ProgramRunTest, WorkOffsetChangesPersistOnlyInAMachineRun)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = Axes(10, 0, 0); });
    // G10 moves the G54 origin from machine X10 to the machine position of work X40, 50: work X60 then lies
    // beyond the soft limit, which the preview reports although the stored offset stays.
    const std::string program = "%\nG54\nG10 L2 P1 X40\nG0 X60\n";
    ASSERT_EQ(Run(program, MachineType::Preview), StopError);
    EXPECT_EQ(m_parser->GetRangeErrorCount(), 1) << "the preview follows its own offset";
    EXPECT_DOUBLE_EQ(TheAxisParameters()->WorkOffset[0][0], 10) << "a preview leaves the stored offset";

    m_configure = [](GCodeParser& p) { p.SetLineRange(0, 4); };
    Run(program, MachineType::Simulation);
    EXPECT_DOUBLE_EQ(TheAxisParameters()->WorkOffset[0][0], 10) << "a run-from scan leaves it too";

    m_configure = [](GCodeParser&) {};
    ASSERT_EQ(Run("%\nG54\nG10 L2 P1 X40\n", MachineType::Simulation), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_DOUBLE_EQ(TheAxisParameters()->WorkOffset[0][0], 50);
    EXPECT_DOUBLE_EQ(TheAxisParameters()->WorkOffset[1][0], 0) << "other offsets are untouched";
}

// G92 names the point where the line starts: the machine stays, the following moves are taken from there,
// and the shift outlives tool-length changes, a non-modal G53 and the end of the run.
TEST_F(ProgramRunTest, G92NamesTheCurrentPointWithoutMovingTheMachine)
{
    struct Case {
        const char* name;
        const char* program;
        int modalG53;
        AxisVector machineEnd; // where the last move ends on the machine
        AxisVector workEnd;    // that point in work coordinates after the run
        bool workKept = true;  // false: the run's rotation ends with it, the work point moves
    };
    // G54 lies at machine (10, 20, 0), G55 at (30, 5, 0); work (40, 40) is machine (50, 60) in G54.
    const Case cases[] = {
        {"incremental", "G54\nG0 X40 Y40 Z-5\nG92 X0 Y0\nG91 G1 X10 F600\n", 0, Axes(60, 60, -5), Axes(10, 0, -5)},
        {"absolute", "G54\nG0 X40 Y40\nG92 X0 Y0\nG1 X10 Y10 F600\n", 0, Axes(60, 70, 0), Axes(10, 10, 0)},
        {"on G55", "G55\nG0 X40 Y40\nG92 X0 Y0\nG1 X10 Y10 F600\n", 0, Axes(80, 55, 0), Axes(10, 10, 0)},
        {"twice", "G54\nG0 X40 Y40\nG92 X0 Y0\nG0 X10\nG92 X0\nG0 X5 Y5\n", 0, Axes(65, 65, 0), Axes(5, 5, 0)},
        {"last line", "G54\nG0 X40 Y40 Z-5\nG92 X1 Y2 Z3\n", 0, Axes(50, 60, -5), Axes(1, 2, 3)},
        {"tool length on", "G54\nG0 X40 Y40\nG92 X0 Y0\nG43\nG1 X10 F600\n", 0, Axes(60, 60, 0), Axes(10, 0, 0)},
        {"non-modal G53", "G54\nG0 X40 Y40\nG92 X0 Y0\nG53 G0 Z-1\nG0 X10\n", 1, Axes(60, 60, -1), Axes(10, 0, -1)},
        {"rotated", "G54\nG0 X40 Y40\nG68 R90\nG92 X0 Y0\nG1 X10 F600\n", 0, Axes(50, 70, 0), {}, false},
        {"G54 selected again", "G54\nG0 X40 Y40\nG92 X0 Y0\nG54\nG0 X10\n", 0, Axes(20, 60, 0), Axes(10, 40, 0)},
        {"in G53", "G53\nG0 X40 Y40\nG92 X0 Y0\nG0 X10\n", 0, Axes(10, 40, 0), Axes(10, 40, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
            p.WorkOffset[0] = Axes(10, 20, 0);
            p.WorkOffset[1] = Axes(30, 5, 0);
        });
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.ModalG53 = c.modalG53; });
        const int stop = Run(std::string("%\nG90\n") + c.program);
        EXPECT_EQ(stop, StopEndOfRange) << m_parser->GetMessageText();
        for (int i = 0; stop == StopEndOfRange && i < 3; ++i) {
            EXPECT_NEAR(m_stage->position[i], c.machineEnd[i], 1e-9) << "machine axis " << i;
            if (c.workKept) {
                EXPECT_NEAR(m_machine.GetActiveTrans()->MachineToWork(m_stage->position)[i], c.workEnd[i], 1e-9)
                    << "work axis " << i;
            }
        }
        // No G92, rotation or distance mode of a case may reach the next.
        ASSERT_EQ(Run("%\nG90 G54\nG69\nG0 X0 Y0 Z0\n"), StopEndOfRange);
    }
}

// Displays on other threads convert through the transformation the machine
// state published; after every kind of change it is the live one.
TEST_F(ProgramRunTest, TheMachineStatePublishesEveryChangeOfItsTransformation)
{
    struct Case {
        const char* name;
        const char* program;
        std::function<bool(const TransformationView&)> shows;
    };
    const Case cases[] = {
        {"work offset", "G55\n", [](const TransformationView& t) { return t.GetCombinedOffset()[0] == 30; }},
        {"G10", "G54\nG10 L2 P1 X40\n", [](const TransformationView& t) { return t.GetCombinedOffset()[0] == 50; }},
        {"rotation", "G54\nG68 R90\n", [](const TransformationView& t) { return t.IsRotated() && t.IsActive(); }},
        {"rotation ended", "G54\nG68 R90\nG69\n", [](const TransformationView& t) { return !t.IsActive(); }},
        {"scaling", "G54\nG51 P2\n", [](const TransformationView& t) { return t.IsScaled() && t.GetScale() == 2; }},
        {"scaling ended", "G54\nG51 P2\nG50\n", [](const TransformationView& t) { return !t.IsActive(); }},
        {"G92", "G54\nG0 X40 Y40\nG92 X0 Y0\n",
         [](const TransformationView& t) { return t.GetCombinedOffset()[0] == 50 && t.GetCombinedOffset()[1] == 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettingsStore().EditAxisParameters([&](AxisParameters& p) {
            p.WorkOffset[0] = Axes(10, 20, 0);
            p.WorkOffset[1] = Axes(30, 5, 0);
        });
        // Read at a move after the case's lines: the end of the run takes a rotation or scaling back.
        std::optional<TransformationView> published;
        bool current = true;
        m_configure = [&](GCodeParser&) {
            m_stage->afterMove = [&] {
                published = m_machine.GetPublishedTrans();
                current = current && *published == *m_machine.GetActiveTrans();
            };
        };
        ASSERT_EQ(Run(std::string("%\nG90\n") + c.program + "G1 X1 F600\n"), StopEndOfRange)
            << m_parser->GetMessageText();
        m_configure = [](GCodeParser&) {};
        EXPECT_TRUE(current) << "published at every move";
        ASSERT_TRUE(published.has_value());
        EXPECT_TRUE(c.shows(*published));
        EXPECT_TRUE(m_machine.GetPublishedTrans() == *m_machine.GetActiveTrans()) << "after the run";
        ASSERT_EQ(Run("%\nG90 G54\nG69\nG50\nG0 X0 Y0 Z0\n"), StopEndOfRange);
    }
}

TEST_F(ProgramRunTest, G92IsStoredOnlyByAMachineRun)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = Axes(10, 20, 0); });
    const std::string program = "%\nG54\nG0 X40 Y40\nG92 X0 Y0\nG0 X5\n";
    const AxisVector unset = Axes(-1, -1, -1);
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[AxisParameters::G92Offset] = unset; });

    // A preview and a run-from scan follow the shift in their own states and leave it there.
    ASSERT_EQ(Run(program, MachineType::Preview), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_DOUBLE_EQ(m_stage->position[0], 55) << "the preview's moves follow the shift";
    m_configure = [](GCodeParser& p) { p.SetLineRange(0, 5); };
    Run(program, MachineType::Simulation);
    m_configure = [](GCodeParser&) {};
    EXPECT_EQ(TheAxisParameters()->WorkOffset[AxisParameters::G92Offset], unset);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(m_machine.GetActiveTrans()->GetTotalOffset()[i], TheAxisParameters()->WorkOffset[0][i])
            << "the shared G54 offset stays the stored one, axis " << i;
    ASSERT_EQ(Run("%\nG0 X5\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_DOUBLE_EQ(m_stage->position[0], 15) << "the next run has no shift";

    // A machine run stores the new total offset as the G92 vector.
    ASSERT_EQ(Run(program), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(TheAxisParameters()->WorkOffset[AxisParameters::G92Offset], Axes(50, 60, 0));
    ASSERT_EQ(Run("%\nG0 X5\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_DOUBLE_EQ(m_stage->position[0], 55) << "the next run starts where the shift left the work origin";
}

// A hostile line of 100,000 nested levels stops the run with an error at that line, not with a crash.
TEST_F(ProgramRunTest, DeeplyNestedLinesStopAtTheirLineAndColumn)
{
    const int depth = 100000;
    struct Form {
        const char* open;
        std::string line;
        int column; // of the opening one level beyond the bound
    };
    auto nest = [depth](const char* open, const char* inner, char close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        return text + inner + std::string(depth, close);
    };
    const int bound = FileParser::MaxNesting;
    const Form forms[] = {
        {"(", "#1=" + nest("(", "1", ')'), 3 + bound},
        {"ABS(", "#1=" + nest("ABS(", "1", ')'), 3 + 4 * (bound + 1)},
        {"-(", "#1=" + nest("-(", "1", ')'), 3 + 2 * bound + 1},
        {"IF (", "IF " + nest("(", "#1=0", ')') + " THEN", 3 + bound},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.open);
        ASSERT_EQ(Run("%\nG0 X1\n" + f.line + "\nENDIF\n"), StopError);
        EXPECT_EQ(m_parser->GetErrorCode(), -1044);
        const std::string at = "line 3 column " + std::to_string(f.column);
        EXPECT_NE(m_parser->GetMessageText().find(at), std::string::npos) << m_parser->GetMessageText();
    }
}

TEST_F(ProgramRunTest, StatementsSteerTheRun)
{
    ASSERT_EQ(Run("%\n#1=2\nIF #1=2 THEN\nG0 X1\nELSE\nG0 X2\nENDIF\nREPEAT=2\nG0 X3\nNEXT\nG0 X4\nEXIT\nG0 X5\n"),
              StopExit)
        << m_parser->GetMessageText();
    EXPECT_EQ(LineX(), (std::vector<double>{1, 3, 3, 4}));

    // A run stopped inside a loop leaves no loop behind for the next run.
    ASSERT_EQ(Run("%\nREPEAT=2\nG0 X150\nNEXT\n"), StopError);
    ASSERT_EQ(m_parser->ExecuteProgram("%"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -1008) << m_parser->GetMessageText();

    struct Case {
        const char* program;
        int code;
    };
    const Case cases[] = {{"%\nIF #1=0 THEN G0 X1\n", -1033},
                          {"%\nENDIF\n", -1050},
                          {"%\nNEXT\n", -1055},
                          {"%\nIF #1=1 THEN\nG0 X1\n", -1051},
                          {"%\nM99\n", -1061}};
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.program), StopError) << c.program;
        EXPECT_EQ(m_parser->GetErrorCode(), c.code) << c.program;
    }
}

TEST_F(ProgramRunTest, ProgramEndsWithTheirStopReasons)
{
    EXPECT_EQ(Run("%\nG0 X1\nM2\nG0 X2\n"), StopProgramEnd);
    EXPECT_EQ(LineX(), (std::vector<double>{1}));
    EXPECT_EQ(Run("%\nG0 X1\nM30\n"), StopM30);
    EXPECT_EQ(Run("%\nG0 X1\n"), StopEndOfRange);
}

TEST_F(ProgramRunTest, StartAndEndMacrosFollowTheKindOfRun)
{
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
        s.RetractZ = true;
        s.SpindleOff = false;
        s.CoolantOff = true;
    });
    const std::string program = "%\nG0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\n";
    ASSERT_EQ(Run(program), StopEndOfRange);
    EXPECT_EQ(m_parser->Names(), (std::vector<std::string>{"PrgStart", "PrgEnd"}));
    ASSERT_EQ(m_parser->calls[1].args.size(), 3u);
    EXPECT_EQ(m_parser->calls[1].args[0], 1 + 4) << "no tool selected: retract as for a cutter, coolant off";
    // The binding re-selects the machine's tool from the table, so the type comes from there.
    ToolRecord rec;
    rec.numT = rec.numP = 3;
    rec.type = 1;
    TheToolTable().AddTool(rec);
    m_machine.SetVar(920, 3);
    m_machine.SetVar(921, 3);
    const int reason = Run(program);
    ASSERT_EQ(reason, StopEndOfRange);
    EXPECT_EQ(m_parser->calls[1].args[0], 1 + 4);
    // A torch the table records stays down.
    rec.type = 5;
    TheToolTable().AddTool(rec);
    ASSERT_EQ(Run(program), StopEndOfRange);
    EXPECT_EQ(m_parser->calls[1].args[0], 4);
    rec.type = 1;
    TheToolTable().AddTool(rec);

    ASSERT_EQ(Run("%\nG0 X1\nG0 X150\n"), StopError);
    EXPECT_EQ(m_parser->Names(), (std::vector<std::string>{"PrgStart", "PrgStop"}));

    // A run from a line resumes with the mode bits recorded where the scan stopped.
    m_machine.SetModeBits(1u << MsbFloodCoolant);
    m_configure = [](GCodeParser& p) { p.SetLineRange(5, 0); };
    ASSERT_EQ(Run(program), StopEndOfRange);
    ASSERT_EQ(m_parser->Names(), (std::vector<std::string>{"PrgResume", "PrgEnd"}));
    EXPECT_EQ(m_parser->calls[0].args.size(), 1u);
    EXPECT_EQ(LineX(), (std::vector<double>{4, 5}));

    m_configure = [](GCodeParser& p) {
        p.SetLineRange(5, 0);
        p.SetSingleStep(true);
    };
    ASSERT_EQ(Run(program), StopSingleStep);
    EXPECT_TRUE(m_parser->Names().empty());

    // A label that a subprogram lacks: "Finish" ends at once, quietly.
    m_configure = [](GCodeParser&) {};
    std::ofstream(m_path) << "G0 X1\n";
    m_parser = std::make_unique<MacroParser>();
    m_parser->LoadMainFile(m_path);
    m_parser->Bind(m_stage.get(), &m_machine);
    m_stage->events.clear();
    const int printed = m_messages.Count();
    EXPECT_EQ(m_parser->ExecuteProgram("Finish"), StopProgramEnd);
    for (const auto& e : m_stage->events)
        EXPECT_TRUE(e.kind == RecordingStage::Kind::Cmd || e.kind == RecordingStage::Kind::Wait)
            << "nothing but the machine's tool taken up again";
    EXPECT_EQ(m_messages.Count(), printed);
}

TEST_F(ProgramRunTest, MdiTextsRunWithoutProgramMacros)
{
    RecordingStage mdiStage(MachineType::Simulation);
    mdiStage.SetMachineState(&m_machine);
    MacroParser mdi("G0 X7");
    mdi.Bind(&mdiStage, &m_machine);
    ASSERT_EQ(mdi.ExecuteProgram("%"), StopEndOfRange) << mdi.GetMessageText();
    EXPECT_TRUE(mdi.Names().empty());
    ASSERT_EQ(mdiStage.Lines().size(), 1u);
    EXPECT_DOUBLE_EQ(mdiStage.Lines()[0].target[0], 7);
    EXPECT_EQ(mdiStage.Count(Kind::Stop), 0);
}

TEST_F(ProgramRunTest, MachineStopIsCaughtAndReportedOnTheExecutedLine)
{
    std::ofstream(m_path) << "%\nG0 X1\nG0 X2\nG0 X3\n";
    m_stage = std::make_unique<RecordingStage>(MachineType::Simulation);
    m_stage->SetMachineState(&m_machine);
    m_stage->failAtMove = 2;
    m_stage->failCode = -100;
    m_parser = std::make_unique<MacroParser>();
    m_parser->LoadMainFile(m_path);
    m_parser->Bind(m_stage.get(), &m_machine);
    ASSERT_EQ(m_parser->ExecuteProgram("%"), StopError);
    EXPECT_EQ(m_parser->GetErrorCode(), -100);
    using enum RunMode;
    EXPECT_EQ(m_stage->RunModes(),
              (std::vector<RunMode>{Program, StartMacro, Program, MachineStopCaught, StopMacro, Program}));
    EXPECT_EQ(m_parser->GetMessageText().rfind(Error_t(-100).GetText() + " line 3 column ", 0), 0u)
        << m_parser->GetMessageText();
    EXPECT_EQ(m_parser->Names(), (std::vector<std::string>{"PrgStart", "PrgStop"}));
}

TEST_F(ProgramRunTest, ParseTimeWordsChangeBothStates)
{
    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[1] = Axes(5, 0, 0); });
    ASSERT_EQ(Run("%\n#909=2\nG41 D0\nG91\nG0 X1\nG0 X1\n"), StopEndOfRange) << m_parser->GetMessageText();
    EXPECT_EQ(m_parser->GetState()->GetCurrTransNum(), 2) << "#909=2 selects G55";
    EXPECT_FALSE(m_parser->GetState()->GetModeBit(MsbRadiusCompLeft)) << "a zero diameter leaves compensation off";
    EXPECT_EQ(LineX(), (std::vector<double>{-4, -3})) << "machine X0 is work X-5 in G55";
    EXPECT_TRUE(m_machine.GetModeBit(MsbIncremental));

    // Homing: all axes without axis words, the channels of the given ones otherwise.
    ASSERT_EQ(Run("%\nG74\nG74 X0 Y0\n"), StopEndOfRange) << m_parser->GetMessageText();
    std::vector<double> masks;
    for (const StateCmd& c : m_stage->Cmds())
        if (c.code == 'G' && c.num == 74)
            masks.push_back(c.arg);
    EXPECT_EQ(masks, (std::vector<double>{-1, 3}));

    TheSettingsStore().EditAxisParameters([&](AxisParameters& p) { p.HomingOrder = 6; });
    m_configure = [](GCodeParser& p) { static_cast<MacroParser&>(p).present = true; };
    ASSERT_EQ(Run("%\nG74 Z0\n"), StopEndOfRange);
    ASSERT_EQ(m_parser->Names(), (std::vector<std::string>{"PrgStart", "G74", "PrgEnd"}));
    EXPECT_EQ(m_parser->calls[1].args, (std::vector<double>{4}));
}

TEST_F(ProgramRunTest, SubprogramNestingIsLimited)
{
    ASSERT_EQ(Run("%\nG0 X1\n"), StopEndOfRange);
    std::vector<std::unique_ptr<GCodeParser>> levels;
    GCodeParser* caller = m_parser.get();
    for (int level = 1; level <= GCodeParser::MaxNestLevel; ++level) {
        levels.push_back(std::make_unique<GCodeParser>(caller));
        caller = levels.back().get();
        EXPECT_EQ(caller->GetNestLevel(), level);
    }
    try {
        GCodeParser tooDeep(caller);
        ADD_FAILURE() << "level 11 was made";
    } catch (const Error_t& e) {
        EXPECT_EQ(e.GetCode(), -1031);
    }
}

} // namespace

// The end macro's own G-code errors are passed over (the macro prints them);
// a machine stop or a lost link while it runs ends the run with that error.
TEST_F(ProgramRunTest, OnlyTheEndMacrosOwnErrorsArePassedOver)
{
    struct Case {
        const char* program;
        const char* macro;
        int32_t raised;
        int reason;
        int32_t code; // the run's
        bool printed; // the raised error is told beside the run's
    };
    const Case cases[] = {
        {"%\nG0 X1\n", "PrgEnd", CodeNumber(ErrorCode::UnknownGCode), StopEndOfRange, 0, false},
        {"%\nG0 X1\n", "PrgEnd", CodeNumber(ErrorCode::EmergencyStop), StopError, CodeNumber(ErrorCode::EmergencyStop),
         false},
        {"%\nG0 X1\n", "PrgEnd", CodeNumber(ErrorCode::NetworkError), StopError, CodeNumber(ErrorCode::NetworkError),
         false},
        {"%\nG0 X150\n", "PrgStop", CodeNumber(ErrorCode::EmergencyStop), StopError,
         CodeNumber(ErrorCode::NumberOutOfRange), true},
        {"%\nG0 X150\n", "PrgStop", CodeNumber(ErrorCode::UnknownGCode), StopError,
         CodeNumber(ErrorCode::NumberOutOfRange), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.macro) + " " + std::to_string(c.raised));
        m_configure = [&c](GCodeParser& p) {
            static_cast<MacroParser&>(p).failIn = c.macro;
            static_cast<MacroParser&>(p).failCode = c.raised;
        };
        m_messages.Clear();
        EXPECT_EQ(Run(c.program), c.reason);
        EXPECT_EQ(m_parser->GetErrorCode(), c.code);
        EXPECT_EQ(m_parser->NoErrorRecorded(), c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(m_parser->GetMessageText().rfind(Error_t(c.code).GetText(), 0), 0u) << m_parser->GetMessageText();
        }
        const std::vector<std::string> lines = m_messages.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), Error_t(c.raised).GetText()), c.printed ? 1 : 0);
        EXPECT_EQ(m_stage->RunModes().back(), RunMode::Program) << "the end macro's mode is left";
    }
}
