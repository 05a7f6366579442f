// Stop, resume and run from a line with the macro files the program ships,
// on the simulated machine: a stop lifts the tool and stops the spindle, a
// resume comes back down to the work from above.

#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "MachineConfigSteps.h"
#include "SquareMachine.h"
#include "StopResumePath.h"

#include "config/gui/ConfigDialog.h"
#include "coordinates/gui/CoordDisplay.h"
#include "foundation/FakeClock.h"
#include "foundation/FolderSettings.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/TextDisplay.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolRecord.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace Path = StopResumePath;

class StopResumeTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        Path::EndMillAsTool1();
        Path::UseStopSettings(Context().Settings());
        ASSERT_TRUE(m_folder.Create("stopresume"));
        Path::CopyShippedMacros(m_folder.Path());
        m_macroDir = FolderSettings::Active().GetMacroDir();
        FolderSettings::Active().SetMacroDir(m_folder.Path());
        m_frame = FrameSteps::OpenDemoFrame(Context(), m_clock, [](int) { return true; });
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        if (m_macroDir)
            FolderSettings::Active().SetMacroDir(*m_macroDir);
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        TheToolTable().Clear();
        GuiTest::TearDown();
    }

    ProgramSession& Session() { return *m_frame->Session(); }
    Simulation& Machine() { return *m_frame->Machine(); }
    void Tick() { FrameSteps::Tick(m_frame); }
    void WaitForPreview()
    {
        for (int i = 0; i < 20 && Session().Owner().IsBusy(); ++i) {
            Session().WaitForJob();
            Tick();
        }
        ASSERT_FALSE(Session().Owner().IsBusy());
    }
    void Record() { Path::Record(m_path, Machine().GetActualPosition(), Spindle()); }
    bool Spindle() { return Machine().GetSpindleSpeed() != 0.0; }
    // Runs the machine until done (a minute of machine time at most), noting where it goes.
    void RunRecording(const std::function<bool()>& done)
    {
        FrameTestDriver::RunUntilOr(
            m_clock, 60000000,
            [&] {
                Record();
                return done();
            },
            [&] { return Machine().IsBusy(); });
        // The machine's thread may finish its last move between a sample
        // and the check that finds it at rest: where it rests is sampled too.
        Record();
        Tick();
    }
    void RunToRest()
    {
        RunRecording([&] { return !Machine().IsBusy(); });
    }
    void ClickStart() { ASSERT_TRUE(FrameTestDriver::ClickToggle(m_frame, "ID_TOGGLEBUTTON1")); }
    // The stop waits for the worker, which moves only while the clock runs.
    void ClickStopWhileTimePasses()
    {
        std::atomic<bool> done{false};
        std::thread clock([&] {
            while (!done.load() && !Machine().IsCommandWaiting())
                std::this_thread::yield();
            m_clock.RunUntil([&] { return done.load(); });
        });
        ClickStart();
        done = true;
        clock.join();
    }
    // Picks line 7 and starts from there with the retract, the safe Z level
    // and the approach feed typed; returns once the scan is over.
    void RunFromLine7(const char* safeZ, const char* feed)
    {
        m_frame->ProgramList().Select(Path::RunFromLine - 1, true);
        FlushGui(m_frame);
        ASSERT_EQ(Session().GetRunFromLine(), Path::RunFromLine);
        Dialogs().Expect("Resume Program", [&](wxDialog& d) {
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId(), safeZ);
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), feed);
            GuiAct::Press(d, wxID_OK);
        });
        ClickStart();
        ASSERT_EQ(Dialogs().Pending(), 0u);
        WaitForPreview();
    }
    // Starts the loaded program and stops it once it cuts past X10 at Z-1.
    void StartAndStopOnTheCut()
    {
        ClickStart();
        RunRecording([&] {
            const AxisVector p = Machine().GetActualPosition();
            return p[0] > 10.0 && p[2] < -1.0 + 1e-6;
        });
        ClickStopWhileTimePasses();
        RunToRest();
    }
    std::string Readout(int channel)
    {
        CoordDisplay* panel = m_frame->CoordPanels().Current();
        wxTextCtrl* field = panel ? panel->ValueField(channel) : nullptr;
        return field ? field->GetValue().utf8_string() : "?";
    }
    std::string LastMessage()
    {
        auto& list = FrameTestDriver::Get<wxListCtrl>(m_frame, "ID_LISTCTRL2");
        const int n = list.GetItemCount();
        return n > 0 ? list.GetItemText(n - 1).utf8_string() : "";
    }
    // The dialog's refusal of a value, answered with OK; its text goes to told.
    static void AnswerRefusal(std::vector<std::string>& told)
    {
        Dialogs().Answer("Resume Program", wxID_OK, [&told](wxDialog& box) {
            if (auto* m = dynamic_cast<wxMessageDialogBase*>(&box))
                told.push_back(m->GetMessage().utf8_string());
        });
    }
    bool SpindleToggleShown() { return FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON2").GetValue(); }
    void LoadProgram()
    {
        const std::string program = m_folder.Path() + "/runfrom.nc";
        std::ofstream(program) << Path::Program;
        m_frame->LoadNcFile(program);
        WaitForPreview();
    }

    TempFolder m_folder;
    std::optional<std::string> m_macroDir;
    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
    std::vector<Path::Sample> m_path;
};

// Standing at X0 Y5 Z10, the operator picks line 7 and starts from there with
// the retract option: the tool goes up to the safe Z level entered, over to
// X30 Y0, the spindle starts, the tool goes down to Z-1 and line 7 runs. Stop
// then lifts the tool to the safe level and stops the spindle.
TEST_F(StopResumeTest, RunFromALineApproachesFromAboveAndStopLiftsTheToolAndStopsTheSpindle)
{
    LoadProgram();
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X0 Y5 Z10"));
    RunToRest();
    WaitForPreview();
    ASSERT_EQ(Readout(1), "5.000");
    ASSERT_EQ(Readout(2), "10.000");

    const Path::ParameterTableIn table(m_folder.Path());
    ASSERT_TRUE(table.IsOpen());
    m_frame->ProgramList().Select(Path::RunFromLine - 1, true); // as a click on line 7
    FlushGui(m_frame);
    ASSERT_EQ(Session().GetRunFromLine(), Path::RunFromLine);
    std::string safeZLabel, safeZUnit;
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        safeZLabel = FrameTestDriver::Get<wxStaticText>(&d, "ID_STATICTEXT7").GetLabel().utf8_string();
        safeZUnit = FrameTestDriver::Get<wxStaticText>(&d, "ID_STATICTEXT8").GetLabel().utf8_string();
        GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId(), "15");
        GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "3000");
        ASSERT_TRUE(FrameTestDriver::Get<wxRadioButton>(&d, "ID_RADIOBUTTON2").GetValue()) << "retract is the default";
        GuiAct::Press(d, wxID_OK);
    });
    m_path.clear();
    ClickStart();
    ASSERT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(safeZLabel, "Safe Z level");
    EXPECT_EQ(safeZUnit, "mm, work coordinates (Z of the program)");
    WaitForPreview(); // the scan up to line 6; the run starts after it
    ASSERT_TRUE(Machine().IsBusy());
    RunRecording([&] { return Machine().GetActualPosition()[1] > 10.0; });
    EXPECT_TRUE(Path::ApproachesThenRunsLine7(m_path));
    EXPECT_TRUE(SpindleToggleShown()) << "the spindle runs on line 7";

    ClickStopWhileTimePasses();
    RunToRest();
    EXPECT_EQ(FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1").GetLabel(), "Resume");
    EXPECT_NEAR(Machine().GetActualPosition()[2], Path::SafeZ, 1e-6) << "the tool stays in the work";
    EXPECT_EQ(Readout(2), "15.000");
    EXPECT_FALSE(Spindle()) << "the spindle keeps turning after the stop";
    EXPECT_FALSE(SpindleToggleShown());
}

// A stop while the run from a line approaches its start ends the approach at
// once: the machine stands where the stop came, within its ramp, the tool is
// not lowered to the line and the spindle does not start.
TEST_F(StopResumeTest, StopDuringTheRunFromApproachStandsAtOnce)
{
    LoadProgram();
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X0 Y5 Z10"));
    RunToRest();
    WaitForPreview();

    const Path::ParameterTableIn table(m_folder.Path());
    ASSERT_TRUE(table.IsOpen());
    m_path.clear();
    ASSERT_NO_FATAL_FAILURE(RunFromLine7("15", "300")); // 6 s across
    ASSERT_TRUE(Machine().IsBusy());
    RunRecording([&] { return Machine().GetActualPosition()[0] > 5.0; });
    const AxisVector atStop = Machine().GetActualPosition();
    ASSERT_LT(atStop[0], 25.0) << "the approach was over before the stop";
    const auto early = std::find_if(m_path.begin(), m_path.end(), [](const Path::Sample& s) { return s.spindle; });
    EXPECT_TRUE(early == m_path.end()) << "the spindle starts before the tool is above the line: "
                                       << Path::Text(*early);

    m_path.clear();
    ClickStopWhileTimePasses();
    RunToRest();
    const AxisVector rest = Machine().GetActualPosition();
    // 300 mm/min: one tick of 10 ms is 0.05 mm.
    EXPECT_NEAR(rest[0], atStop[0], 0.5) << "the approach ran on after the stop";
    for (const Path::Sample& s : m_path) {
        EXPECT_GE(s.pos[2], Path::SafeZ - 1e-6) << Path::Text(s);
        EXPECT_FALSE(s.spindle) << Path::Text(s);
    }
    EXPECT_NEAR(rest[2], Path::SafeZ, 1e-6);
    EXPECT_EQ(FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1").GetLabel(), "Resume");
}

// A stop while a run from a line or a resume approaches the line leaves the
// line where it was: the next Resume approaches again (up to the safe level,
// across, down to where the line goes on) and the line runs on its path at
// its depth with the spindle on; whether the stop came in the move across or
// in the descent, and also when the approach stopped was a plain Resume's.
TEST_F(StopResumeTest, AStopInTheApproachLeavesTheLineToBeApproachedAgain)
{
    using Path::To;
    struct Case {
        const char* name;
        bool runFrom; // else a plain Resume after a stop on the cut along X (line 5)
        std::function<bool(const AxisVector&)> inApproach; // where the stop comes
    };
    const Case cases[] = {
        {"run from, the move across", true, [](const AxisVector& p) { return p[0] > 5.0; }},
        {"run from, the descent", true, [](const AxisVector& p) { return p[0] > 30.0 - 1e-6 && p[2] < 5.0; }},
        {"resume, the descent", false, [](const AxisVector& p) { return p[2] < 2.0; }},
    };
    LoadProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path::ParameterTableIn table(m_folder.Path());
        ASSERT_TRUE(table.IsOpen());
        Context().Settings().EditAxisParameters([](AxisParameters& p) { p.SafeZLevel = 5; });
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G0 X0 Y5 Z10"));
        RunToRest();
        WaitForPreview();
        // Where the line goes on, and the level the approach moves across at.
        AxisVector resumeAt;
        double level = 0.0;
        if (c.runFrom) {
            ASSERT_NO_FATAL_FAILURE(RunFromLine7("15", "300")); // 6 s across
            resumeAt[0] = 30.0;
            level = Path::SafeZ;
        } else {
            StartAndStopOnTheCut();
            resumeAt = Machine().GetActualPosition();
            resumeAt[2] = -1.0;
            ASSERT_NEAR(Machine().GetActualPosition()[2], 5.0, 1e-6) << "the stop did not lift the tool";
            ClickStart(); // Resume: down again at the program's feed
            level = 5.0;
        }
        ASSERT_TRUE(Machine().IsBusy()) << LastMessage();
        m_path.clear();
        RunRecording([&] { return c.inApproach(Machine().GetActualPosition()); });
        const AxisVector stop = Machine().GetActualPosition();
        ASSERT_TRUE(c.inApproach(stop)) << "never there: " << Path::Text(m_path.back());
        ASSERT_GT(stop[2], -1.0 + 0.5) << "the approach was over before the stop";
        m_path.clear();
        Record();
        ClickStopWhileTimePasses();
        RunToRest();
        ASSERT_EQ(FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1").GetLabel(), "Resume");

        // Resume: no dialog; the approach goes again from where the stop left the tool.
        ClickStart();
        ASSERT_EQ(Dialogs().Pending(), 0u);
        RunToRest();
        EXPECT_EQ(LastMessage().rfind("Completed", 0), 0u) << LastMessage();
        std::vector<AxisVector> reached;
        for (const Path::Sample& s : m_path) {
            reached.push_back(s.pos);
            if (s.pos[2] < -1.0 + 1e-6 && (std::abs(s.pos[0]) > 1e-3 || std::abs(s.pos[1]) > 1e-3)) {
                EXPECT_TRUE(s.spindle) << "cuts with the spindle off: " << Path::Text(s);
            }
        }
        const double up = std::max(stop[2], level);
        EXPECT_TRUE(Path::FollowsPath(
            reached,
            Path::WithEndLift({To(stop[0], stop[1], stop[2]), To(stop[0], stop[1], up),
                               To(resumeAt[0], resumeAt[1], up), To(resumeAt[0], resumeAt[1], -1),
                               To(30, resumeAt[1], -1), To(30, 20, -1), To(0, 20, -1), To(0, 0, -1), To(0, 0, 5)},
                              reached)));
    }
}

// A stop while the end macro moves the machine, or while the program holds
// stops back with M53 P0, ends the move at once: the machine stands within
// the stop's ramp, and the stop macro follows as after any stop (the tool
// lifted to the safe level, the spindle off).
TEST_F(StopResumeTest, StopDuringTheEndMacroOrUnderM53StandsAtOnce)
{
    const struct {
        const char* name;
        const char* endMacro; // null: the shipped one
        const char* program;
    } cases[] = {
        {"end macro", "%\nM99\nSimulation\nG91 G1 X30 F300\n", "%\nG21 G90 T1 M6\nS10000 M3\nG1 Z2 F600\nM30\n"},
        {"M53 P0", nullptr, "%\nG21 G90 T1 M6\nM53 P0\nS10000 M3\nG1 Z2 F600\nG1 X30 F300\nM30\n"},
    };
    const std::string program = m_folder.Path() + "/end.nc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Path::CopyShippedMacros(m_folder.Path());
        if (c.endMacro != nullptr)
            std::ofstream(m_folder.Path() + "/PrgEnd.txt") << c.endMacro;
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G0 X0 Y5 Z10"));
        RunToRest();
        std::ofstream(program) << c.program;
        m_frame->LoadNcFile(program);
        WaitForPreview();
        ClickStart();
        RunRecording([&] { return Machine().GetActualPosition()[0] > 5.0; });
        const AxisVector atStop = Machine().GetActualPosition();
        ASSERT_LT(atStop[0], 25.0) << "the move was over before the stop";
        ASSERT_NEAR(atStop[2], 2.0, 1e-6);
        ASSERT_TRUE(Spindle());

        ClickStopWhileTimePasses();
        RunToRest();
        const AxisVector rest = Machine().GetActualPosition();
        // 300 mm/min: one tick of 10 ms is 0.05 mm.
        EXPECT_NEAR(rest[0], atStop[0], 0.5) << "the move ran on after the stop";
        EXPECT_NEAR(rest[2], 5.0, 1e-6) << "the stop macro did not lift the tool to the safe level";
        EXPECT_FALSE(Spindle()) << "the spindle keeps turning after the stop";
    }
}

// Standing at X0 Y5 Z10, a run from line 7 (which starts at Z-1) with the
// retract: OK refuses a safe Z level below where the tool stands, naming the
// field and the lowest level, and the dialog stays open; with the level the
// tool stands at, the tool goes across at Z10 and only then down to the line.
// Checked at every position the machine passes through.
TEST_F(StopResumeTest, RunFromALineRefusesASafeZLevelTheApproachWouldGoDownTo)
{
    LoadProgram();
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X0 Y5 Z10"));
    RunToRest();
    WaitForPreview();
    ASSERT_EQ(Readout(2), "10.000");

    const Path::ParameterTableIn table(m_folder.Path());
    ASSERT_TRUE(table.IsOpen());
    m_frame->ProgramList().Select(Path::RunFromLine - 1, true);
    FlushGui(m_frame);
    ASSERT_EQ(Session().GetRunFromLine(), Path::RunFromLine);
    std::vector<std::string> told;
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        const int safeZ = FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId();
        GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "3000");
        for (const char* below : {"-5", "-1", "9.999"}) {
            GuiAct::SetText(d, safeZ, below);
            AnswerRefusal(told);
            GuiAct::Press(d, wxID_OK);
            ASSERT_TRUE(d.IsModal()) << below << " taken";
        }
        GuiAct::SetText(d, safeZ, "10");
        GuiAct::Press(d, wxID_OK);
    });
    m_path.clear();
    Record();
    ClickStart();
    ASSERT_EQ(Dialogs().Pending(), 0u);
    ASSERT_EQ(told.size(), 3u);
    for (const std::string& text : told)
        EXPECT_EQ(text.rfind("\"Safe Z level\": ", 0), 0u) << text;
    EXPECT_NE(told[0].find("the lowest level it takes is 10.000."), std::string::npos) << told[0];
    EXPECT_EQ(TheAxisParameters()->SafeZLevel, 10.0);
    WaitForPreview(); // the scan; the run starts after it
    RunToRest();
    std::vector<AxisVector> reached;
    for (const Path::Sample& sample : m_path)
        reached.push_back(sample.pos);
    using Path::To;
    EXPECT_TRUE(Path::FollowsPath(reached, Path::WithEndLift({To(0, 5, 10), To(30, 0, 10), To(30, 0, -1),
                                                              To(30, 20, -1), To(0, 20, -1), To(0, 0, -1), To(0, 0, 5)},
                                                             reached)));
    EXPECT_EQ(LastMessage().rfind("Completed", 0), 0u) << LastMessage();

    // The program ran to its end: a run from a line again does not claim it
    // never ran.
    m_frame->ProgramList().Select(Path::RunFromLine - 1, true);
    FlushGui(m_frame);
    bool notRunShown = true, ranShown = false;
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        notRunShown = FrameTestDriver::Get(&d, "notRunText").IsShown();
        ranShown = FrameTestDriver::Get(&d, "ranText").IsShown();
        GuiAct::Press(d, wxID_CANCEL);
    });
    ClickStart();
    ASSERT_EQ(Dialogs().Pending(), 0u);
    EXPECT_FALSE(notRunShown) << "says the program has not run yet";
    EXPECT_TRUE(ranShown);
}

// After an MDI line with its own feed, the run from a line offers as the
// approach feed the program's feed at the chosen line: its own F word, or
// the one the lines before it set, a subprogram's too.
TEST_F(StopResumeTest, RunFromOffersTheProgramsFeedAtTheLine)
{
    const char* program = "%\n"
                          "G21 G90 G54 T1 M6\n"
                          "S10000 M3 G0 Z5\n"
                          "G0 X0 Y0\n"
                          "G1 Z-1 F300\n"
                          "G1 X30 F600\n"
                          "G1 Y20\n"
                          "M98 P100\n"
                          "G1 X0\n"
                          "G1 Y0\n"
                          "G0 Z5\n"
                          "M30\n"
                          "O100\n"
                          "G1 Y25 F450\n"
                          "M99\n";
    const std::string path = m_folder.Path() + "/feeds.nc";
    std::ofstream(path) << program;
    m_frame->LoadNcFile(path);
    WaitForPreview();
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G1 X0 Y5 Z10 F3000"));
    RunToRest();
    WaitForPreview();
    ASSERT_EQ(m_frame->AttachedMachine().State().GetLetterVar('F'), 3000.0);
    const struct {
        int line;
        double feed;
    } rows[] = {{5, 300}, {6, 600}, {7, 600}, {9, 450}, {10, 450}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        m_frame->ProgramList().Select(r.line - 1, true);
        FlushGui(m_frame);
        ASSERT_EQ(Session().GetRunFromLine(), r.line);
        std::string offered;
        Dialogs().Expect("Resume Program", [&](wxDialog& d) {
            offered = FrameTestDriver::Get<wxTextCtrl>(&d, "ID_TEXTCTRL2").GetValue().utf8_string();
            GuiAct::Press(d, wxID_CANCEL);
        });
        ClickStart();
        ASSERT_EQ(Dialogs().Pending(), 0u);
        ASSERT_FALSE(offered.empty());
        EXPECT_EQ(std::stod(offered), r.feed) << offered;
    }
}

// A level typed once to clear a clamp binds no later run from a line: the
// next dialog offers it, a lower level that still clears the work is taken
// without a word, stored as the safe Z level (in the parameter file too), and
// the approach moves across at it.
TEST_F(StopResumeTest, ASafeZLevelTypedOnceDoesNotBindTheNextRunFrom)
{
    LoadProgram();
    const Path::ParameterTableIn table(m_folder.Path());
    ASSERT_TRUE(table.IsOpen());
    const struct {
        const char* typed;
        const char* offered;
        double level;
    } runs[] = {{"50", "10.0", 50}, {"10", "50.0", 10}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.typed);
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G0 X0 Y5 Z10"));
        RunToRest();
        WaitForPreview();
        m_frame->ProgramList().Select(Path::RunFromLine - 1, true);
        FlushGui(m_frame);
        ASSERT_EQ(Session().GetRunFromLine(), Path::RunFromLine);
        std::string offered;
        bool refused = false;
        // A refusal would be a box nobody expects, which fails the test too.
        Dialogs().Expect("Resume Program", [&](wxDialog& d) {
            offered = FrameTestDriver::Get<wxTextCtrl>(&d, "ID_TEXTCTRL1").GetValue().utf8_string();
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId(), run.typed);
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "3000");
            GuiAct::Press(d, wxID_OK);
            refused = d.IsModal();
            if (refused)
                GuiAct::Press(d, wxID_CANCEL);
        });
        m_path.clear();
        ClickStart();
        ASSERT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(offered, run.offered);
        ASSERT_FALSE(refused) << "the level was refused";
        EXPECT_EQ(TheAxisParameters()->SafeZLevel, run.level);
        std::ifstream stored(m_folder.Path() + "/ParameterTable.txt");
        std::string line;
        double written = -1.0;
        while (std::getline(stored, line))
            if (line.rfind("SafeZLevel=", 0) == 0)
                written = std::stod(line.substr(11));
        EXPECT_EQ(written, run.level) << "the parameter file keeps another level";
        WaitForPreview(); // the scan
        ASSERT_TRUE(Machine().IsBusy()) << LastMessage();
        RunRecording([&] { return Machine().GetActualPosition()[1] > 10.0; });
        size_t across = 0;
        for (const Path::Sample& sample : m_path) {
            const AxisVector& p = sample.pos;
            if (std::abs(p[0] - 30.0) < 1e-3 && std::abs(p[1]) < 1e-3)
                break;
            if (std::abs(p[0]) > 1e-3 || std::abs(p[1] - 5.0) > 1e-3) {
                EXPECT_NEAR(p[2], run.level, 1e-3) << "moves across off the level: " << Path::Text(sample);
                ++across;
            }
        }
        EXPECT_GT(across, 0u) << "never seen on the way across";
        RunToRest();
        EXPECT_EQ(LastMessage().rfind("Completed", 0), 0u) << LastMessage();
    }
}

// A stop that leaves the tool in the work (the stop does not lift), then a
// run from a line that starts at the depth the tool stands at: the dialog
// offers a level that clears the work, not below the highest Z the program
// reaches before the line; a lower level is refused naming that bound. The scan checks again with every move
// before the line, a subprogram's too, and refuses a level below them. The
// approach lifts the tool before it moves across.
TEST_F(StopResumeTest, RunFromWithTheToolInTheWorkLiftsBeforeItMovesAcross)
{
    // Line 8 goes on from X30 Y0 Z-1; the subprogram the program calls on
    // line 5 goes up to Z8, which the preview's line starts do not show.
    const char* program = "%\n"
                          "G21 G90 G54 T1 M6\n"
                          "S10000 M3 G0 Z5\n"
                          "G0 X0 Y0\n"
                          "M98 P100\n"
                          "G1 Z-1 F300\n"
                          "G1 X30\n"
                          "G1 Y20\n"
                          "G1 X0\n"
                          "G0 Z5\n"
                          "M30\n"
                          "O100\n"
                          "G0 Z8\n"
                          "G0 Z5\n"
                          "M99\n";
    constexpr int runFromLine = 8;
    const struct {
        const char* name;
        double configured;   // the safe level on the Safety page
        const char* offered; // what the dialog offers
        const char* lower;   // a lower level typed, and the refusal's words for the bound
        const char* bound;
        bool scanRefuses; // the offered level lies below the subprogram's Z8
        double across;    // the level the approach finally moves across at
    } cases[] = {
        {"the program's highest Z before the line", 3, "5.0", "4",
         "is below the highest Z the program reaches before the line; the lowest level it takes is 5.000.", true, 8},
    };
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.RetractZ = false; });
    const Path::ParameterTableIn table(m_folder.Path());
    ASSERT_TRUE(table.IsOpen());
    const std::string path = m_folder.Path() + "/inwork.nc";
    std::ofstream(path) << program;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double configured = c.configured;
        Context().Settings().EditAxisParameters([configured](AxisParameters& p) { p.SafeZLevel = configured; });
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G90 G0 Z10"));
        RunToRest();
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X0 Y5"));
        RunToRest();
        m_frame->LoadNcFile(path);
        WaitForPreview();

        // Stopped while it cuts along X at Z-1: the tool stays in the work.
        StartAndStopOnTheCut();
        const AxisVector stop = Machine().GetActualPosition();
        ASSERT_NEAR(stop[2], -1.0, 1e-6) << "the stop lifted the tool";
        ASSERT_LT(stop[0], 25.0);

        m_frame->ProgramList().Select(runFromLine - 1, true);
        FlushGui(m_frame);
        ASSERT_EQ(Session().GetRunFromLine(), runFromLine);
        std::string offered;
        std::vector<std::string> told;
        Dialogs().Expect("Resume Program", [&](wxDialog& d) {
            const int safeZ = FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId();
            offered = FrameTestDriver::Get<wxTextCtrl>(&d, "ID_TEXTCTRL1").GetValue().utf8_string();
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "3000");
            for (const char* below : {"-1", c.lower}) {
                GuiAct::SetText(d, safeZ, below);
                AnswerRefusal(told);
                GuiAct::Press(d, wxID_OK);
                ASSERT_TRUE(d.IsModal()) << below << " taken";
            }
            GuiAct::SetText(d, safeZ, offered);
            GuiAct::Press(d, wxID_OK);
        });
        m_path.clear();
        Record();
        ClickStart();
        ASSERT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(offered, c.offered);
        ASSERT_EQ(told.size(), 2u);
        for (const std::string& text : told)
            EXPECT_NE(text.find(c.bound), std::string::npos) << text;
        WaitForPreview(); // the scan
        if (c.scanRefuses) {
            // Nothing moved: the scan found the subprogram's Z8 above the level.
            EXPECT_FALSE(Machine().IsBusy());
            EXPECT_NE(LastMessage().find("the lowest level it takes is 8.000."), std::string::npos) << LastMessage();
            Dialogs().Expect("Resume Program", [&](wxDialog& d) {
                GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId(), "8");
                GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "3000");
                GuiAct::Press(d, wxID_OK);
            });
            ClickStart();
            ASSERT_EQ(Dialogs().Pending(), 0u);
            WaitForPreview();
        }
        ASSERT_TRUE(Machine().IsBusy()) << LastMessage();
        RunRecording([&] { return Machine().GetActualPosition()[1] > 10.0; });
        // Up from where the tool stands in the work, across at the level,
        // down at the line's start: Z at the level wherever XY moved.
        size_t across = 0;
        for (const Path::Sample& sample : m_path) {
            const AxisVector& p = sample.pos;
            if (std::abs(p[0] - 30.0) < 1e-3 && std::abs(p[1]) < 1e-3)
                break;
            EXPECT_GE(p[2], -1.0 - 1e-6) << Path::Text(sample);
            if (std::abs(p[0] - stop[0]) > 1e-3 || std::abs(p[1] - stop[1]) > 1e-3) {
                EXPECT_NEAR(p[2], c.across, 1e-3) << "moves across below the level: " << Path::Text(sample);
                ++across;
            }
        }
        EXPECT_GT(across, 0u) << "never seen on the way across";
        RunToRest();
        EXPECT_EQ(LastMessage().rfind("Completed", 0), 0u) << LastMessage();
    }
}

// With the display in inch, chosen in the machine configuration, the run
// from a line asks for the safe Z level and the feed in inch as the window
// shows them: the labels name inch, the fields show the stored values in
// inch, the check that refuses a level below the tool names inch, and the
// level it takes is the one stored and retracted to.
TEST_F(StopResumeTest, RunFromALineInInchShowsAndTakesInch)
{
    const PrivateTables tables;
    SaveMachineConfiguration(*m_frame, [](wxDialog& d) {
        wxChoice* unit = static_cast<ConfigDialog&>(d).DisplayUnitChoice();
        ASSERT_NE(unit, nullptr);
        unit->SetSelection(unit->FindString("inch"));
        wxCommandEvent picked(wxEVT_CHOICE, unit->GetId());
        picked.SetEventObject(unit);
        picked.SetInt(unit->GetSelection());
        unit->ProcessWindowEvent(picked);
    });
    Tick();
    ASSERT_TRUE(TheGeneralSettings()->DisplayInch);
    LoadProgram();
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X0 Y5 Z10"));
    RunToRest();
    WaitForPreview();
    ASSERT_EQ(Readout(2), "0.39370") << "the read-out shows inch";

    const double storedSafeZ = TheAxisParameters()->SafeZLevel;
    const Path::ParameterTableIn table(m_folder.Path());
    ASSERT_TRUE(table.IsOpen());
    m_frame->ProgramList().Select(Path::RunFromLine - 1, true);
    FlushGui(m_frame);
    ASSERT_EQ(Session().GetRunFromLine(), Path::RunFromLine);
    std::string safeZUnit, feedUnit;
    double safeZShown = 0.0;
    std::vector<std::string> told;
    Dialogs().Expect("Resume Program", [&](wxDialog& d) {
        safeZUnit = FrameTestDriver::Get<wxStaticText>(&d, "ID_STATICTEXT8").GetLabel().utf8_string();
        feedUnit = FrameTestDriver::Get<wxStaticText>(&d, "ID_STATICTEXT10").GetLabel().utf8_string();
        auto& safeZ = FrameTestDriver::Get<wxTextCtrl>(&d, "ID_TEXTCTRL1");
        safeZShown = std::stod(safeZ.GetValue().utf8_string());
        // 100 inch/min; 0.39 inch lies below the tool at Z10 mm.
        GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "100");
        GuiAct::SetText(d, safeZ.GetId(), "0.39");
        AnswerRefusal(told);
        GuiAct::Press(d, wxID_OK);
        ASSERT_TRUE(d.IsModal()) << "0.39 inch taken";
        GuiAct::SetText(d, safeZ.GetId(), "0.5");
        GuiAct::Press(d, wxID_OK);
    });
    m_path.clear();
    ClickStart();
    ASSERT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(safeZUnit, "inch, work coordinates (Z of the program)");
    EXPECT_EQ(feedUnit, "inch/min");
    // The stored level lies below the tool: the field offers the lowest
    // level that clears the work, rounded up to the field's last digit.
    ASSERT_LT(storedSafeZ, 10.0);
    EXPECT_DOUBLE_EQ(safeZShown, 0.39371);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("0.39000 is below"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("the lowest level it takes is 0.39371."), std::string::npos) << told[0];
    EXPECT_DOUBLE_EQ(TheAxisParameters()->SafeZLevel, 0.5 * 25.4);
    WaitForPreview(); // the scan; the run starts after it
    EXPECT_DOUBLE_EQ(m_frame->AttachedMachine().State().GetLetterVar('F'), 100 * 25.4) << "the approach feed in mm/min";
    RunToRest();
    double highest = -1e9;
    for (const Path::Sample& sample : m_path)
        highest = std::max(highest, sample.pos[2]);
    EXPECT_NEAR(highest, 0.5 * 25.4, 1e-6) << "the level the approach goes across at";
    EXPECT_EQ(LastMessage().rfind("Completed", 0), 0u) << LastMessage();
}

// A run from a line starts where the program would stand at that line: an
// axis no line before it sets keeps the position the machine stands at. The
// approach (retract, XY at the safe level, plunge) and the lines after it
// stay on that path, with and without a work offset; checked at every
// position the machine passes through.
TEST_F(StopResumeTest, RunFromALineStaysOnTheProgramsPath)
{
    struct Case {
        const char* program;
        int line;
        AxisVector g54;
        const char* standing; // the MDI line that takes the machine to the path's start
        std::vector<Path::Piece> path;
    };
    auto offset = [](double x, double y, double z) {
        AxisVector v;
        v[0] = x, v[1] = y, v[2] = z;
        return v;
    };
    const AxisVector g54 = offset(30, 20, -40), none;
    using Path::ArcTo;
    using Path::To;
    const Case cases[] = {
        // X and Y never set before line 5: it cuts from where the machine stands.
        {"plunge_then_cut.nc",
         5,
         g54,
         "G54 G0 X-30 Y-20 Z10",
         {To(0, 0, -30), To(0, 0, -25), To(0, 0, -41), To(60, 0, -41), To(60, 40, -41), To(60, 40, -30)}},
        // Line 4 is the program's first XY move.
        {"first_xy_later.nc",
         4,
         g54,
         "G54 G0 X-30 Y-20 Z10",
         {To(0, 0, -30), To(0, 0, -25), To(0, 0, -30), To(40, 30, -30), To(50, 30, -30), To(60, 40, -30),
          To(60, 60, -30)}},
        {"square_at_depth.nc",
         7,
         none,
         "G54 G0 X0 Y5 Z10",
         {To(0, 5, 10), To(0, 5, 15), To(30, 0, 15), To(30, 0, -1), To(30, 20, -1), To(0, 20, -1), To(0, 0, -1),
          To(0, 0, 10)}},
        {"square_at_depth.nc",
         7,
         g54,
         "G54 G0 X-30 Y-15 Z10",
         {To(0, 5, -30), To(0, 5, -25), To(60, 20, -25), To(60, 20, -41), To(60, 40, -41), To(30, 40, -41),
          To(30, 20, -41), To(30, 20, -30)}},
        // The chosen line is an arc over the top of its centre.
        {"arc_at_line6.nc",
         6,
         g54,
         "G54 G0 X-30 Y-20 Z10",
         {To(0, 0, -30), To(0, 0, -25), To(40, 20, -25), To(40, 20, -41), ArcTo(60, 20, -41, 50, 20, true),
          To(60, 10, -41), To(60, 10, -30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " from line " + std::to_string(c.line));
        Context().Settings().EditAxisParameters([&](AxisParameters& p) { p.WorkOffset[0] = c.g54; });
        // G54 takes the offset from the table again.
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, c.standing));
        const Path::Piece& start = c.path.front();
        auto standing = [&] {
            const AxisVector at = Machine().GetActualPosition();
            return std::hypot(at[0] - start.x, at[1] - start.y, at[2] - start.z) < 1e-6;
        };
        FrameTestDriver::TickUntilOr(
            m_clock, 60000000, Simulation::TickMicros,
            [&] {
                Tick();
                return standing() && !Session().IsMdiActive() && !Machine().IsBusy();
            },
            [&] { return Machine().IsBusy(); });
        ASSERT_TRUE(standing()) << c.standing;
        const std::string program = m_folder.Path() + "/" + c.program;
        std::filesystem::copy_file(std::string(DZ_RUNFROM_PROGRAMS) + "/" + c.program, program,
                                   std::filesystem::copy_options::overwrite_existing);
        m_frame->LoadNcFile(program);
        WaitForPreview();
        const Path::ParameterTableIn table(m_folder.Path());
        ASSERT_TRUE(table.IsOpen());
        m_frame->ProgramList().Select(c.line - 1, true); // as a click on the line
        FlushGui(m_frame);
        ASSERT_EQ(Session().GetRunFromLine(), c.line);
        Dialogs().Expect("Resume Program", [&](wxDialog& d) {
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL1").GetId(), "15");
            GuiAct::SetText(d, FrameTestDriver::Get(&d, "ID_TEXTCTRL2").GetId(), "3000");
            ASSERT_TRUE(FrameTestDriver::Get<wxRadioButton>(&d, "ID_RADIOBUTTON2").GetValue());
            GuiAct::Press(d, wxID_OK);
        });
        m_path.clear();
        Record();
        ClickStart();
        ASSERT_EQ(Dialogs().Pending(), 0u);
        WaitForPreview(); // the scan; the run starts after it
        RunToRest();
        std::vector<AxisVector> reached;
        for (const Path::Sample& sample : m_path)
            reached.push_back(sample.pos);
        EXPECT_TRUE(Path::FollowsPath(reached, Path::WithEndLift(c.path, reached)));
        EXPECT_EQ(LastMessage().rfind("Completed", 0), 0u) << LastMessage();
    }
}

// A program whose check fails at line 6 cannot be started from line 4
// either: Start stays greyed and the operator reads the same message.
TEST_F(StopResumeTest, RunFromALineIsRefusedOnAProgramStartRefuses)
{
    const std::string program = m_folder.Path() + "/syntax_error_line6.nc";
    std::filesystem::copy_file(std::string(DZ_RUNFROM_PROGRAMS) + "/syntax_error_line6.nc", program,
                               std::filesystem::copy_options::overwrite_existing);
    m_frame->LoadNcFile(program);
    WaitForPreview();
    auto& start = FrameTestDriver::Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1");
    ASSERT_FALSE(start.IsEnabled());
    const std::string told = LastMessage();
    ASSERT_FALSE(told.empty());
    m_frame->ProgramList().Select(3, true); // as a click on line 4
    FlushGui(m_frame);
    Tick();
    EXPECT_FALSE(start.IsEnabled()) << "Start is offered from line 4";
    EXPECT_NE(start.GetLabel(), "Run from");
    EXPECT_EQ(LastMessage(), told);
    EXPECT_FALSE(Machine().IsBusy());
}

// While the tool change of line 3 waits for the operator, the status bar
// names the line the list shows, not line 0.
TEST_F(StopResumeTest, TheStatusBarNamesTheToolChangeLineWhileItsPromptIsOpen)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ToolChangeMode = 1; });
    std::string text = "%\nG21 G90\nT1 M6\n";
    for (int i = 1; i <= 26; ++i)
        text += "G1 X" + std::to_string(i) + " F3000\n";
    text += "M30\n";
    const std::string program = m_folder.Path() + "/toolchange.nc";
    std::ofstream(program) << text;
    m_frame->LoadNcFile(program);
    WaitForPreview();
    std::string status;
    int listed = 0;
    Dialogs().Answer("Please confirm", wxID_OK, [&](wxDialog&) {
        status = m_frame->GetStatusBar()->GetStatusText(2).utf8_string();
        listed = m_frame->ProgramList().GetCurrentLine();
    });
    ClickStart();
    // The window's timer asks the operator; the answer waits for the machine,
    // so time passes meanwhile.
    for (int tick = 0; tick < 1000 && Dialogs().Pending() > 0; ++tick)
        FrameTestDriver::WhileTimePasses(m_clock, [&] { Tick(); });
    RunToRest();
    ASSERT_EQ(Dialogs().Pending(), 0u) << "the tool change asked nothing";
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(status, "Line 3/30 = 10.00% ");
}

// A program that waits at its first tool change shows its own unit, not the
// unit of the program that ran before it.
TEST_F(StopResumeTest, TheStatusBarShowsTheWaitingProgramsUnit)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ToolChangeMode = 1; });
    const std::string inch = m_folder.Path() + "/inch.nc";
    std::ofstream(inch) << "%\nG20 G90\nG0 X0.1\nM2\n";
    m_frame->LoadNcFile(inch);
    WaitForPreview();
    ClickStart();
    RunToRest();
    ASSERT_NE(m_frame->GetStatusBar()->GetStatusText(4).Find("G20"), wxNOT_FOUND);
    const std::string metric = m_folder.Path() + "/metric.nc";
    std::ofstream(metric) << "%\nG21 G90\nT1 M6\nG1 X1 F3000\nM30\n";
    m_frame->LoadNcFile(metric);
    WaitForPreview();
    std::string modes;
    Dialogs().Answer("Please confirm", wxID_OK,
                     [&](wxDialog&) { modes = m_frame->GetStatusBar()->GetStatusText(4).utf8_string(); });
    ClickStart();
    for (int tick = 0; tick < 1000 && Dialogs().Pending() > 0; ++tick)
        FrameTestDriver::WhileTimePasses(m_clock, [&] { Tick(); });
    RunToRest();
    ASSERT_EQ(Dialogs().Pending(), 0u) << "the tool change asked nothing";
    EXPECT_NE(modes.find("G21"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("G20"), std::string::npos) << modes;
}

// A stopped program's status names the line it stopped at.
TEST_F(StopResumeTest, TheStatusBarNamesTheStopLine)
{
    LoadProgram();
    ClickStart();
    RunRecording([&] { return Machine().GetActualPosition()[0] > 10.0; });
    ClickStopWhileTimePasses();
    RunToRest();
    const int line = m_frame->ExecState().GetLine();
    ASSERT_GT(line, 0);
    Tick();
    const std::string status = m_frame->GetStatusBar()->GetStatusText(2).utf8_string();
    EXPECT_EQ(status.rfind("Line " + std::to_string(line) + "/", 0), 0u) << status << ", stopped at " << line;
}

// A stop while the tool cuts at Z-1 lifts it to the safe level unless the
// tool table records the tool in the spindle as one that stays down (a
// torch): with no tool selected, or one the table does not know, nothing
// says the spindle holds anything but a cutter.
TEST_F(StopResumeTest, AStopLiftsTheToolUnlessTheTableRecordsItAsATorch)
{
    ToolRecord torch;
    torch.numT = 3;
    torch.type = 5;
    TheToolTable().AddTool(torch);
    const struct {
        const char* name;
        const char* toolLine;
        bool lifts;
    } cases[] = {
        {"no tool selected", "T0 M6\n", true},
        {"a tool with no record", "T7 M6\n", true},
        {"the end mill", "T1 M6\n", true},
        {"a torch", "T3 M6\n", false},
    };
    const std::string program = m_folder.Path() + "/cut.nc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(program) << "%\nG21 G90\n" << c.toolLine << "G0 X0 Y0 Z5\nG1 Z-1 F600\nG1 X50 F600\nM30\n";
        m_frame->LoadNcFile(program);
        WaitForPreview();
        // The last case left the machine past X10: on the cut again.
        StartAndStopOnTheCut();
        EXPECT_LT(Machine().GetActualPosition()[0], 20.0);
        EXPECT_NEAR(Machine().GetActualPosition()[2], c.lifts ? 5.0 : -1.0, 1e-6);
        EXPECT_FALSE(Spindle());
    }
}

// Resume after a stop without moving: the tool goes back down where it was
// lifted, with the spindle turning, and the program runs to its end.
TEST_F(StopResumeTest, ResumeAfterAStopGoesBackDownWithTheSpindleOn)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.SafeZLevel = Path::SafeZ; });
    LoadProgram();
    ClickStart();
    RunRecording([&] { return Machine().GetActualPosition()[0] > 10.0; });
    ClickStopWhileTimePasses();
    RunToRest();
    const AxisVector lifted = Machine().GetActualPosition();
    ASSERT_NEAR(lifted[2], Path::SafeZ, 1e-6);
    ASSERT_FALSE(Spindle());

    m_path.clear();
    ClickStart(); // Resume
    RunToRest();
    EXPECT_EQ(LastMessage().rfind("Completed at:", 0), 0u) << LastMessage();
    bool down = false, spindleWhenDown = false, xyKept = true;
    for (const Path::Sample& s : m_path) {
        if (!down && s.pos[2] < -0.999) {
            down = true;
            spindleWhenDown = s.spindle;
        }
        if (!down && s.pos[2] < Path::SafeZ - 1e-3)
            xyKept = xyKept && std::abs(s.pos[0] - lifted[0]) < 1e-3 && std::abs(s.pos[1]) < 1e-3;
    }
    EXPECT_TRUE(down) << "never back at Z-1";
    EXPECT_TRUE(spindleWhenDown);
    EXPECT_TRUE(xyKept) << "the way down leaves the stop position";
    EXPECT_NEAR(Machine().GetActualPosition()[2], Path::SafeZ, 1e-6) << "lifted at the end of the program";
    EXPECT_FALSE(Spindle());
}

} // namespace
