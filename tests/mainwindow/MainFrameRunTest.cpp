#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "HeldAtFirstLineReport.h"
#include "MachineConfigSteps.h"
#include "ProgramGenerators.h"
#include "SquareMachine.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/SurfaceMapping.h"
#include "coordinates/gui/CoordDisplay.h"
#include "foundation/FakeClock.h"
#include "foundation/FolderSettings.h"
#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/KeyPhase.h"
#include "hotkeys/gui/HotKeyDialog.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/gui/MdiDialog.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/CloseSequence.h"
#include "mainwindow/ControlEnabling.h"
#include "mainwindow/DirectMoves.h"
#include "mainwindow/EstopMonitor.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/MachineFunctionRunner.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameEstop.h"
#include "mainwindow/gui/FrameMachineFunctions.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/TextDisplay.h"
#include "motion/SignalStates.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "support/NcsimRun.h"
#include "support/ParameterFolder.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "toolpath/LiveToolPath.h"
#include "toolpath/TrailPoint.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "tools/gui/ToolChangeDialog.h"
#include "tools/gui/ToolListCtrl.h"
#include "widgets/gui/ProgressDialog.h"
#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/myTextCtrl.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/menuitem.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The main window on a simulated machine whose time only the test moves.
class MainFrameRunTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        // Jog speeds 60 and 600 mm/min, steps 0.1, 1 and 2.5 mm.
        Context().Settings().EditAxisParameters([](AxisParameters& p) {
            p.JogSpeed[0] = 60;
            p.JogSpeed[1] = 600;
            p.JogStep[0] = 0.1;
            p.JogStep[1] = 1;
            p.JogStep[2] = 2.5;
            p.MaxFeed = 100;
        });
        Context().Settings().EditGeneralSettings([this](GeneralSettings& g) { g.DemoMode = DemoMode(); });
        ASSERT_TRUE(m_folder.Create("mainrun"));
        BeforeFrame();
        m_path = m_folder.Path() + "/square.nc";
        std::ofstream(m_path) << SquareProgram("M2");
        m_frame = new Dodizor2Frame(nullptr, Rights());
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        FlushGui(m_frame);
    }
    virtual int DemoMode() const { return 1; }
    // The window's first timer tick may come before the test body runs.
    virtual void BeforeFrame() {}
    virtual std::function<bool(int)> Rights() const
    {
        return [](int) { return true; };
    }
    void RunUntilOr(int64_t limit, const std::function<bool()>& done)
    {
        FrameTestDriver::RunUntilOr(m_clock, limit, done, [&] { return Machine().IsBusy(); });
    }
    // Macros come from the test's folder until the test ends.
    void UseMacroFolder()
    {
        m_macroDir = FolderSettings::Active().GetMacroDir();
        FolderSettings::Active().SetMacroDir(m_folder.Path());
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
        GuiTest::TearDown();
    }

    ProgramSession& Session() { return *m_frame->Session(); }
    Simulation& Machine() { return *m_frame->Machine(); }
    void Tick()
    {
        FlushGui(m_frame);
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }
    void WaitForPreview()
    {
        for (int i = 0; i < 20 && Session().Owner().IsBusy(); ++i) {
            Session().WaitForJob();
            Tick();
        }
        ASSERT_FALSE(Session().Owner().IsBusy());
    }
    void RunToEnd()
    {
        m_clock.RunUntil([&] { return !Machine().IsBusy(); });
        Tick();
    }
    wxToggleButton& StartToggle()
    {
        return *dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame));
    }
    // A click on the start toggle as the toolkit sends it.
    void ClickStart()
    {
        wxToggleButton& b = StartToggle();
        ASSERT_TRUE(b.IsEnabled());
        b.SetValue(!b.GetValue());
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, b.GetId());
        click.SetEventObject(&b);
        click.SetInt(b.GetValue());
        b.ProcessWindowEvent(click);
    }
    // The stop waits for the worker's next tick, so time passes meanwhile.
    // The stop waits for the worker, which moves only while the clock runs:
    // the clock starts once the stop is posted, so a slow GUI thread never
    // lets the machine run on.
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
    // The program started and stopped on its way along X: "Resume" is offered.
    void StopOnTheWay()
    {
        m_frame->LoadNcFile(m_path);
        WaitForPreview();
        ClickStart();
        m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 5.0; });
        ClickStopWhileTimePasses();
        RunToEnd();
        ASSERT_EQ(StartToggle().GetLabel(), "Resume");
    }
    // The next start asks how to go back; cancelled, nothing runs.
    void ExpectTheResumeQuestion()
    {
        EXPECT_TRUE(m_frame->ExecState().GetFlags() & PrgExecState::Moved);
        Dialogs().Expect("Resume Program", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
        ClickStart();
        EXPECT_EQ(Dialogs().Pending(), 0u) << "the resume question was asked";
        EXPECT_FALSE(m_frame->ExecState().IsRunning());
    }
    // The close box, with the main timer ticking on until the window is gone
    // (20 s of machine time at most); false when it stayed.
    bool CloseByTheCloseBox()
    {
        const bool gone = FrameTestDriver::CloseByTheCloseBox(*m_frame, m_clock);
        if (gone)
            m_frame = nullptr;
        return gone;
    }
    void WhileTimePasses(const std::function<void()>& action)
    {
        std::atomic<bool> done{false};
        std::thread clock([&] { m_clock.RunUntil([&] { return done.load(); }); });
        action();
        done = true;
        clock.join();
    }
    // The work position the visible page's read-out shows.
    std::string Readout(int channel)
    {
        CoordDisplay* panel = m_frame->CoordPanels().Current();
        wxTextCtrl* field = panel ? panel->ValueField(channel) : nullptr;
        return field ? field->GetValue().utf8_string() : "?";
    }
    template <class W = wxWindow> W& Get(const char* name)
    {
        auto* w = dynamic_cast<W*>(wxWindow::FindWindowByName(name, m_frame));
        if (!w)
            throw std::runtime_error(std::string("no control ") + name);
        return *w;
    }
    void MoveSlider(const char* name, int value)
    {
        auto& slider = Get<wxSlider>(name);
        ASSERT_TRUE(slider.IsEnabled()) << name;
        slider.SetValue(value);
        wxCommandEvent moved(wxEVT_SLIDER, slider.GetId());
        moved.SetEventObject(&slider);
        moved.SetInt(value);
        slider.ProcessWindowEvent(moved);
    }
    void ClickButton(const char* name)
    {
        auto& button = Get<wxButton>(name);
        ASSERT_TRUE(button.IsEnabled()) << name;
        wxCommandEvent click(wxEVT_BUTTON, button.GetId());
        click.SetEventObject(&button);
        button.ProcessWindowEvent(click);
    }
    void PickRow(const char* name, int row)
    {
        auto& list = Get<wxListBox>(name);
        ASSERT_TRUE(list.IsEnabled()) << name;
        list.SetSelection(row);
        wxCommandEvent pick(wxEVT_LISTBOX, list.GetId());
        pick.SetEventObject(&list);
        pick.SetInt(row);
        list.ProcessWindowEvent(pick);
    }
    void Mouse(const char* name, wxEventType type)
    {
        wxWindow& w = Get(name);
        ASSERT_TRUE(w.IsEnabled()) << name;
        wxMouseEvent e(type);
        e.SetEventObject(&w);
        e.SetId(w.GetId());
        w.ProcessWindowEvent(e);
    }
    // Lets the machine run until it rests at x on the X axis.
    void JogUntilX(double x)
    {
        m_clock.RunUntil([&] { return std::abs(Machine().GetActualPosition()[0] - x) < 1e-9 && !Machine().IsBusy(); });
    }
    int ActionOf(const char* name)
    {
        Hotkeys& table = m_frame->HotkeyTable();
        for (int i = 0; i < table.GetActionCount(); ++i)
            if (table.GetActionName(i) == name)
                return i;
        return -1;
    }
    std::string Status(int field) { return m_frame->GetStatusBar()->GetStatusText(field).utf8_string(); }
    // Starts the loaded program and runs it to its end, answering the
    // expected prompts: the tick asks once the machine waits; the answer
    // resumes it.
    void StartAndAnswerPrompts()
    {
        ClickStart();
        for (int i = 0; i < 10 && Dialogs().Pending() > 0; ++i) {
            m_clock.RunUntil([&] { return (Machine().GetState() & BackEnd::StatePaused) != 0; });
            WhileTimePasses([&] { Tick(); });
        }
        RunToEnd();
    }
    std::string LastMessage()
    {
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
        const int n = list->GetItemCount();
        return n > 0 ? list->GetItemText(n - 1).utf8_string() : "";
    }
    // What the last message says of a run's end: the time of day it ended
    // (seconds since midnight), how long it ran and the last line it ran.
    struct Completion {
        int endedAt = -1, seconds = -1, line = -1;
    };
    static std::optional<Completion> ReadCompletion(const std::string& text)
    {
        int h = 0, m = 0, s = 0, ranH = 0, ranM = 0, ranS = 0, line = 0;
        if (std::sscanf(text.c_str(), "Completed at: %2d:%2d:%2d  Elapsed time: %d:%2d:%2d  Line: %d", &h, &m, &s,
                        &ranH, &ranM, &ranS, &line) != 7)
            return std::nullopt;
        return Completion{h * 3600 + m * 60 + s, ranH * 3600 + ranM * 60 + ranS, line};
    }
    // Share of the view's pixels that differ from its corner (the background).
    double DrawnShare()
    {
        m_frame->ToolPathView()->RenderToImage(); // the first request only primes the view
        wxImage frame = m_frame->ToolPathView()->RenderToImage();
        if (!frame.IsOk())
            return 0.0;
        const unsigned char* bg = frame.GetData();
        long differ = 0;
        const long n = long(frame.GetWidth()) * frame.GetHeight();
        for (long i = 0; i < n; ++i) {
            const unsigned char* p = frame.GetData() + 3 * i;
            differ += (p[0] != bg[0] || p[1] != bg[1] || p[2] != bg[2]);
        }
        return double(differ) / double(n);
    }

    TempFolder m_folder;
    std::optional<std::string> m_macroDir;
    std::string m_path;
    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
};

TEST_F(MainFrameRunTest, OpenPreviewRunStopResumeToCompletion)
{
    // File > Open shows the file dialog; a cancel changes nothing.
    Dialogs().Answer("wxFileDialog", wxID_CANCEL);
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    m_frame->ProcessWindowEvent(open);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_FALSE(Session().Owner().IsBusy());
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 Main Screen");
    // The program alone: the machine box and arrows move with the fit that follows the load.
    Context().Gui().showMachine = false;
    Context().Gui().showCoordSys = false;
    const double emptyView = DrawnShare();
    // The path the dialog would return.
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: square.nc");
    EXPECT_EQ(Status(0), "File loaded: " + m_path);
    TextDisplay& list = m_frame->ProgramList();
    EXPECT_EQ(list.GetItemCount(), 9);
    EXPECT_EQ(list.OnGetItemText(3, 0), "G1 X20 F1200");
    EXPECT_EQ(list.GetCurrentLine(), 1);
    EXPECT_EQ(Status(3), "Estimated time: 00:00:04 ");
    EXPECT_EQ(Status(2), "Line 0/9 = 0.00% ");
    EXPECT_GT(DrawnShare(), emptyView + 0.0003) << "the square is drawn";
    EXPECT_EQ(StartToggle().GetLabel(), "Start");
    SaveScreenshot(m_frame, "mainwindow_run_loaded");
    SaveImage(m_frame->ToolPathView()->RenderToImage(), "mainwindow_run_preview");

    const int64_t firstStart = m_clock.NowMicros();
    ClickStart();
    EXPECT_EQ(StartToggle().GetLabel(), "Stop");
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 8.5; });
    Tick();
    const double shownX = std::stod(Readout(0));
    EXPECT_GT(shownX, 8.0);
    EXPECT_LT(shownX, 20.0);
    EXPECT_EQ(Readout(1), "0.000");
    // The list follows the back-end's line; the interpreter may be a few lines ahead of the motion.
    EXPECT_GE(list.GetCurrentLine(), 4);
    EXPECT_LE(list.GetCurrentLine(), 9);
    EXPECT_EQ(Status(3).rfind("Elapsed time: 00:00:0", 0), 0u) << Status(3);
    m_frame->ToolPathView()->RenderToImage();
    SaveImage(m_frame->ToolPathView()->RenderToImage(), "mainwindow_run_trail");
    SaveScreenshot(m_frame, "mainwindow_run_running");

    ClickStopWhileTimePasses();
    RunToEnd();
    EXPECT_EQ(StartToggle().GetLabel(), "Resume");
    EXPECT_FALSE(StartToggle().GetValue());
    const double stoppedX = Machine().GetActualPosition()[0];
    EXPECT_LT(stoppedX, 20.0);
    EXPECT_EQ(list.GetCurrentLine(), 4);
    EXPECT_EQ(LastMessage(), "user break line 4");
    SaveScreenshot(m_frame, "mainwindow_run_stopped");

    ClickStart();
    EXPECT_EQ(StartToggle().GetLabel(), "Stop");
    const std::time_t wallBefore = std::time(nullptr);
    RunToEnd();
    const std::time_t wallAfter = std::time(nullptr);
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
    // The time of day it ended, and the time it ran (the square's 4 s of
    // cutting, the stop not counted) as hours, minutes and seconds.
    const std::optional<Completion> end = ReadCompletion(LastMessage());
    ASSERT_TRUE(end) << LastMessage();
    const auto secondOfDay = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
    const int from = secondOfDay(wallBefore), to = secondOfDay(wallAfter);
    EXPECT_TRUE(from <= to ? end->endedAt >= from && end->endedAt <= to : end->endedAt >= from || end->endedAt <= to)
        << LastMessage();
    EXPECT_GE(end->seconds, 4);
    EXPECT_LE(end->seconds, (m_clock.NowMicros() - firstStart) / 1000000 + 1);
    EXPECT_EQ(end->line, 9);
    EXPECT_EQ(Readout(0), "0.000");
    EXPECT_EQ(Readout(1), "0.000");
    EXPECT_EQ(Readout(2), "5.000");
    SaveScreenshot(m_frame, "mainwindow_run_completed");
}

// A run stopped and resumed is one run: "Completed" counts the time it ran
// before the stop too (not the time it stood), and the stop's message leaves
// the status bar once the run goes on.
TEST_F(MainFrameRunTest, AResumedRunCountsItsWholeTimeAndDropsTheStopMessage)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const int64_t started = m_clock.NowMicros();
    ClickStart();
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 8.5; });
    ClickStopWhileTimePasses();
    RunToEnd();
    const int64_t ranBeforeStop = m_clock.NowMicros() - started;
    ASSERT_EQ(LastMessage(), "user break line 4");
    ASSERT_EQ(Status(5), "user break line 4");
    // The machine stands for a minute before the operator resumes.
    m_clock.AdvanceMicros(60'000'000);
    Tick();
    const int64_t resumed = m_clock.NowMicros();
    ClickStart();
    EXPECT_EQ(Status(5), "") << "the stop is over";
    RunToEnd();
    const int64_t ranAfterResume = m_clock.NowMicros() - resumed;
    ASSERT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
    const std::optional<Completion> end = ReadCompletion(LastMessage());
    ASSERT_TRUE(end) << LastMessage();
    // Whole seconds, rounded.
    EXPECT_NEAR(end->seconds, static_cast<double>(ranBeforeStop + ranAfterResume) / 1e6, 0.55) << LastMessage();
    EXPECT_EQ(Status(5), "");
}

// A jog by hot key after a stop moves the machine away from the program:
// the next start asks how to go back instead of resuming where it stands.
TEST_F(MainFrameRunTest, AJogAfterAStopMakesTheNextStartAskHowToResume)
{
    ASSERT_NO_FATAL_FAILURE(StopOnTheWay());

    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Jog Y+"), HotkeyBinding::Keyboard('J', 0)));
    EXPECT_TRUE(table.DispatchKey('J', 0, KeyPhase::Pressed));
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[1] > 0.5; });
    WhileTimePasses([&] { table.DispatchKey('J', 0, KeyPhase::Released); });
    RunToEnd();
    ExpectTheResumeQuestion();
}

// A direct move after a stop takes the machine away from the program as a
// jog does: the next start asks how to go back.
TEST_F(MainFrameRunTest, ADirectMoveAfterAStopMakesTheNextStartAskHowToResume)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.ParkPos[1] = 20; });
    for (const char* name : {"ID_TOGGLEBUTTON4", "ID_TOGGLEBUTTON5"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(StopOnTheWay());
        const AxisVector stopped = Machine().GetActualPosition();

        auto& toggle = Get<wxToggleButton>(name);
        ASSERT_TRUE(toggle.IsEnabled());
        toggle.SetValue(true);
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, toggle.GetId());
        click.SetEventObject(&toggle);
        toggle.ProcessWindowEvent(click);
        RunToEnd();
        const AxisVector moved = Machine().GetActualPosition();
        ASSERT_TRUE(moved[0] != stopped[0] || moved[1] != stopped[1]) << "the move went somewhere";
        ExpectTheResumeQuestion();
    }
}

TEST_F(MainFrameRunTest, APromptOfTheProgramIsAnsweredInItsDialog)
{
    const std::string path = m_folder.Path() + "/ask.nc";
    std::ofstream(path) << "%\nG0 X1\nASKFLT \"Where to?\" I0 J40\nG0 X=#0\nM0\nG0 Y=#0\nM2\n";
    m_frame->LoadNcFile(path);
    WaitForPreview();
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Ready) << LastMessage() << " (a preview asks nothing)";
    Dialogs().Expect("Enter number", [&](wxDialog& d) {
        EXPECT_EQ(StartToggle().GetLabel(), "Stop") << "the program waits, it has not stopped";
        auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(wxID_HIGHEST + 1));
        ASSERT_NE(field, nullptr);
        GuiAct::SetText(d, field->GetId(), "15.5");
        SaveScreenshot(m_frame, "mainwindow_run_prompt");
        SaveScreenshot(&d, "mainwindow_run_prompt_dialog");
        GuiAct::Press(d, wxID_OK);
    });
    double xAtBreakpoint = 0.0;
    Dialogs().Answer("M0/M1 Breakpoint", wxID_OK, [&](wxDialog&) { xAtBreakpoint = Machine().GetActualPosition()[0]; });
    StartAndAnswerPrompts();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_DOUBLE_EQ(xAtBreakpoint, 15.5);
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
    EXPECT_EQ(Readout(0), "15.500");
    EXPECT_EQ(Readout(1), "1.000") << "#0 = 1 after OK of the breakpoint";
}

// A damaged picture named by the program's question is refused with its
// reason in the question; the operator answers and the run goes on.
TEST_F(MainFrameRunTest, ADamagedPictureOfAPromptIsRefusedWithItsReasonAndTheRunGoesOn)
{
    const std::string picture = std::string(DZ_PICTURES) + "/fuzzy_flip0.gif";
    const std::string path = m_folder.Path() + "/ask_picture.nc";
    std::ofstream(path) << "%\nG0 X1\nASKMULTI \"Plate\";\"" << picture
                        << "\";\"Size\";\"Enter the width\" I1\nASKVAL \"Width\" I0 J40\nG0 X=P0\nM2\n";
    m_frame->LoadNcFile(path);
    WaitForPreview();
    ASSERT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Ready) << LastMessage();
    std::string note;
    bool iconShown = true;
    Dialogs().Expect("Plate", [&](wxDialog& d) {
        auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_STATICTEXT3", &d));
        if (text != nullptr && text->IsShown())
            note = text->GetLabelText().utf8_string();
        std::replace(note.begin(), note.end(), '\n', ' '); // wrapped to the dialog
        iconShown = wxWindow::FindWindowByName("ID_STATICBITMAP1", &d)->IsShown();
        SaveScreenshot(&d, "mainwindow_run_prompt_refused_picture");
        auto* field = dynamic_cast<wxTextCtrl*>(d.FindWindow(wxID_HIGHEST + 1));
        ASSERT_NE(field, nullptr);
        GuiAct::SetText(d, field->GetId(), "12.5");
        GuiAct::Press(d, wxID_OK);
    });
    StartAndAnswerPrompts();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(note.rfind("The picture " + picture + " cannot be shown: the GIF picture is damaged or cut short (", 0),
              0u)
        << "the operator is told which picture and why: " << note;
    EXPECT_FALSE(iconShown);
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed) << LastMessage();
    EXPECT_EQ(Readout(0), "12.500");
}

TEST_F(MainFrameRunTest, AbortingALargeLoadKeepsThePreviousProgram)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const std::string big = m_folder.Path() + "/big.nc";
    {
        std::ofstream out(big);
        out << "%\n";
        for (int i = 1; i < 400000; ++i)
            out << "G1 X" << i % 50 << " Y" << i % 7 << " F3000\n";
    }
    // The job waits at its first report on the lines, however fast the
    // worker and however late the GUI thread runs, until Abort was pressed.
    HeldAtFirstLineReport held(Session());
    Gate& gate = held.gate;
    m_frame->LoadNcFile(big);
    // The tick shows the progress once the text is read; Abort there.
    ProgressDialog* progress = nullptr;
    while (Session().Owner().IsBusy() && progress == nullptr) {
        Tick();
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<ProgressDialog*>(w); p && p->IsShown())
                progress = p;
    }
    ASSERT_NE(progress, nullptr) << "the load ended before its progress was shown";
    EXPECT_EQ(progress->m_message->GetLabel(), "Building toolpath...");
    EXPECT_FALSE(progress->IsModal());
    EXPECT_TRUE(m_frame->IsEnabled()) << "the window and its menus stay usable beside the progress";
    SaveScreenshot(progress, "mainwindow_load_progress");

    // Meanwhile the menus work, and what touches the program says why it waits.
    const std::string loading = ParserOwner::RefusalText(ParserOwner::Job::Load);
    int chooserAsked = 0;
    m_frame->SetProgramFileChooser([&](wxWindow&, const std::string&) {
        ++chooserAsked;
        return m_path;
    });
    auto* messages = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
    ASSERT_NE(messages, nullptr);
    // What the job posted before it was held (the missing start macro's warning) reaches the list first.
    ASSERT_TRUE(held.AwaitHeld());
    Tick();
    int told = messages->GetItemCount();
    const auto refused = [&](const char* what) {
        EXPECT_EQ(messages->GetItemCount(), told + 1) << what;
        EXPECT_EQ(LastMessage(), loading) << what;
        told = messages->GetItemCount();
    };
    wxCommandEvent open(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::FileOpen));
    m_frame->ProcessWindowEvent(open);
    refused("File > Open");
    EXPECT_EQ(chooserAsked, 0) << "no file dialog for a load that cannot start";
    EXPECT_EQ(Status(FrameProgramView::ErrorField), loading);
    m_frame->LoadNcFile(m_path); // the way of the file watch, the editor and the import
    refused("another load");
    ClickStart();
    refused("the start");
    EXPECT_FALSE(m_frame->ExecState().IsRunning());
    wxCommandEvent close(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::FileClose));
    m_frame->ProcessWindowEvent(close);
    refused("File > Close");
    EXPECT_TRUE(Session().Owner().IsBusy());

    auto* abort = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON1", progress));
    ASSERT_NE(abort, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, abort->GetId());
    click.SetEventObject(abort);
    abort->ProcessWindowEvent(click);
    Tick(); // the next tick passes the abort on to the job
    EXPECT_TRUE(Session().Progress().AbortRequested());
    gate.Release();
    WaitForPreview();
    FlushGui(m_frame);
    EXPECT_TRUE(m_frame->IsEnabled());
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: square.nc");
    EXPECT_EQ(Status(0), "File loaded: " + m_path);
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 9);
    EXPECT_EQ(m_frame->ProgramList().OnGetItemText(3, 0), "G1 X20 F1200");
    EXPECT_NE(LastMessage().find("aborted"), std::string::npos) << LastMessage();
    EXPECT_EQ(StartToggle().GetLabel(), "Start");
    EXPECT_TRUE(StartToggle().IsEnabled()) << "the program before still starts";
}

// The million-line program of the interpreter benchmark loads and previews on
// the worker while a 10 ms timer of the GUI thread keeps firing and the
// progress rises. The worker waits at an early report on the lines until the
// GUI thread has shown the progress, and again at a later one until the GUI
// thread shows it higher, however fast either of them runs.
TEST_F(MainFrameRunTest, TheGuiThreadKeepsTurningWhileAMillionLinesLoad)
{
    const GeneratedProgram big = MakeSurfacing(m_folder.Path() + "/million.nc", 1000000);
    ASSERT_GT(big.bytes, 0);
    // The surfacing pass spans 250 x 200 mm.
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        for (AxisParams& a : p.Axis) {
            a.MinPosition = -1000;
            a.MaxPosition = 1000;
        }
    });
    int ticks = 0;
    int64_t firstProgress = -1, lastProgress = -1;
    // 0: not held yet; 1: held until the progress was read; 2: running on
    // until a report beyond what was read; 3: held until the GUI shows more.
    std::atomic<int> stage{0};
    std::atomic<int64_t> firstShown{-1};
    struct Held {
        ProgramSession& session;
        Gate gate;
        ~Held()
        {
            gate.Release();
            session.WaitForJob();
            session.Progress().SetReportHook(nullptr);
        }
    } held{Session(), {}};
    Session().Progress().SetReportHook([&](int) {
        JobProgress& progress = Session().Progress();
        if (progress.Total() <= 0)
            return;
        int expected = 0;
        if (stage.compare_exchange_strong(expected, 1)) {
            held.gate.Hold();
            return;
        }
        // The position stored by the reports before this one is above what the GUI showed.
        expected = 2;
        if (progress.Position() > firstShown.load() && stage.compare_exchange_strong(expected, 3))
            held.gate.Hold();
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    wxEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<ProgressDialog*>(w); p && p->IsShown()) {
                const int64_t shown = p->m_gauge->GetValue();
                if (stage.load() == 1 && firstProgress < 0) {
                    firstProgress = shown;
                    firstShown.store(shown);
                    stage.store(2);
                    held.gate.Release();
                } else if (stage.load() == 3 && lastProgress < 0 && shown > firstProgress) {
                    lastProgress = shown;
                    held.gate.Release();
                }
            }
        // A progress that never shows or never rises fails the test instead of holding the job forever.
        if (std::chrono::steady_clock::now() > giveUp) {
            stage.store(4);
            held.gate.Release();
        }
        if (!Session().Owner().IsBusy() && loop.IsRunning())
            loop.Exit();
    });
    m_frame->LoadNcFile(big.path);
    ASSERT_TRUE(Session().Owner().IsBusy()) << "the load runs on the worker";
    timer.Start(10);
    // The window's own timer finishes the load; the GUI thread only turns.
    loop.Run();
    timer.Stop();
    Tick();
    EXPECT_GT(ticks, 1);
    EXPECT_GE(firstProgress, 0) << "no progress was shown";
    EXPECT_GT(lastProgress, firstProgress) << "the progress did not rise";
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: million.nc");
    EXPECT_EQ(Session().GetLineCount(), big.lines);
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), big.lines);
    EXPECT_EQ(m_frame->ProgramList().OnGetItemText(3, 0), "G1 X0.000 Y0.000 Z-0.125");
    EXPECT_TRUE(StartToggle().IsEnabled()) << "the loaded program starts";
}

TEST_F(MainFrameRunTest, AProgramFromTheCamSystemIsLoadedConverted)
{
    const std::string path = m_folder.Path() + "/cam.nc";
    std::ofstream(path) << "(ConstruCAM-3D V5)\n(x)\n(Export \"Dz / Dz-2\")\nG1 X1 F25\nM2\n";
    Dialogs().Expect("ConstruCam Import Filter", [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    m_frame->LoadNcFile(path);
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: cam.nc");
    EXPECT_EQ(Status(0), "File loaded: " + path);
    TextDisplay& list = m_frame->ProgramList();
    bool converted = false;
    for (int i = 0; i < list.GetItemCount(); ++i)
        converted = converted || list.OnGetItemText(i, 0) == "G1 X1 F1500.0";
    EXPECT_TRUE(converted) << "the feed in mm/s became mm/min";
}

// The options open with the machine's default feed and speed; a constant
// feed the operator confirms goes into every F word and becomes the default.
TEST_F(MainFrameRunTest, CamOptionsStartFromTheDefaultsAndKeepTheConstantFeed)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.DefaultFeed = 1234;
        g.DefaultRPM = 9000;
    });
    const std::string path = m_folder.Path() + "/cam.nc";
    std::ofstream(path) << "(ConstruCAM-3D V5)\n(x)\n(Export \"Dz / Dz-2\")\nG1 X1 F25\nM2\n";
    Dialogs().Expect("ConstruCam Import Filter", [](wxDialog& d) {
        auto* feed = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", &d));
        auto* speed = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL2", &d));
        auto* constant = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("ID_RADIOBUTTON3", &d));
        ASSERT_TRUE(feed != nullptr && speed != nullptr && constant != nullptr);
        EXPECT_EQ(Utils::TextToDouble(feed->GetValue().utf8_string()), 1234);
        EXPECT_EQ(Utils::TextToDouble(speed->GetValue().utf8_string()), 9000);
        constant->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, constant->GetId());
        chosen.SetEventObject(constant);
        constant->ProcessWindowEvent(chosen);
        feed->ChangeValue("800");
        GuiAct::Press(d, wxID_OK);
    });
    m_frame->LoadNcFile(path);
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    TextDisplay& list = m_frame->ProgramList();
    bool constantFeed = false;
    for (int i = 0; i < list.GetItemCount(); ++i)
        constantFeed = constantFeed || list.OnGetItemText(i, 0) == "G1 X1 F800.0";
    EXPECT_TRUE(constantFeed);
    EXPECT_EQ(TheGeneralSettings()->DefaultFeed, 800);
    EXPECT_EQ(TheGeneralSettings()->DefaultRPM, 9000) << "the speed was left as it was";
}

TEST_F(MainFrameRunTest, ALargeCamProgramIsConvertedOnTheWorkerWhileTheGuiTurns)
{
    constexpr int Moves = 400000;
    const std::string path = m_folder.Path() + "/bigcam.nc";
    const std::string copy = m_folder.Path() + "/bigcam.nc.nc";
    {
        std::ofstream out(path);
        out << "(ConstruCAM-3D V5)\n(x)\n(Export \"Dz / Dz-2\")\n";
        for (int i = 0; i < Moves; ++i)
            out << "G1 X" << (i % 2 == 0 ? 1 : 2) << " F25\n";
        out << "M2\n";
    }
    Dialogs().Expect("ConstruCam Import Filter", [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    // The load waits at its first report on the lines until the progress was
    // seen, however fast the worker and however late the GUI thread runs.
    HeldAtFirstLineReport held(Session());
    Gate& gate = held.gate;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int ticks = 0;
    int progressTotal = -1;
    wxEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<ProgressDialog*>(w); p && p->IsShown() && progressTotal < 0)
                progressTotal = p->m_gauge->GetRange();
        if (progressTotal >= 0 || std::chrono::steady_clock::now() > giveUp)
            gate.Release();
        if (!Session().Owner().IsBusy() && loop.IsRunning())
            loop.Exit();
    });
    m_frame->LoadNcFile(path);
    EXPECT_EQ(Dialogs().Pending(), 0u) << "asked before the load";
    ASSERT_TRUE(Session().Owner().IsBusy()) << "the load runs on the worker";
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy is written by the worker, after the question";
    timer.Start(10);
    loop.Run();
    timer.Stop();
    Tick();
    EXPECT_GT(ticks, 1);
    EXPECT_GT(progressTotal, 0) << "the progress shows while converting and loading";
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: bigcam.nc");
    EXPECT_EQ(Status(0), "File loaded: " + path);
    EXPECT_EQ(Session().Parser().GetFileName(), copy);
    TextDisplay& list = m_frame->ProgramList();
    EXPECT_EQ(list.GetItemCount(), Moves + 5);
    bool converted = false;
    for (int i = 0; i < 10; ++i)
        converted = converted || list.OnGetItemText(i, 0) == "G1 X1 F1500.0";
    EXPECT_TRUE(converted) << "the converted copy is loaded";
}

TEST_F(MainFrameRunTest, AnUnreadableFileKeepsTitleAndProgram)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const wxString title = m_frame->GetTitle();
    m_frame->LoadNcFile(m_folder.Path() + "/gone.nc");
    WaitForPreview();
    EXPECT_EQ(m_frame->GetTitle(), title);
    EXPECT_EQ(Status(0), "File loaded: " + m_path);
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 9);
    EXPECT_NE(LastMessage().find("gone.nc"), std::string::npos) << LastMessage();
}

// A program the interpreter refuses shows its faulty line red in the program
// list, also while that line is the list's current (selected) one.
TEST_F(MainFrameRunTest, TheFaultyLineOfAProgramIsShownRed)
{
    const std::string path = m_folder.Path() + "/faulty.nc";
    std::ofstream(path) << "%\nG90\nG1 X5 F600\nG1 X10\nG999\nG1 X0\nM30\n";
    m_frame->LoadNcFile(path);
    WaitForPreview();
    TextDisplay& list = m_frame->ProgramList();
    const int line = list.GetErrorLine();
    ASSERT_GT(line, 0) << LastMessage();
    EXPECT_EQ(list.GetCurrentLine(), line) << LastMessage();
    EXPECT_EQ(line, 5) << LastMessage();
    FlushGui(m_frame);
    const wxImage shown = CaptureWindow(&list);
    ASSERT_TRUE(shown.IsOk());
    wxRect row;
    ASSERT_TRUE(list.GetItemRect(line - 1, row));
    SaveScreenshot(&list, "mainwindow_faulty_line");
    EXPECT_GT(ShareNear(shown, row, *wxRED, 40), 0.5);
    wxRect other;
    ASSERT_TRUE(list.GetItemRect(0, other));
    EXPECT_LT(ShareNear(shown, other, *wxRED, 40), 0.05);
    // Out of the error mode the line is the selected current line again.
    list.SetMode(TextDisplay::Idle);
    FlushGui(m_frame);
    EXPECT_EQ(list.GetFirstSelected(), line - 1);
    EXPECT_LT(ShareNear(CaptureWindow(&list), row, *wxRED, 40), 0.05);
}

// A preview that left the limits asks before the start: No starts nothing;
// Yes runs, and the run still stops before the move that leaves them.
TEST_F(MainFrameRunTest, APreviewOutsideTheLimitsAsksBeforeTheStart)
{
    const std::string path = m_folder.Path() + "/beyond.nc";
    std::ofstream(path) << "%\nG90\nG1 X5 F600\nG1 X150\nG1 X0\nM30\n";
    m_frame->LoadNcFile(path);
    WaitForPreview();
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        std::string asked;
        Dialogs().Answer("Range Error", answer, [&](wxDialog& d) {
            if (auto* box = dynamic_cast<wxMessageDialog*>(&d))
                asked = box->GetMessage().utf8_string();
        });
        ClickStart();
        EXPECT_EQ(Dialogs().Pending(), 0u) << "the question was asked";
        EXPECT_NE(asked.find("outside the upper(1) limit of axis X"), std::string::npos) << asked;
        if (answer == wxID_NO) {
            EXPECT_FALSE(m_frame->ExecState().IsRunning());
            EXPECT_FALSE(Machine().IsBusy());
            EXPECT_EQ(StartToggle().GetLabel(), "Start");
            continue;
        }
        EXPECT_TRUE(m_frame->ExecState().IsRunning());
        RunToEnd();
        EXPECT_NEAR(Machine().GetActualPosition()[0], 5.0, 1e-6) << "stopped before the move beyond the limit";
    }
}

TEST_F(MainFrameRunTest, EditProgramSavesTheEditedTextAndLoadsItAgain)
{
    EXPECT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::CreateNcFile)->IsEnabled());
    EXPECT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::Macros)->IsEnabled());
    EXPECT_TRUE(Get("ID_BITMAPBUTTON1").IsEnabled());
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    Tick();
    wxWindow& edit = Get("ID_BUTTON12");
    ASSERT_TRUE(edit.IsEnabled());
    Dialogs().Expect("GCode Editor", [](wxDialog& d) {
        auto* display = dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &d));
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(display->GetText().Contains("M2"));
        display->Control().SetText("G0 X1\nG1 X2 F100\nM2\n");
        GuiAct::Press(d, wxID_OK);
    });
    GuiAct::Press(*m_frame, edit.GetId());
    WaitForPreview();
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 3);
    EXPECT_EQ(Status(0), "File loaded: " + m_path);
}

// A program written in Latin-1 opens in the editor readable; saved from
// there it is UTF-8, its old comment and what the operator added beyond ASCII
// exactly as typed, and loads again.
TEST_F(MainFrameRunTest, TheEditorSavesTextBeyondAsciiAsTyped)
{
    const std::string path = m_folder.Path() + "/latin.nc";
    std::ofstream(path, std::ios::binary) << "%\n(Fr\xE4se 90\xB0)\nG1 X20 F1200\nM2\n";
    m_frame->LoadNcFile(path);
    WaitForPreview();
    Tick();
    EXPECT_EQ(m_frame->ProgramList().OnGetItemText(1, 0), wxString::FromUTF8("(Fr\xC3\xA4se 90\xC2\xB0)"));
    wxWindow& edit = Get("ID_BUTTON12");
    ASSERT_TRUE(edit.IsEnabled());
    Dialogs().Expect("GCode Editor", [](wxDialog& d) {
        auto* display = dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &d));
        ASSERT_NE(display, nullptr);
        wxStyledTextCtrl& text = display->Control();
        EXPECT_TRUE(text.GetText().Contains(wxString::FromUTF8("(Fr\xC3\xA4se 90\xC2\xB0)"))) << text.GetText();
        text.DocumentEnd();
        text.AddText(wxString::FromUTF8("(Durchg\xC3\xA4nge 45\xC2\xB0 \xE2\x82\xAC)\n"));
        GuiAct::Press(d, wxID_OK); // Save
    });
    GuiAct::Press(*m_frame, edit.GetId());
    WaitForPreview();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "%\n(Fr\xC3\xA4se 90\xC2\xB0)\nG1 X20 F1200\nM2\n(Durchg\xC3\xA4nge 45\xC2\xB0 \xE2\x82\xAC)\n");
    EXPECT_EQ(Status(0), "File loaded: " + path);
    EXPECT_EQ(m_frame->ProgramList().OnGetItemText(4, 0),
              wxString::FromUTF8("(Durchg\xC3\xA4nge 45\xC2\xB0 \xE2\x82\xAC)"));
}

TEST_F(MainFrameRunTest, PickingALineOffersARunFromThere)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    TextDisplay& list = m_frame->ProgramList();
    list.Select(4, true); // as a click on row 5
    FlushGui(m_frame);
    EXPECT_EQ(list.GetCurrentLine(), 5);
    EXPECT_EQ(Session().GetRunFromLine(), 5);
    EXPECT_EQ(StartToggle().GetLabel(), "Run from");
    EXPECT_EQ(Status(2), "Line 5/9 = 55.56% ");
    // The same row again changes nothing.
    list.Select(4, true);
    EXPECT_EQ(Session().GetRunFromLine(), 5);

    // Start at once from line 5, after a fast-forward that ends at X20 Y0.
    // The safe Z level entered is kept in the parameter table.
    const std::string table = m_folder.Path() + "/ParameterTable.txt";
    std::ofstream(table) << "";
    ASSERT_TRUE(ParameterTableFile.Open(table));
    Dialogs().Expect("Resume Program", [](wxDialog& d) {
        // The program has not run: nothing stopped, no stop line to go back to.
        EXPECT_TRUE(wxWindow::FindWindowByName("notRunText", &d)->IsShownOnScreen());
        EXPECT_FALSE(wxWindow::FindWindowByName("ID_STATICTEXT2", &d)->IsShownOnScreen());
        EXPECT_FALSE(wxWindow::FindWindowByName("ID_RADIOBUTTON1", &d)->IsShownOnScreen());
        GuiAct::SetText(d, wxWindow::FindWindowByName("ID_TEXTCTRL1", &d)->GetId(), "12.5");
        // No feed programmed yet and none configured: the operator enters one.
        GuiAct::SetText(d, wxWindow::FindWindowByName("ID_TEXTCTRL2", &d)->GetId(), "600");
        auto* atOnce = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("ID_RADIOBUTTON3", &d));
        ASSERT_NE(atOnce, nullptr);
        atOnce->SetValue(true);
        GuiAct::Press(d, wxID_OK);
    });
    ClickStart();
    ParameterTableFile.Close();
    std::stringstream stored;
    stored << std::ifstream(table).rdbuf();
    EXPECT_NE(stored.str().find("SafeZLevel=12.5"), std::string::npos) << stored.str();
    EXPECT_NE(stored.str().find("RunFromRapid="), std::string::npos) << stored.str();
    WaitForPreview(); // the scan up to line 5 runs on the worker; the run starts after it
    EXPECT_EQ(StartToggle().GetLabel(), "Stop");
    RunToEnd();
    EXPECT_EQ(MachineState::Sim().GetVar(2), 1.0) << "start at once";
    EXPECT_EQ(MachineState::Sim().GetVar(3), 20.0);
    EXPECT_EQ(MachineState::Sim().GetVar(4), 0.0);
    EXPECT_EQ(Readout(0), "0.000");
    EXPECT_EQ(Readout(2), "5.000");
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
}

// The rewind key does what a click on "Rewind" does, and only while the
// button may be clicked: without a program it leaves the start toggle off.
TEST_F(MainFrameRunTest, TheRewindKeyActsOnlyWhileTheRewindButtonIsEnabled)
{
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Rewind"), HotkeyBinding::Keyboard('W', 0)));
    auto& rewind = Get<wxButton>("ID_BUTTON7");
    Tick();
    ASSERT_FALSE(rewind.IsEnabled()) << "no program loaded";
    ASSERT_FALSE(StartToggle().IsEnabled());
    const int flags = m_frame->ExecState().GetFlags();
    table.DispatchKey('W', 0, KeyPhase::Pressed);
    table.DispatchKey('W', 0, KeyPhase::Released);
    Tick();
    EXPECT_EQ(m_frame->ExecState().GetFlags(), flags);
    EXPECT_FALSE(StartToggle().IsEnabled()) << "nothing to start";

    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    TextDisplay& list = m_frame->ProgramList();
    list.Select(4, true); // as a click on row 5
    FlushGui(m_frame);
    ASSERT_EQ(Session().GetRunFromLine(), 5);
    ASSERT_TRUE(rewind.IsEnabled());
    EXPECT_TRUE(table.DispatchKey('W', 0, KeyPhase::Pressed));
    table.DispatchKey('W', 0, KeyPhase::Released);
    EXPECT_EQ(list.GetCurrentLine(), 1);
    EXPECT_EQ(Session().GetRunFromLine(), 0);
    EXPECT_EQ(StartToggle().GetLabel(), "Start");
    EXPECT_FALSE(rewind.IsEnabled()) << "as after a click";
}

// Abort on the scan's progress, pressed while the scan ends and before the
// next tick: the machine stays still and the chosen line stays.
TEST_F(MainFrameRunTest, AnAbortPressedAsTheRunFromScanEndsKeepsTheMachineStill)
{
    const std::string big = m_folder.Path() + "/big.nc";
    {
        std::ofstream out(big);
        out << "%\n";
        for (int i = 1; i < 3000; ++i)
            out << "G1 X" << i % 50 << " F3000\n";
        out << "M2\n";
    }
    m_frame->LoadNcFile(big);
    WaitForPreview();
    m_frame->ProgramList().Select(2499, true); // as a click on row 2500
    FlushGui(m_frame);
    ASSERT_EQ(Session().GetRunFromLine(), 2500);
    ProgressDialog* progress = nullptr;
    {
        HeldAtFirstLineReport held(Session());
        Dialogs().Expect("Resume Program", [](wxDialog& d) {
            GuiAct::SetText(d, wxWindow::FindWindowByName("ID_TEXTCTRL2", &d)->GetId(), "600");
            GuiAct::Press(d, wxID_OK);
        });
        ClickStart();
        ASSERT_TRUE(held.AwaitHeld()) << "the scan reports its progress";
        // Built on one tick, shown on the next.
        for (int i = 0; i < 3 && progress == nullptr; ++i) {
            Tick();
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* p = dynamic_cast<ProgressDialog*>(w); p && p->IsShown())
                    progress = p;
        }
        ASSERT_NE(progress, nullptr) << "the scan shows its progress";
        GuiAct::Press(*progress, wxWindow::FindWindowByName("ID_BUTTON1", progress)->GetId());
        held.gate.Release();
        Session().WaitForJob(); // the scan has ended; no tick has taken it yet
    }
    Tick();
    EXPECT_EQ(LastMessage(), "Run from line 2500 aborted");
    EXPECT_FALSE(Machine().IsBusy()) << "the machine started although the operator aborted";
    EXPECT_FALSE(m_frame->ExecState().IsRunning());
    EXPECT_EQ(StartToggle().GetLabel(), "Run from");
    EXPECT_FALSE(StartToggle().GetValue());
    EXPECT_EQ(Session().GetRunFromLine(), 2500);
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* p = dynamic_cast<ProgressDialog*>(w)) {
            EXPECT_FALSE(p->IsShown()) << "the progress has gone";
        }
    }
}

TEST_F(MainFrameRunTest, AnMdiLineMovesTheReadout)
{
    wxCommandEvent open(wxEVT_MENU, Dodizor2Frame::IdOpenMdi);
    m_frame->ProcessWindowEvent(open);
    MdiDialog* mdi = m_frame->Mdi();
    ASSERT_NE(mdi, nullptr);
    EXPECT_TRUE(mdi->IsShown());
    auto* entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", mdi));
    ASSERT_NE(entry, nullptr);
    for (const char* line : {"g0 x7 y3", "g0 z-2"}) {
        entry->ChangeValue(line);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
        enter.SetEventObject(entry);
        entry->ProcessWindowEvent(enter);
    }
    EXPECT_EQ(Session().QueuedMdiLines(), 1u) << "the second waits for the first";
    RunToEnd();
    RunToEnd();
    EXPECT_FALSE(Session().IsMdiActive());
    EXPECT_EQ(Readout(0), "7.000");
    EXPECT_EQ(Readout(1), "3.000");
    EXPECT_EQ(Readout(2), "-2.000");
}

// An MDI command may move the machine or change offsets, tool or modes: once
// it has ended (not before), the preview is built again.
TEST_F(MainFrameRunTest, ThePreviewIsRebuiltAfterAnMdiCommand)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const Preview* loaded = m_frame->ToolPathView()->ShownPreview();
    ASSERT_NE(loaded, nullptr);
    wxCommandEvent open(wxEVT_MENU, Dodizor2Frame::IdOpenMdi);
    m_frame->ProcessWindowEvent(open);
    ASSERT_NE(m_frame->Mdi(), nullptr);
    auto* entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", m_frame->Mdi()));
    ASSERT_NE(entry, nullptr);
    entry->ChangeValue("g0 x7");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
    enter.SetEventObject(entry);
    entry->ProcessWindowEvent(enter);
    ASSERT_TRUE(Session().IsMdiActive());
    Tick();
    ASSERT_TRUE(Session().IsMdiActive());
    EXPECT_EQ(m_frame->ToolPathView()->ShownPreview(), loaded) << "rebuilt while the command still runs";
    RunToEnd();
    EXPECT_FALSE(Session().IsMdiActive());
    WaitForPreview();
    EXPECT_NE(m_frame->ToolPathView()->ShownPreview(), loaded) << "the preview was not built again";
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: square.nc") << "the program stays";
}

// The process-wide state the simulation runs on, as a new process has it
// before and after each case: a G92 or a selected offset must not leak.
class MainFrameWorkOffsetTest : public MainFrameRunTest {
protected:
    void BeforeFrame() override { ResetState(); }
    void TearDown() override
    {
        MainFrameRunTest::TearDown();
        ResetState();
    }
    static void ResetState()
    {
        MachineState::Sim().Merge(MachineState("Sim"));
        MachineState::Sim().ClearG92Offset();
    }
    void EnterMdi(const char* line)
    {
        FrameSteps::TypeMdi(m_frame, line);
        RunToEnd();
        // The preview is built again after each command, with the program
        // loaded; its run must leave the machine's offsets alone.
        WaitForPreview();
        Tick();
    }
};

// G92 from the MDI window shows in the read-out and stays there through the
// preview built after each command, and the next move reads where it went.
TEST_F(MainFrameWorkOffsetTest, AG92FromTheMdiStaysInTheReadout)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    EnterMdi("G55 G0 X0 Y0");
    ASSERT_EQ(Readout(0), "0.000");
    EnterMdi("G92 X7");
    EXPECT_EQ(Readout(0), "7.000");
    EXPECT_NEAR(Machine().GetActualPosition()[0], 0.0, 1e-9) << "G92 does not move";
    EnterMdi("G0 X10");
    EXPECT_EQ(Readout(0), "10.000");
    EXPECT_NEAR(Machine().GetActualPosition()[0], 3.0, 1e-9);
}

// With G53 modal, an MDI line that joins it with a move is refused before it
// moves: the machine stays, the message says why, and the read-out stays in
// the work offset it was in, for this line and the next start.
TEST_F(MainFrameWorkOffsetTest, AModalG53WithAMoveFromTheMdiIsRefusedBeforeItMoves)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ModalG53 = 0; });
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.WorkOffset[0][0] = 10; });
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    EnterMdi("G54 G0 X0");
    ASSERT_NEAR(Machine().GetActualPosition()[0], 10.0, 1e-9);
    EnterMdi("G53 G0 X-50");
    EXPECT_NEAR(Machine().GetActualPosition()[0], 10.0, 1e-9) << "the refused line moved";
    auto& list = FrameTestDriver::Get<wxListCtrl>(m_frame, "ID_LISTCTRL2");
    int told = 0;
    for (int row = 0; row < list.GetItemCount(); ++row)
        told +=
            list.GetItemText(row).utf8_string().find("modal G53 not allowed with extra G command") != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(MachineState::Sim().GetCurrTransNum(), 1);
    EXPECT_EQ(Readout(0), "0.000");
}

// The feed-hold key during an MDI command stops the command instead of
// holding the feed, and leaves the override as it was.
TEST_F(MainFrameRunTest, FeedHoldDuringAnMdiCommandStopsIt)
{
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Feed hold"), HotkeyBinding::Keyboard(WXK_ESCAPE, 0)));
    wxCommandEvent open(wxEVT_MENU, Dodizor2Frame::IdOpenMdi);
    m_frame->ProcessWindowEvent(open);
    ASSERT_NE(m_frame->Mdi(), nullptr);
    auto& entry = FrameTestDriver::Get<wxTextCtrl>(m_frame->Mdi(), "ID_TEXTCTRL1");
    entry.ChangeValue("g1 x50 f600");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry.GetId());
    enter.SetEventObject(&entry);
    entry.ProcessWindowEvent(enter);
    ASSERT_TRUE(Session().IsMdiActive());
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Mdi);
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 2.0; });
    const double feed = Machine().GetFeedOverride();
    FrameTestDriver::WhileTimePassesFromCommand(
        m_clock, Machine(), [&] { EXPECT_TRUE(table.DispatchKey(WXK_ESCAPE, 0, KeyPhase::Pressed)); });
    RunToEnd();
    EXPECT_FALSE(Session().IsMdiActive());
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    EXPECT_LT(Machine().GetActualPosition()[0], 50.0) << "stopped, not run to its end";
    EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), feed) << "the override is not held";
}

// "Open MDI..." again, after the operator closed the window, brings back the
// same window with the lines already given.
TEST_F(MainFrameRunTest, OpeningTheMdiTwiceShowsOneWindowWithItsHistory)
{
    wxCommandEvent open(wxEVT_MENU, Dodizor2Frame::IdOpenMdi);
    m_frame->ProcessWindowEvent(open);
    MdiDialog* first = m_frame->Mdi();
    ASSERT_NE(first, nullptr);
    auto* entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", first));
    ASSERT_NE(entry, nullptr);
    entry->ChangeValue("g0 x4");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
    enter.SetEventObject(entry);
    entry->ProcessWindowEvent(enter);
    RunToEnd();
    first->Close();
    FlushGui(m_frame);
    m_frame->ProcessWindowEvent(open);
    FlushGui(m_frame);
    EXPECT_EQ(m_frame->Mdi(), first);
    EXPECT_TRUE(first->IsShown());
    int windows = 0;
    for (wxWindow* child : m_frame->GetChildren())
        windows += dynamic_cast<MdiDialog*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(first->History().Entries(), std::deque<std::string>{"G0 X4"});
}

TEST_F(MainFrameRunTest, AutoVoltBoxSetsTheTorchStagesAutomaticMode)
{
    auto* box = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("ID_CHECKBOX1", m_frame));
    ASSERT_NE(box, nullptr);
    for (const bool on : {true, false}) {
        box->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(click);
        EXPECT_EQ(Machine().Thc().GetAutoMode(), on);
    }
}

TEST_F(MainFrameRunTest, TheMdiWindowKeepsItsPlaceForTheNextFrame)
{
    const WindowRect before = TheGuiParameters().windowRects[2];
    m_frame->OpenMdi();
    ASSERT_NE(m_frame->Mdi(), nullptr);
    m_frame->Mdi()->SetSize(140, 120, 420, 260);
    FlushGui(m_frame);
    const wxRect placed = m_frame->Mdi()->GetRect();
    m_frame->Destroy();
    m_frame = nullptr;
    FlushGui();
    const WindowRect stored = TheGuiParameters().windowRects[2];
    EXPECT_TRUE(stored.valid);
    EXPECT_EQ(stored.x, placed.x);
    EXPECT_EQ(stored.y, placed.y);
    EXPECT_EQ(stored.width, placed.width);

    m_frame = new Dodizor2Frame(nullptr, Rights());
    m_frame->Show();
    m_frame->AttachSimulation(m_clock);
    m_frame->OpenMdi();
    FlushGui(m_frame);
    EXPECT_EQ(m_frame->Mdi()->GetRect(), placed) << "restored under \"mdiWindow\"";
    TheGuiParameters().windowRects[2] = before;
}

// A machine attached anew (the connection given up, a reconnect) runs at the
// overrides the window shows, not at its own 100 %.
TEST_F(MainFrameRunTest, AMachineAttachedLaterTakesTheWindowsOverrides)
{
    MoveSlider("ID_SLIDER2", 40);
    MoveSlider("ID_SLIDER1", 120);
    MoveSlider("ID_SLIDER3", 70);
    ASSERT_TRUE(m_frame->AttachDemoMachine());
    EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), 40.0);
    EXPECT_DOUBLE_EQ(Machine().GetSpindleOverride(), 120.0);
    EXPECT_EQ(Get<wxSlider>("ID_SLIDER1").GetValue(), 120) << "and the window still shows them";
}

TEST_F(MainFrameRunTest, OverrideSlidersAndResetsReachTheSimulation)
{
    MoveSlider("ID_SLIDER2", 40);
    EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), 40.0);
    MoveSlider("ID_SLIDER1", 120);
    EXPECT_DOUBLE_EQ(Machine().GetSpindleOverride(), 120.0);
    MoveSlider("ID_SLIDER3", 70);
    EXPECT_DOUBLE_EQ(m_frame->Overrides().GetThcOverride(), 70.0);
    ClickButton("ID_BUTTON9");
    EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), 100.0);
    EXPECT_EQ(Get<wxSlider>("ID_SLIDER2").GetValue(), 100);
    ClickButton("ID_BUTTON8");
    EXPECT_DOUBLE_EQ(Machine().GetSpindleOverride(), 100.0);
    EXPECT_EQ(Get<wxSlider>("ID_SLIDER1").GetValue(), 100);
    ClickButton("ID_BUTTON15");
    EXPECT_DOUBLE_EQ(m_frame->Overrides().GetThcOverride(), 100.0);
    EXPECT_EQ(Get<wxSlider>("ID_SLIDER3").GetValue(), 100);

    // Half the feed doubles the time of the square's cutting moves.
    MoveSlider("ID_SLIDER2", 50);
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const int64_t started = m_clock.NowMicros();
    ClickStart();
    RunToEnd();
    EXPECT_NEAR(double(m_clock.NowMicros() - started) / 1000.0, 8000.0, 200.0);
}

TEST_F(MainFrameRunTest, JogListsSpinAndFreeStep)
{
    auto& speeds = Get<wxListBox>("ID_LISTBOX1");
    auto& steps = Get<wxListBox>("ID_LISTBOX2");
    ASSERT_EQ(speeds.GetCount(), 2u);
    ASSERT_EQ(steps.GetCount(), 4u);
    EXPECT_EQ(steps.GetString(0), "continuous");
    // The first table entry is the one in use.
    EXPECT_EQ(speeds.GetSelection(), 1);
    EXPECT_EQ(steps.GetSelection(), 0);
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogSpeed(), 1.0);
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL7").GetValue(), "60 mm/min");

    PickRow("ID_LISTBOX1", 0);
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogSpeed(), 10.0);
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL7").GetValue(), "600 mm/min");
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL6").GetValue(), "600 mm/min") << "the program page shows it too";

    auto& spin = Get<wxSpinButton>("ID_SPINBUTTON1");
    ASSERT_TRUE(spin.IsEnabled());
    for (wxEventType type : {wxEVT_SPIN_UP, wxEVT_SPIN_UP, wxEVT_SPIN_DOWN}) {
        wxSpinEvent turn(type, spin.GetId());
        turn.SetEventObject(&spin);
        spin.ProcessWindowEvent(turn);
    }
    EXPECT_NEAR(m_frame->Jog().JogSpeed(), 11.0, 1e-9);
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL7").GetValue(), "660 mm/min");

    struct Row {
        int row;
        double step;
    } rows[] = {{1, 2.5}, {2, 1.0}, {3, 0.1}, {0, 0.0}};
    for (const Row& r : rows) {
        PickRow("ID_LISTBOX2", r.row);
        EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), r.step) << "row " << r.row;
    }

    auto& freeStep = Get<wxTextCtrl>("ID_TEXTCTRL5");
    auto& freeCheck = Get<wxCheckBox>("ID_CHECKBOX4");
    ASSERT_TRUE(freeStep.IsEnabled());
    freeStep.ChangeValue("0.25");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, freeStep.GetId());
    enter.SetEventObject(&freeStep);
    freeStep.ProcessWindowEvent(enter);
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 0.25);
    EXPECT_TRUE(freeCheck.GetValue());
    EXPECT_EQ(steps.GetSelection(), wxNOT_FOUND);

    // Unticking the box clears the text and goes back to the list's step.
    freeCheck.SetValue(false);
    wxCommandEvent untick(wxEVT_CHECKBOX, freeCheck.GetId());
    untick.SetEventObject(&freeCheck);
    untick.SetInt(0);
    freeCheck.ProcessWindowEvent(untick);
    EXPECT_EQ(freeStep.GetValue(), "");
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 0.0);
    EXPECT_EQ(steps.GetSelection(), 0);
}

// Either arrow of the spin button scales the speed at any time (the toolkit
// reports an arrow only when it can change the value); the scaled speed is no
// row of the list. The free step counts as it is typed.
TEST_F(MainFrameRunTest, TheSpinScalesEitherWayAndTheFreeStepCountsAsTyped)
{
    auto& speeds = Get<wxListBox>("ID_LISTBOX1");
    auto& spin = Get<wxSpinButton>("ID_SPINBUTTON1");
    PickRow("ID_LISTBOX1", 0);
    ASSERT_EQ(speeds.GetSelection(), 0);
    for (const bool up : {false, true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        ASSERT_GT(spin.GetValue(), spin.GetMin()) << "the down arrow can change the value";
        ASSERT_LT(spin.GetValue(), spin.GetMax()) << "the up arrow can change the value";
        const double before = m_frame->Jog().JogSpeed();
        wxSpinEvent turn(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, spin.GetId());
        turn.SetEventObject(&spin);
        spin.ProcessWindowEvent(turn);
        EXPECT_NEAR(m_frame->Jog().JogSpeed(), up ? before * 1.1 : before / 1.1, 1e-9);
        EXPECT_EQ(speeds.GetSelection(), wxNOT_FOUND);
    }

    auto& freeStep = Get<wxTextCtrl>("ID_TEXTCTRL5");
    freeStep.SetValue("0.25"); // as typing does: a text event, no Enter
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 0.25);
    EXPECT_TRUE(Get<wxCheckBox>("ID_CHECKBOX4").GetValue());
    freeStep.SetValue("");
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 0.0) << "an empty field goes back to the list's step";
    EXPECT_FALSE(Get<wxCheckBox>("ID_CHECKBOX4").GetValue());
}

// The free step takes 0 to 1000: a larger number, typed or pasted, steps
// 1000, and the field shows that once it is left.
TEST_F(MainFrameRunTest, TheFreeStepStaysWithinItsRange)
{
    auto& freeStep = Get<wxTextCtrl>("ID_TEXTCTRL5");
    GuiAct::TypeText(freeStep, "500");
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 500.0);
    GuiAct::Type(freeStep, '0');
    ASSERT_EQ(freeStep.GetValue(), "5000");
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 1000.0);
    GuiAct::LoseFocus(freeStep);
    EXPECT_EQ(freeStep.GetValue(), "1000.0");
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 1000.0);

    freeStep.SetValue("250"); // pasted: a text event at once
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 250.0);
    GuiAct::LoseFocus(freeStep);
    EXPECT_EQ(freeStep.GetValue(), "250") << "a number within the range stays as typed";
}

// Enter in the free step field hands the keyboard to the step list, where
// the hot keys reach the machine again.
TEST_F(MainFrameRunTest, EnterInTheFreeStepHandsTheKeyboardToTheStepList)
{
    m_frame->Notebook()->SetSelection(FrameCoordPanels::JogPage);
    auto& freeStep = Get<wxTextCtrl>("ID_TEXTCTRL5");
    freeStep.SetFocus();
    ASSERT_TRUE(FlushGuiUntil([&] { return wxWindow::FindFocus() == &freeStep; }, m_frame)) << "no keyboard here";
    GuiAct::TypeText(freeStep, "0.5");
    GuiAct::Enter(freeStep);
    EXPECT_TRUE(
        FlushGuiUntil([&] { return wxWindow::FindFocus() == &Get("ID_LISTBOX2"); }, m_frame, std::chrono::seconds(10)))
        << "the keyboard stayed in the field";
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 0.5) << "the free step stays in force";
    EXPECT_EQ(Get<wxListBox>("ID_LISTBOX2").GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(Get<wxCheckBox>("ID_CHECKBOX4").GetValue());
}

// A click on a jog button with a step chosen moves that whole step, however
// short the click; the machine's own end of the step ends it.
TEST_F(MainFrameRunTest, AClickOnAJogButtonMovesOneWholeStep)
{
    PickRow("ID_LISTBOX1", 0);
    PickRow("ID_LISTBOX2", 2);
    ASSERT_DOUBLE_EQ(m_frame->Jog().JogStep(), 1.0);

    // Pressed and released at once, or the pointer leaving the button.
    const struct {
        const char* button;
        wxEventType release;
        double x, y;
    } clicks[] = {{"ID_JOGXUP", wxEVT_LEFT_UP, 1.0, 0.0},
                  {"ID_JOGXUP", wxEVT_LEAVE_WINDOW, 2.0, 0.0},
                  {"ID_JOGXDOWN", wxEVT_LEFT_UP, 1.0, 0.0},
                  {"ID_XUPYUP", wxEVT_LEFT_UP, 2.0, 1.0}};
    for (const auto& c : clicks) {
        Mouse(c.button, wxEVT_LEFT_DOWN);
        EXPECT_EQ(m_frame->Activity(), FrameActivity::Jog);
        Mouse(c.button, c.release);
        EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
        RunToEnd();
        EXPECT_EQ(Readout(0), FormatString("%.3f", c.x)) << c.button;
        EXPECT_EQ(Readout(1), FormatString("%.3f", c.y)) << c.button;
    }

    // A free step the same.
    auto& freeStep = Get<wxTextCtrl>("ID_TEXTCTRL5");
    freeStep.ChangeValue("0.25");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, freeStep.GetId());
    enter.SetEventObject(&freeStep);
    freeStep.ProcessWindowEvent(enter);
    Mouse("ID_JOGXDOWN", wxEVT_LEFT_DOWN);
    Mouse("ID_JOGXDOWN", wxEVT_LEFT_UP);
    RunToEnd();
    EXPECT_EQ(Readout(0), "1.750");
}

// In inch display the free step is typed in inch, like the step list shows
// its steps: the jog moves that many inches and the read-out shows them.
class MainFrameInchTest : public MainFrameRunTest {
protected:
    void BeforeFrame() override
    {
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DisplayInch = true; });
    }
};

TEST_F(MainFrameInchTest, AFreeStepTypedInInchDisplayMovesThatManyInches)
{
    PickRow("ID_LISTBOX1", 0);
    auto& freeStep = Get<wxTextCtrl>("ID_TEXTCTRL5");
    freeStep.SetValue("0.1");
    EXPECT_DOUBLE_EQ(m_frame->Jog().JogStep(), 2.54);
    Mouse("ID_JOGXUP", wxEVT_LEFT_DOWN);
    Mouse("ID_JOGXUP", wxEVT_LEFT_UP);
    RunToEnd();
    EXPECT_NEAR(Machine().GetActualPosition()[0], 2.54, 1e-6);
    EXPECT_EQ(Readout(0), "0.10000");
}

// A tap on a jog key with a step chosen moves that whole step, however short
// the tap; the read-out never shows a negative zero.
TEST_F(MainFrameRunTest, AKeyTapMovesOneWholeStepAndZeroReadsWithoutSign)
{
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Jog Z-"), HotkeyBinding::Keyboard(WXK_PAGEDOWN, 0)));
    ASSERT_TRUE(table.AssignKey(ActionOf("Jog Z+"), HotkeyBinding::Keyboard(WXK_PAGEUP, 0)));
    PickRow("ID_LISTBOX1", 0);
    PickRow("ID_LISTBOX2", 2);
    ASSERT_DOUBLE_EQ(m_frame->Jog().JogStep(), 1.0);
    m_frame->Notebook()->SetSelection(FrameCoordPanels::JogPage);
    const struct {
        int key;
        const char* z;
    } taps[] = {{WXK_PAGEDOWN, "-1.000"}, {WXK_PAGEDOWN, "-2.000"}, {WXK_PAGEUP, "-1.000"}};
    for (const auto& t : taps) {
        // Released before the machine's next tick: a stop would reach it at that tick.
        EXPECT_TRUE(table.DispatchKey(t.key, 0, KeyPhase::Pressed));
        std::atomic<bool> released{false};
        std::thread clock([&] {
            while (!released.load() && !Machine().IsCommandWaiting())
                std::this_thread::yield();
            m_clock.RunUntil([&] { return released.load(); });
        });
        EXPECT_TRUE(table.DispatchKey(t.key, 0, KeyPhase::Released));
        released = true;
        clock.join();
        RunToEnd();
        EXPECT_EQ(Readout(2), t.z);
    }
    // A position a hair below zero reads as zero.
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G91 G1 Z0.9997 F600"));
    RunUntilOr(5000000, [&] { return !Session().IsMdiActive(); });
    Tick();
    Tick();
    EXPECT_NEAR(Machine().GetActualPosition()[2], -0.0003, 1e-6);
    EXPECT_EQ(Readout(2), "0.000");
}

// Home all clicked after jogging: once homing has ended the trail starts
// anew where the machine stands, without the jogs that led there, and the
// next jog draws on from there.
TEST_F(MainFrameRunTest, HomingRestartsTheTrailWhereTheMachineStands)
{
    const auto trailLength = [&] {
        const std::vector<TrailPoint> points = m_frame->ToolPathView()->LivePath().Trail().Points();
        double length = 0.0;
        for (size_t i = 1; i < points.size(); ++i)
            length +=
                std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y, points[i].z - points[i - 1].z);
        return length;
    };
    const auto jog = [&](const char* button) {
        Mouse(button, wxEVT_LEFT_DOWN);
        Mouse(button, wxEVT_LEFT_UP);
        RunToEnd();
    };
    PickRow("ID_LISTBOX1", 0);
    PickRow("ID_LISTBOX2", 2);
    ASSERT_DOUBLE_EQ(m_frame->Jog().JogStep(), 1.0);
    jog("ID_JOGXUP");
    jog("ID_XUPYUP");
    ASSERT_GT(trailLength(), 1.0) << "the jogs leave a trail";

    ClickButton("ID_BUTTON14");
    RunToEnd();
    EXPECT_EQ(LastMessage(), "Homing completed");
    EXPECT_EQ(trailLength(), 0.0);
    jog("ID_JOGXUP");
    EXPECT_NEAR(trailLength(), 1.0, 1e-3) << "the new trail follows the next jog";
}

// The trail is yellow where the operator moved the machine by hand and cyan
// where a program moved it.
TEST_F(MainFrameRunTest, TheTrailOfAJogIsYellowAndOfAProgramCyan)
{
    const auto newest = [&] {
        const std::vector<TrailPoint> points = m_frame->ToolPathView()->LivePath().Trail().Points();
        EXPECT_FALSE(points.empty());
        return points.empty() ? TrailPoint{} : points.back();
    };
    PickRow("ID_LISTBOX1", 0);
    PickRow("ID_LISTBOX2", 2);
    Mouse("ID_JOGXUP", wxEVT_LEFT_DOWN);
    Mouse("ID_JOGXUP", wxEVT_LEFT_UP);
    RunToEnd();
    const TrailPoint jogged = newest();
    EXPECT_EQ(jogged.r, 1.0f);
    EXPECT_EQ(jogged.g, 1.0f);
    EXPECT_EQ(jogged.b, 0.0f) << "a jog draws yellow";

    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ClickStart();
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 8.5; });
    Tick();
    const TrailPoint run = newest();
    EXPECT_EQ(run.r, 0.0f);
    EXPECT_EQ(run.g, 1.0f);
    EXPECT_EQ(run.b, 1.0f) << "a program draws cyan";
    RunToEnd();
}

// Without a step the jog runs while the button is held and stops on release.
TEST_F(MainFrameRunTest, AContinuousJogStopsWhenTheButtonIsReleased)
{
    PickRow("ID_LISTBOX2", 0);
    ASSERT_DOUBLE_EQ(m_frame->Jog().JogStep(), 0.0);
    Mouse("ID_JOGZUP", wxEVT_LEFT_DOWN);
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[2] > 2.0; });
    FrameTestDriver::WhileTimePassesFromCommand(m_clock, Machine(), [&] { Mouse("ID_JOGZUP", wxEVT_LEFT_UP); });
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    RunToEnd();
    EXPECT_LT(Machine().GetActualPosition()[2], 3.0) << "not on to the soft limit";
}

TEST_F(MainFrameRunTest, LosingTheWindowStopsAContinuousJog)
{
    PickRow("ID_LISTBOX2", 0);
    Mouse("ID_JOGZUP", wxEVT_LEFT_DOWN);
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Jog);
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[2] > 2.0; });
    wxActivateEvent lost(wxEVT_ACTIVATE, false, m_frame->GetId());
    lost.SetEventObject(m_frame);
    FrameTestDriver::WhileTimePassesFromCommand(m_clock, Machine(), [&] { m_frame->ProcessWindowEvent(lost); });
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    RunToEnd();
    const double stoppedZ = Machine().GetActualPosition()[2];
    EXPECT_LT(stoppedZ, 3.0) << "not on to the soft limit";
    // Releasing the button afterwards starts nothing.
    Mouse("ID_JOGZUP", wxEVT_LEFT_UP);
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[2], stoppedZ);
}

TEST_F(MainFrameRunTest, ClosingRunsTheShutdownMacroAndEndsWithinTheBoundEvenWhenItHangs)
{
    UseMacroFolder();
    std::ofstream(m_folder.Path() + "/Shutdown.txt") << "Simulation\nG4 P100000\n";
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.SaveJogSettings = true; });
    PickRow("ID_LISTBOX1", 0); // the fastest speed: table entry 1
    PickRow("ID_LISTBOX2", 2);
    ParaFile settings;
    ASSERT_TRUE(settings.Create(m_folder.Path() + "/GuiSettings.txt"));
    TheGuiParameters().SetSettingsFile(&settings);
    MachineState::Sim().SetModeBit(3, true);
    bool destroyed = false;
    m_frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        destroyed = destroyed || e.GetEventObject() == m_frame;
        e.Skip();
    });

    // The close box: the window stays while the macro runs, the window live.
    const int frameWidth = m_frame->GetSize().GetWidth();
    const int64_t begun = m_clock.NowMicros();
    EXPECT_FALSE(m_frame->Close());
    FlushGui();
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::Closing);
    RunUntilOr(CloseSequence::StartMicros, [&] { return Machine().IsBusy(); });
    ASSERT_TRUE(Machine().IsBusy()) << "the shutdown macro runs";
    EXPECT_FALSE(m_frame->Close()) << "a second close while closing does nothing";

    // The dwell outlasts the patience: "stop and close" is offered once; the
    // stop waits for the machine's next tick, so time passes meanwhile.
    Dialogs().Answer("Closing", wxID_YES);
    const int64_t bound = CloseSequence::PatienceMicros + CloseSequence::GraceMicros + 1000000;
    while (m_frame->Closing()->GetState() != CloseSequence::State::Closed && m_clock.NowMicros() - begun <= bound) {
        m_clock.AdvanceMicros(250000);
        if (m_clock.NowMicros() - begun >= CloseSequence::PatienceMicros)
            WhileTimePasses([&] { m_frame->OnTimer1(); });
        else
            m_frame->OnTimer1();
    }
    ASSERT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::Closed);
    EXPECT_LE(m_clock.NowMicros() - begun, bound);
    EXPECT_GE(m_clock.NowMicros() - begun, CloseSequence::PatienceMicros) << "the macro had its time";
    FlushGui();
    EXPECT_TRUE(destroyed);
    m_frame = nullptr;

    // Geometry and the mode bits went to their files.
    ParaFile stored;
    ASSERT_TRUE(stored.Open(m_folder.Path() + "/GuiSettings.txt"));
    auto value = [&stored](const char* key) {
        std::string text;
        return stored.GetValue(key, text) ? text : "(none)";
    };
    EXPECT_EQ(value("mainWindowWidth"), std::to_string(frameWidth)) << stored.Serialize();
    EXPECT_EQ(value("JogSpeedIndex"), "1");
    EXPECT_EQ(value("JogStepIndex"), "2");
    TheGuiParameters().SetSettingsFile(nullptr);
    EXPECT_EQ(static_cast<uint32_t>(MachineState::Sim().GetVar(939)), MachineState::Sim().GetModeBits());
    EXPECT_NE(MachineState::Sim().GetModeBits() & (1u << 3), 0u);
}

// The window closed maximised is stored so. The test display has no window
// manager to grant a maximise asked of a shown window; asked while hidden,
// the toolkit maps it maximised and reports it, as it does at a start.
TEST_F(MainFrameRunTest, ClosingMaximisedStoresTheMaximisedState)
{
    ParaFile settings;
    ASSERT_TRUE(settings.Create(m_folder.Path() + "/GuiSettings.txt"));
    TheGuiParameters().SetSettingsFile(&settings);
    m_frame->Hide();
    m_frame->Maximize(true);
    m_frame->Show();
    FlushGui(m_frame);
    ASSERT_TRUE(m_frame->IsMaximized()) << "the toolkit reports the window maximised";
    ASSERT_TRUE(CloseByTheCloseBox()) << "the window did not close";
    TheGuiParameters().SetSettingsFile(nullptr);
    ParaFile stored;
    ASSERT_TRUE(stored.Open(m_folder.Path() + "/GuiSettings.txt"));
    std::string maximised;
    EXPECT_TRUE(stored.GetValue("mainWindowMax", maximised)) << stored.Serialize();
    EXPECT_EQ(maximised, "1");
}

TEST_F(MainFrameRunTest, QuitWithTheMachineRunningIsRefused)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ClickStart();
    ASSERT_TRUE(Machine().IsBusy());
    Dialogs().Answer("Machine running", wxID_OK);
    wxCommandEvent quit(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Quit));
    m_frame->ProcessWindowEvent(quit);
    EXPECT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::Open);
    EXPECT_TRUE(Machine().IsBusy()) << "the program runs on";
    RunToEnd();
}

TEST_F(MainFrameRunTest, ParkAndZeroTogglesMoveClippedKeepExcludedAxesAndStopOnASecondPress)
{
    // Y's park position lies beyond its limit; Z never takes part in direct moves.
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        p.ParkPos[0] = 40;
        p.ParkPos[1] = 150;
        p.ParkPos[2] = 5;
        p.Axis[2].ExcludeG28 = true;
    });
    PickRow("ID_LISTBOX1", 0);
    auto toggle = [&](const char* name) {
        auto& t = Get<wxToggleButton>(name);
        EXPECT_TRUE(t.IsEnabled()) << name;
        t.SetValue(!t.GetValue());
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, t.GetId());
        click.SetEventObject(&t);
        t.ProcessWindowEvent(click);
    };
    auto position = [&](int axis) { return Machine().GetActualPosition()[axis]; };
    auto settle = [&] {
        m_clock.RunUntil([&] { return !Machine().IsBusy(); });
        for (int i = 0; i < 4; ++i)
            Tick();
    };

    toggle("ID_TOGGLEBUTTON4");
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Jog);
    EXPECT_TRUE(Get<wxToggleButton>("ID_TOGGLEBUTTON4").GetValue());
    m_clock.RunUntil([&] { return position(1) > 99.999 && !Machine().IsBusy(); });
    settle();
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    EXPECT_FALSE(Get<wxToggleButton>("ID_TOGGLEBUTTON4").GetValue()) << "released at the goal";
    EXPECT_DOUBLE_EQ(position(0), 40);
    EXPECT_DOUBLE_EQ(position(1), 100);
    EXPECT_DOUBLE_EQ(position(2), 0);

    // The work origin, and a second press while it runs stops there.
    toggle("ID_TOGGLEBUTTON5");
    m_clock.RunUntil([&] { return position(1) < 90; });
    WhileTimePasses([&] { toggle("ID_TOGGLEBUTTON5"); });
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    settle();
    const double stoppedY = position(1);
    EXPECT_GT(stoppedY, 0.0);
    EXPECT_LT(stoppedY, 90.0);
    RunToEnd();
    EXPECT_DOUBLE_EQ(position(1), stoppedY);

    // One axis to its zero by its hot key, held: the axis named moves even
    // when excluded from the other direct moves; the rest stays.
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[1].ExcludeG28 = true; });
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Move Y to zero"), HotkeyBinding::Keyboard('Y', 0)));
    const double stoppedX = position(0);
    EXPECT_TRUE(table.DispatchKey('Y', 0, KeyPhase::Pressed));
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Jog);
    // Machine time enough for the travel, not more: a Y kept in place ends the wait.
    RunUntilOr(10'000'000, [&] { return position(1) == 0.0 && !Machine().IsBusy(); });
    // The key's release ends it.
    WhileTimePasses([&] { table.DispatchKey('Y', 0, KeyPhase::Released); });
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    EXPECT_DOUBLE_EQ(position(0), stoppedX);
    EXPECT_DOUBLE_EQ(position(1), 0) << "an excluded axis sent to its zero goes there";
    EXPECT_DOUBLE_EQ(position(2), 0);
}

// An operator without the override rights.
class MainFrameNoOverrideRightsTest : public MainFrameRunTest {
protected:
    std::function<bool(int)> Rights() const override
    {
        return [](int) { return false; };
    }
};

TEST_F(MainFrameNoOverrideRightsTest, ARefusedSliderMoveSpringsBack)
{
    // The sliders are disabled; a move that reaches one anyway is refused.
    EXPECT_FALSE(Get<wxSlider>("ID_SLIDER2").IsEnabled());
    EXPECT_FALSE(Get<wxSlider>("ID_SLIDER1").IsEnabled());
    Get<wxSlider>("ID_SLIDER2").Enable();
    Get<wxSlider>("ID_SLIDER1").Enable();
    MoveSlider("ID_SLIDER2", 40);
    EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), 100.0);
    EXPECT_EQ(Get<wxSlider>("ID_SLIDER2").GetValue(), 100);
    MoveSlider("ID_SLIDER1", 120);
    EXPECT_DOUBLE_EQ(Machine().GetSpindleOverride(), 100.0);
    EXPECT_EQ(Get<wxSlider>("ID_SLIDER1").GetValue(), 100);
}

// An operator whose rights the test changes, as a new login would.
class MainFrameRightsTest : public MainFrameRunTest {
protected:
    std::function<bool(int)> Rights() const override
    {
        return [denied = m_denied](int id) { return denied->count(id) == 0; };
    }
    bool Enabled(const char* name) { return Get(name).IsEnabled(); }
    std::shared_ptr<std::set<int>> m_denied = std::make_shared<std::set<int>>();
};

TEST_F(MainFrameRightsTest, JogButtonsAndSlidersFollowRightsAndTheProgramRun)
{
    EXPECT_TRUE(Enabled("ID_JOGXUP"));
    EXPECT_TRUE(Enabled("ID_JOGZDOWN"));
    EXPECT_TRUE(Enabled("ID_XDOWNYUP"));
    EXPECT_FALSE(Enabled("ID_JOGACCW")) << "no A axis on this machine";
    EXPECT_FALSE(Enabled("ID_JOGWUP"));

    m_denied->insert(
        {ControlEnabling::RightJogX + 100, ControlEnabling::RightJogX + 200, FrameOverrides::RightOverrideFeed});
    m_frame->ApplyUserRights();
    EXPECT_TRUE(Enabled("ID_JOGXUP"));
    EXPECT_FALSE(Enabled("ID_JOGYUP"));
    EXPECT_FALSE(Enabled("ID_JOGZUP"));
    EXPECT_FALSE(Enabled("ID_XUPYUP")) << "a diagonal needs both axes";
    EXPECT_FALSE(Enabled("ID_SLIDER2"));
    EXPECT_FALSE(Enabled("ID_BUTTON9"));
    EXPECT_TRUE(Enabled("ID_SLIDER1"));

    m_denied->clear();
    m_frame->ApplyUserRights();
    EXPECT_TRUE(Enabled("ID_JOGZUP"));
    EXPECT_TRUE(Enabled("ID_SLIDER2"));

    // A running program owns the machine: no jogging until it ends.
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ClickStart();
    Tick();
    EXPECT_FALSE(Enabled("ID_JOGXUP"));
    EXPECT_FALSE(Enabled("ID_XUPYDOWN"));
    RunToEnd();
    Tick();
    EXPECT_TRUE(Enabled("ID_JOGXUP"));
    EXPECT_TRUE(Enabled("ID_XUPYDOWN"));
}

// "Change Tool", the spindle and coolant toggles and the home buttons follow
// the user of each login and the program run, as the jog buttons do.
TEST_F(MainFrameRightsTest, MachineFunctionsAndHomingFollowTheUserAndTheRun)
{
    const struct {
        const char* name;
        int right;
    } controls[] = {{"ID_BUTTON1", ActionRights::ToolChange},      {"ID_BUTTON13", ActionRights::ToolChange},
                    {"ID_TOGGLEBUTTON2", ActionRights::SpindleCw}, {"ID_TOGGLEBUTTON12", ActionRights::SpindleCw},
                    {"ID_BUTTON3", ActionRights::Homing},          {"ID_BUTTON14", ActionRights::Homing}};
    wxButton* homeX = m_frame->CoordPanels().Panel(FrameCoordPanels::DiagnosticsPage)->AxisButton(0);
    ASSERT_NE(homeX, nullptr);
    // A user without these rights logs in, then one who holds them.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "rights held" : "rights missing");
        m_denied->clear();
        if (!held)
            for (const auto& c : controls)
                m_denied->insert(c.right);
        m_frame->ApplyUserRights();
        for (const auto& c : controls)
            EXPECT_EQ(Enabled(c.name), held) << c.name;
        EXPECT_EQ(homeX->IsEnabled(), held);
        EXPECT_TRUE(Enabled("ID_TOGGLEBUTTON7")) << "spindle CCW: its right stays";
    }

    // While a program runs: no tool change, spindle or homing; coolant stays.
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ClickStart();
    Tick();
    for (const auto& c : controls)
        EXPECT_FALSE(Enabled(c.name)) << c.name << " during the run";
    EXPECT_FALSE(homeX->IsEnabled());
    EXPECT_FALSE(Enabled("ID_TOGGLEBUTTON7"));
    EXPECT_TRUE(Enabled("ID_TOGGLEBUTTON3")) << "flood during the run";
    EXPECT_TRUE(Enabled("ID_TOGGLEBUTTON6")) << "mist during the run";
    EXPECT_TRUE(StartToggle().IsEnabled()) << "as Stop";
    RunToEnd();
    Tick();
    for (const auto& c : controls)
        EXPECT_TRUE(Enabled(c.name)) << c.name << " after the run";
    EXPECT_TRUE(homeX->IsEnabled());
}

// A machine that is not homed, outside demo mode.
class MainFrameHomingTest : public MainFrameRunTest {
protected:
    int DemoMode() const override { return 0; }
};

TEST_F(MainFrameHomingTest, StartAsksForHomingAndNoHomingLetsItRun)
{
    MachineState::Sim().SetModeBit(9, false);
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    Dialogs().Answer("Homing recommended", wxID_CANCEL);
    ClickStart();
    EXPECT_EQ(StartToggle().GetLabel(), "Start");
    EXPECT_FALSE(StartToggle().GetValue());
    EXPECT_FALSE(Machine().IsBusy());
    Dialogs().Answer("Homing recommended", wxID_NO);
    ClickStart();
    EXPECT_EQ(StartToggle().GetLabel(), "Stop");
    RunToEnd();
    EXPECT_TRUE(MachineState::Sim().GetModeBit(9));
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

// The homing question belongs to the MDI window, which stays on top of
// every other window: it opens above it. "Home now" homes the machine; the
// line that asked waits in the MDI field and runs with the next Enter.
TEST_F(MainFrameHomingTest, TheHomingQuestionOpensAboveTheMdiWindowAndTheLineWaitsInIt)
{
    MachineState::Sim().SetModeBit(9, false);
    wxWindow* questionParent = nullptr;
    Dialogs().Answer("Homing recommended", wxID_YES, [&](wxDialog& d) { questionParent = d.GetParent(); });
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "g0 x5"));
    ASSERT_NE(m_frame->Mdi(), nullptr);
    EXPECT_EQ(questionParent, m_frame->Mdi());
    auto* entry = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", m_frame->Mdi()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetValue(), "g0 x5") << "the line is kept while the machine homes";
    RunToEnd();
    Tick();
    EXPECT_TRUE(Status(4).starts_with("Homed")) << Status(4);
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 0.0);

    wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
    enter.SetEventObject(entry);
    entry->ProcessWindowEvent(enter);
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 5.0);
    EXPECT_EQ(entry->GetValue(), "");
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

// "WarnHomeMode" saved in Machine... counts from the next line on: 2 asks
// nothing, 0 asks again, without a restart.
TEST_F(MainFrameHomingTest, AWarnHomeModeSavedInMachineCountsAtOnce)
{
    const PrivateTables tables;
    MachineState::Sim().SetModeBit(9, false);
    const auto saveWarnHomeMode = [&](int mode) {
        SaveMachineConfiguration(*m_frame, [mode](wxDialog& d) {
            wxRadioButton* button = static_cast<ConfigDialog&>(d).WarnHomeButton(mode);
            button->SetValue(true);
            wxCommandEvent picked(wxEVT_RADIOBUTTON, button->GetId());
            picked.SetEventObject(button);
            button->ProcessWindowEvent(picked);
        });
        ASSERT_EQ(TheGeneralSettings()->WarnHomeMode, mode);
    };
    ASSERT_NO_FATAL_FAILURE(saveWarnHomeMode(2));
    // No question queued: one would fail the test.
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X3"));
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 3.0);

    ASSERT_NO_FATAL_FAILURE(saveWarnHomeMode(0));
    Dialogs().Answer("Homing recommended", wxID_CANCEL);
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X6"));
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the question was not asked";
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 3.0) << "cancelled, the line does not run";
}

// Machine... > Save with nothing changed leaves a homed machine homed: the
// next line runs without the homing question.
TEST_F(MainFrameHomingTest, AnUnchangedMachineConfigurationKeepsTheMachineHomed)
{
    const PrivateTables tables;
    MachineState::Sim().SetModeBit(9, false);
    Dialogs().Answer("Homing recommended", wxID_NO);
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X2"));
    RunToEnd();
    ASSERT_DOUBLE_EQ(Machine().GetActualPosition()[0], 2.0);
    SaveMachineConfiguration(*m_frame);
    Tick();
    EXPECT_TRUE(Status(4).starts_with("Homed")) << Status(4);
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G0 X4"));
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 4.0);
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

// The default feed, spindle speed and torch voltage of the configuration.
class MainFrameDefaultsTest : public MainFrameRunTest {
protected:
    void BeforeFrame() override
    {
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
            g.DefaultFeed = 600;
            g.DefaultRPM = 8000;
            g.ThcMinVolt = 100;
            g.ThcMaxVolt = 140;
            g.DisplayOvr = false;
        });
    }
    // Machine time a line typed into the MDI window takes, in seconds.
    double SecondsOf(const char* line)
    {
        const int64_t start = m_clock.NowMicros();
        FrameSteps::TypeMdi(m_frame, line);
        RunToEnd();
        return static_cast<double>(m_clock.NowMicros() - start) / 1e6;
    }
};

// From the start a move without F runs at the default feed, and a default
// feed saved in Machine... counts for the next line.
TEST_F(MainFrameDefaultsTest, AMoveWithoutFeedRunsAtTheDefaultFeed)
{
    EXPECT_DOUBLE_EQ(MachineState::Sim().GetLetterVar('F'), 600.0);
    EXPECT_DOUBLE_EQ(MachineState::Sim().GetLetterVar('S'), 8000.0);
    EXPECT_NEAR(SecondsOf("G1 X10"), 1.0, 0.05) << "10 mm at 600 mm/min; messages: " << LastMessage();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 10.0);

    const PrivateTables tables;
    SaveMachineConfiguration(
        *m_frame, [](wxDialog& d) { static_cast<ConfigDialog&>(d).NumberFieldOf("DefaultFeed")->SetValue("1200"); });
    ASSERT_DOUBLE_EQ(TheGeneralSettings()->DefaultFeed, 1200.0);
    EXPECT_NEAR(SecondsOf("G1 X0"), 0.5, 0.05) << "10 mm at 1200 mm/min";
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 0.0);
}

class MainFramePlasmaDefaultsTest : public MainFrameDefaultsTest {
protected:
    void BeforeFrame() override
    {
        MainFrameDefaultsTest::BeforeFrame();
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.MachineType = 5; });
    }
};

// A plasma cutter's torch voltage read-out starts in the middle of the
// configured range.
TEST_F(MainFramePlasmaDefaultsTest, TheVoltageReadoutStartsInTheMiddleOfTheRange)
{
    Tick();
    for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage}) {
        CoordDisplay* panel = m_frame->CoordPanels().Panel(page);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->AuxField()->IsShown()) << page;
        EXPECT_EQ(panel->AuxField()->GetValue(), "120.0") << page;
    }
}

// Tool 9 stayed in the spindle when the last session ended; its entry has
// since left the tool table, and only the tool's variables still hold its
// speed limit, 8000/min.
class MainFrameToolLimitTest : public MainFrameRunTest {
protected:
    void BeforeFrame() override
    {
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
            g.MinS = 0;
            g.MaxS = 24000;
        });
        ToolRecord record;
        ASSERT_FALSE(TheToolTable().GetTool(record, 9, -1));
        for (auto& [var, value] : m_saved)
            value = MachineState::Sim().GetVar(var);
        MachineState::Sim().SetVar(SysVar::ToolNumber, 9);
        MachineState::Sim().SetVar(SysVar::ToolMaxRpm, 8000);
    }
    void TearDown() override
    {
        for (const auto& [var, value] : m_saved)
            MachineState::Sim().SetVar(var, value);
        MainFrameRunTest::TearDown();
    }
    std::map<int, double> m_saved{{SysVar::ToolNumber, 0.0}, {SysVar::ToolMaxRpm, 0.0}};
};

// The machine keeps the spindle within that tool's limit, a speed typed
// above it included.
TEST_F(MainFrameToolLimitTest, TheSpindleKeepsTheLimitOfTheToolFromTheLastSession)
{
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "S12000"));
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetProgrammedS(), 8000.0) << LastMessage();
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "S6000"));
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetProgrammedS(), 6000.0) << "a speed within the limit runs as typed";
}

// Outside demo mode, with a startup macro in the macro folder.
class MainFrameStartupMacroTest : public MainFrameHomingTest {
protected:
    void BeforeFrame() override
    {
        UseMacroFolder();
        std::ofstream(m_folder.Path() + "/Startup.txt") << "Simulation\nG0 X5\n";
    }
};

TEST_F(MainFrameStartupMacroTest, TheStartupMacroRunsOnceWhenTheMachineFirstReportsReady)
{
    Tick();
    RunUntilOr(10000000, [&] { return Machine().GetActualPosition()[0] == 5.0 && !Machine().IsBusy(); });
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 5.0);
    EXPECT_EQ(m_frame->Estop().Monitor().MachineStatus(), EstopMonitor::StatusReady);
    EXPECT_EQ(m_frame->Estop().Monitor().TrafficLight(), EstopMonitor::LightYellow);
    // Later ticks leave it alone: the machine stays where the operator puts it.
    std::ofstream(m_folder.Path() + "/Startup.txt") << "Simulation\nG0 X9\n";
    for (int i = 0; i < 3; ++i) {
        m_clock.AdvanceMicros(100000);
        Tick();
    }
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 5.0);
}

// With the macro run at every release of the stop, a saved machine
// configuration runs it once more: the machine starts over as configured.
TEST_F(MainFrameStartupMacroTest, ASavedConfigurationRunsTheStartupMacroAgainWhenItRunsAtEveryRelease)
{
    const PrivateTables tables;
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.StartupOnEsRel = true; });
    Tick();
    RunUntilOr(10000000, [&] { return Machine().GetActualPosition()[0] == 5.0 && !Machine().IsBusy(); });
    ASSERT_DOUBLE_EQ(Machine().GetActualPosition()[0], 5.0);
    std::ofstream(m_folder.Path() + "/Startup.txt") << "Simulation\nG0 X9\n";
    Tick();
    SaveMachineConfiguration(*m_frame);
    RunUntilOr(10000000, [&] { return Machine().GetActualPosition()[0] == 9.0 && !Machine().IsBusy(); });
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 9.0);
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(MainFrameRunTest, DemoModeRunsNoStartupMacro)
{
    UseMacroFolder();
    std::ofstream(m_folder.Path() + "/Startup.txt") << "Simulation\nG0 X5\n";
    for (int i = 0; i < 3; ++i) {
        m_clock.AdvanceMicros(100000);
        Tick();
    }
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 0.0);
    EXPECT_EQ(m_frame->Estop().Monitor().MachineStatus(), EstopMonitor::StatusDemo);
}

TEST_F(MainFrameRunTest, HotKeysJogWhileHeldAndStepTheFeedOverride)
{
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Jog X+"), HotkeyBinding::Keyboard('J', 0)));
    ASSERT_TRUE(table.AssignKey(ActionOf("Increment FeedOverride"), HotkeyBinding::Keyboard('F', 0)));
    PickRow("ID_LISTBOX2", 0); // continuous

    EXPECT_TRUE(table.DispatchKey('J', 0, KeyPhase::Pressed));
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Jog);
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 2.0; });
    WhileTimePasses([&] { table.DispatchKey('J', 0, KeyPhase::Released); });
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    RunToEnd();
    const double stopped = Machine().GetActualPosition()[0];
    EXPECT_GT(stopped, 2.0);
    EXPECT_LT(stopped, 100.0) << "not on to the limit";

    const double feed = Machine().GetFeedOverride();
    EXPECT_TRUE(table.DispatchKey('F', 0, KeyPhase::Pressed));
    EXPECT_GT(Machine().GetFeedOverride(), feed);
}

// A box the window opens while a jog key is held takes the keyboard: the
// key's release never reaches the hot keys, so the jog ends as the box opens.
TEST_F(MainFrameRunTest, AMessageBoxOverAHeldJogKeyStopsTheJog)
{
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Jog X+"), HotkeyBinding::Keyboard('J', 0)));
    PickRow("ID_LISTBOX2", 0); // continuous
    EXPECT_TRUE(table.DispatchKey('J', 0, KeyPhase::Pressed));
    ASSERT_EQ(m_frame->Activity(), FrameActivity::Jog);
    m_clock.RunUntil([&] { return Machine().GetActualPosition()[0] > 2.0; });

    // The hot-key menu needs a still machine and says so in a box.
    Dialogs().Answer("Machine running", wxID_OK);
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Hotkeys));
    WhileTimePasses([&] { m_frame->ProcessWindowEvent(pick); });
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    RunToEnd();
    EXPECT_LT(Machine().GetActualPosition()[0], 100.0) << "not on to the limit";
}

TEST_F(MainFrameRunTest, TheHotkeysMenuSavesOnSaveAndUndoesOnCancel)
{
    ASSERT_TRUE(HotkeysFile.Create(m_folder.Path() + "/Hotkeys.txt"));
    Hotkeys& table = m_frame->HotkeyTable();
    const int jog = ActionOf("Jog X+");
    ASSERT_TRUE(table.AssignKey(jog, HotkeyBinding::Keyboard('J', 0)));
    auto choose = [&] {
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Hotkeys));
        m_frame->ProcessWindowEvent(pick);
    };
    ASSERT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::Hotkeys)->IsEnabled());
    Dialogs().Answer("Hotkey Configuration", wxID_OK);
    choose();
    EXPECT_TRUE(table.IsEnabled()) << "the keys work again after the dialog";
    std::ifstream in(m_folder.Path() + "/Hotkeys.txt");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("HK_Actnum_00=" + std::to_string(jog)), std::string::npos) << saved;
    EXPECT_NE(saved.find("HK_Code_00=74"), std::string::npos) << saved;

    // Cancel throws away what changed since: the saved binding comes back.
    table.ClearAction(jog);
    ASSERT_FALSE(table.HasBinding(jog));
    Dialogs().Answer("Hotkey Configuration", wxID_CANCEL);
    choose();
    EXPECT_TRUE(table.HasBinding(jog));
    EXPECT_TRUE(table.IsEnabled());
}

// Opened from the menu, the dialog lists every action with its keys before
// anything is clicked; an action without a key shows its name alone.
TEST_F(MainFrameRunTest, TheHotkeysDialogListsEachActionWithItsKeys)
{
    ASSERT_TRUE(HotkeysFile.Create(m_folder.Path() + "/Hotkeys.txt"));
    Hotkeys& table = m_frame->HotkeyTable();
    table.ClearAll();
    ASSERT_TRUE(table.AssignKey(ActionOf("Jog X+"), HotkeyBinding::Keyboard(WXK_RIGHT, 0, "Right")));
    ASSERT_TRUE(table.AssignKey(ActionOf("Feed hold"), HotkeyBinding::Keyboard(WXK_F5, kModShift, "F5")));
    ASSERT_TRUE(table.AssignKey(ActionOf("Feed hold"), HotkeyBinding::FunctionButton(2)));
    std::vector<std::string> rows;
    int selected = 0;
    Dialogs().Expect("Hotkey Configuration", [&](wxDialog& d) {
        wxCheckListBox* actions = dynamic_cast<HotKeyDialog&>(d).ActionList();
        selected = actions->GetSelection();
        for (const char* name : {"Jog X+", "Feed hold", "Jog X-"})
            rows.push_back(actions->GetString(static_cast<unsigned>(ActionOf(name))).utf8_string());
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Hotkeys));
    m_frame->ProcessWindowEvent(pick);
    EXPECT_EQ(selected, wxNOT_FOUND) << "nothing clicked yet";
    EXPECT_EQ(rows, (std::vector<std::string>{"Jog X+  [Right]", "Feed hold  [Shift+F5, F2-Button]", "Jog X-"}));
}

// The dialog of the menu knows the inputs of the window's I/O mapping: an
// input bound as a key shows its name, and "Pick signal" offers it.
TEST_F(MainFrameRunTest, TheHotkeysDialogShowsAndOffersTheMappedInputs)
{
    ASSERT_TRUE(HotkeysFile.Create(m_folder.Path() + "/Hotkeys.txt"));
    IoMapping mapping;
    ASSERT_TRUE(mapping.AssignInput(150, IoPin::NetPin(150), false, "Door"));
    Hotkeys& table = m_frame->HotkeyTable();
    table.ClearAll();
    const int feedHold = ActionOf("Feed hold");
    ASSERT_TRUE(table.AssignKey(feedHold, HotkeyBinding::Hardware(150)));
    m_frame->BindIoMapping(&mapping);
    std::string shownName;
    std::vector<std::string> offered;
    Dialogs().Expect("Hotkey Configuration", [&](wxDialog& d) {
        auto& dialog = dynamic_cast<HotKeyDialog&>(d);
        dialog.SelectAction(feedHold);
        shownName = dialog.SignalNameField()->GetValue().utf8_string();
        dialog.SetSignalChooser([&](const std::vector<std::string>& rows) {
            offered = rows;
            return -1;
        });
        dialog.PickSignal();
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Hotkeys));
    m_frame->ProcessWindowEvent(pick);
    m_frame->BindIoMapping(nullptr);
    EXPECT_EQ(shownName, "Door");
    EXPECT_EQ(offered, (std::vector<std::string>{"#I150 Door"}));
}

// Inputs the simulation reads; only the test's own signal exists.
class TestInputs : public SignalStates {
public:
    static constexpr int Signal = 12;
    const bool* GetInput(int signal) const override { return signal == Signal ? &held : nullptr; }
    bool* GetOutput(int) override { return nullptr; }
    bool held = false;
};

TEST_F(MainFrameRunTest, AHeldHardwareInputFiresItsKeyOnceAndNotWhileInputsPause)
{
    TestInputs inputs;
    Machine().SetSignals(&inputs);
    struct Detach {
        Simulation& sim;
        ~Detach() { sim.SetSignals(nullptr); }
    } detach{Machine()};
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Increment FeedOverride"), HotkeyBinding::Hardware(TestInputs::Signal)));
    const double before = Machine().GetFeedOverride();

    inputs.held = true;
    for (int i = 0; i < 4; ++i)
        Tick();
    const double raised = Machine().GetFeedOverride();
    EXPECT_GT(raised, before);
    inputs.held = false;
    Tick();
    EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), raised) << "one press for the whole hold, nothing on release";

    // While a modal window of the main window is open the keys pause.
    {
        OperatorInputGate::Section modal(m_frame->Inputs());
        EXPECT_FALSE(table.IsEnabled());
        inputs.held = true;
        Tick();
        EXPECT_DOUBLE_EQ(Machine().GetFeedOverride(), raised);
        inputs.held = false;
        Tick();
    }
    EXPECT_TRUE(table.IsEnabled());
}

TEST_F(MainFrameRunTest, HotKeysReachTogglesThcOffsetsAndUserMacros)
{
    MachineState& state = MachineState::Sim();
    Hotkeys& table = m_frame->HotkeyTable();
    const auto press = [&](const char* action) {
        const int a = ActionOf(action);
        ASSERT_GE(a, 0) << action;
        table.DispatchHardKey({a, KeyPhase::Pressed});
        table.DispatchHardKey({a, KeyPhase::Released});
    };

    state.SetModeBit(3, false);
    press("Toggle M8");
    RunToEnd();
    EXPECT_TRUE(state.GetModeBit(3)) << "flood on through the line \"M8\"";

    // The simulation homes at once: the next tick ends the homing run.
    press("Home all");
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Homing);
    Tick();
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    EXPECT_EQ(LastMessage(), "Homing completed");

    press("THC (automatic) on");
    EXPECT_TRUE(Machine().Thc().GetArcOk());
    press("THC off");
    EXPECT_FALSE(Machine().Thc().GetArcOk());

    // G55 with an X offset of 5: the machine at 0 reads -5 until X is reset.
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.WorkOffset[1][0] = 5; });
    press("Offset G55");
    EXPECT_EQ(state.GetCurrTransNum(), 2);
    Tick();
    EXPECT_EQ(Readout(0), "-5.000");
    press("Reset X");
    Tick();
    EXPECT_EQ(Readout(0), "0.000");

    state.SetVar(DirectMoves::CameraOffsetX, 3);
    state.SetVar(DirectMoves::CameraOffsetY, 4);
    press("Offset to crosshair");
    Tick();
    EXPECT_EQ(Readout(0), "-3.000");
    EXPECT_EQ(Readout(1), "-4.000");

    press("Offset G53"); // the macros' coordinates are the machine's
    EXPECT_EQ(state.GetCurrTransNum(), 0);
    UseMacroFolder();
    std::ofstream(m_folder.Path() + "/User01.txt") << "Simulation\nG0 X1\n";
    std::ofstream(m_folder.Path() + "/User03.txt") << "#LABEL \"To X 7\"\nSimulation\nG0 X7\n";
    std::ofstream(m_folder.Path() + "/User20.txt") << "Simulation\nG0 X2\n";
    EXPECT_EQ(table.GetActionLabel(ActionOf("User macro 3")), "To X 7");
    press("User macro 3");
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 7.0);

    // The "Custom" page lists the three macros by index; "Invoke" runs the chosen one.
    FrameMachineFunctions::FillUserMacroList(*m_frame);
    auto& list = Get<wxListCtrl>("ID_LISTCTRL5");
    ASSERT_EQ(list.GetItemCount(), 3);
    std::vector<long> data;
    for (long row = 0; row < 3; ++row)
        data.push_back(static_cast<long>(list.GetItemData(row)));
    EXPECT_EQ(data, (std::vector<long>{0, 2, 19}));
    EXPECT_EQ(list.GetItemText(1).utf8_string(), "To X 7");
    list.SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ClickButton("ID_BUTTON6");
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 2.0);
}

// A double click on a macro of the "Custom" page runs it.
TEST_F(MainFrameRunTest, ADoubleClickOnAUserMacroRunsIt)
{
    UseMacroFolder();
    std::ofstream(m_folder.Path() + "/User02.txt") << "Simulation\nG0 X4\n";
    std::ofstream(m_folder.Path() + "/User05.txt") << "Simulation\nG0 X6\n";
    FrameMachineFunctions::FillUserMacroList(*m_frame);
    auto& list = Get<wxListCtrl>("ID_LISTCTRL5");
    ASSERT_EQ(list.GetItemCount(), 2);
    for (const auto& [row, x] : {std::pair{1L, 6.0}, std::pair{0L, 4.0}}) {
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list.GetId());
        activated.SetEventObject(&list);
        activated.SetIndex(row);
        list.ProcessWindowEvent(activated);
        RunToEnd();
        EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], x) << "row " << row;
    }
}

TEST_F(MainFrameRunTest, TheFunctionTogglesAndTheToolChangeRunOnTheMachine)
{
    MachineState& state = MachineState::Sim();
    state.SetModeBit(3, false);
    auto& flood = Get<wxToggleButton>("ID_TOGGLEBUTTON3");
    ASSERT_TRUE(flood.IsEnabled());
    flood.SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, flood.GetId());
    click.SetEventObject(&flood);
    flood.ProcessWindowEvent(click);
    RunToEnd();
    EXPECT_TRUE(state.GetModeBit(3));
    Tick();
    EXPECT_TRUE(flood.GetValue()) << "the toggle shows the mode bit";

    // "change number only" to tool 4: the window keeps serving its timer
    // while the machine takes the number, then the changer state is known.
    ToolRecord tool;
    tool.numT = 4;
    tool.numP = 2;
    tool.len1 = 37.5;
    TheToolTable().AddTool(tool);
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ToolChangeMode = 1; });
    state.SetVar(MachineFunctionRunner::ChangerKnownVar, 0);
    bool pausedMeanwhile = false;
    Dialogs().Answer("Change Tool", wxID_OK, [&](wxDialog& d) {
        pausedMeanwhile = !m_frame->HotkeyTable().IsEnabled();
        auto& dialog = dynamic_cast<ToolChangeDialog&>(d);
        int t = -1, p = -1;
        for (long row = 0; row < dialog.List().GetItemCount() && t != 4; ++row) {
            dialog.List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            dialog.GetSelectedTool(t, p);
        }
        auto* mode = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CHOICE1", &d));
        ASSERT_NE(mode, nullptr);
        mode->SetSelection(2);
    });
    ClickButton("ID_BUTTON1");
    EXPECT_TRUE(pausedMeanwhile) << "the keys pause around the dialog";
    EXPECT_TRUE(m_frame->HotkeyTable().IsEnabled());
    EXPECT_TRUE(m_frame->MachineFunctionControls().Functions().IsChangingTool());
    EXPECT_EQ(TheGeneralSettings()->ToolChangeMode, 2);
    RunToEnd();
    Tick();
    EXPECT_FALSE(m_frame->MachineFunctionControls().Functions().IsChangingTool());
    EXPECT_EQ(state.GetCurrTool(), 4);
    EXPECT_DOUBLE_EQ(state.GetToolLength(), 37.5);
    EXPECT_EQ(state.GetVar(MachineFunctionRunner::ChangerKnownVar), 1.0);
    EXPECT_EQ(TheGeneralSettings()->ToolChangeMode, 1) << "the configured mode, restored";
}

// "Open NC-File..." chosen in the menu.
void ChooseFileOpen(Dodizor2Frame& frame)
{
    wxCommandEvent open(wxEVT_MENU, frame.Menus().IdOf(MainMenuBar::Item::FileOpen));
    frame.ProcessWindowEvent(open);
}

// A program longer than the preview's line limit, opened from the menu: the
// view itself says that it shows only part of it, in a box at its top left.
TEST_F(MainFrameRunTest, AProgramPastThePreviewLimitIsMarkedCutOnTheView)
{
    Context().Gui().showMachine = false;
    Context().Gui().showCoordSys = false;
    Context().Gui().previewMaxLines = 4;
    Context().Gui().previewCutMode = 0;
    m_frame->SetProgramFileChooser([&](wxWindow&, const std::string&) { return m_path; });
    ChooseFileOpen(*m_frame);
    WaitForPreview();
    const std::string notice = m_frame->ToolPathView()->Frames().Notice();
    EXPECT_NE(notice.find("first 4 lines"), std::string::npos) << notice;
    m_frame->ToolPathView()->RenderToImage(); // the first request only primes the view
    const wxImage view = m_frame->ToolPathView()->RenderToImage();
    SaveImage(view, "mainwindow_preview_cut_notice");
    EXPECT_GT(ShareNear(view, wxRect(10, 10, 40, 6), wxColour(240, 160, 0), 30), 0.5) << "the notice's box";

    // Under a limit it does not reach, the same program shows whole and unmarked.
    Context().Gui().previewMaxLines = 1000;
    ChooseFileOpen(*m_frame);
    WaitForPreview();
    EXPECT_EQ(m_frame->ToolPathView()->Frames().Notice(), "");
    m_frame->ToolPathView()->RenderToImage();
    EXPECT_EQ(ShareNear(m_frame->ToolPathView()->RenderToImage(), wxRect(10, 10, 40, 6), wxColour(240, 160, 0), 30), 0);
}

// File > Open from the menu: the chooser stands in for the toolkit's file
// dialog, everything after it is the window's own path.
TEST_F(MainFrameRunTest, FileOpenLoadsPreviewsAndRunsToCompletion)
{
    Context().Gui().showMachine = false;
    Context().Gui().showCoordSys = false;
    const double emptyView = DrawnShare();
    const std::string startFolder = m_folder.Path() + "/earlier";
    std::filesystem::create_directories(startFolder);
    TheGuiParameters().ncFilePath = startFolder;
    std::vector<std::string> askedIn;
    std::string answer;
    bool inputsPaused = false;
    m_frame->SetProgramFileChooser([&](wxWindow& parent, const std::string& folder) {
        EXPECT_EQ(&parent, m_frame);
        inputsPaused = m_frame->Inputs().IsSuspended();
        askedIn.push_back(folder);
        return answer;
    });
    const auto chooseOpen = [this] { ChooseFileOpen(*m_frame); };

    // Cancelled: nothing loads, the folder stays.
    chooseOpen();
    EXPECT_EQ(askedIn, std::vector<std::string>{startFolder});
    EXPECT_TRUE(inputsPaused) << "hot keys pause while the operator chooses";
    EXPECT_FALSE(m_frame->Inputs().IsSuspended());
    EXPECT_FALSE(Session().Owner().IsBusy());
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 Main Screen");
    EXPECT_EQ(TheGuiParameters().ncFilePath, startFolder);

    answer = m_path;
    chooseOpen();
    EXPECT_EQ(askedIn.size(), 2u);
    EXPECT_EQ(TheGuiParameters().ncFilePath, m_folder.Path()) << "the next dialog starts in the program's folder";
    WaitForPreview();
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: square.nc");
    EXPECT_EQ(Status(0), "File loaded: " + m_path);
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 9);
    EXPECT_EQ(m_frame->ProgramList().OnGetItemText(4, 0), "G1 Y20");
    EXPECT_EQ(Status(2), "Line 0/9 = 0.00% ");
    EXPECT_EQ(Status(3), "Estimated time: 00:00:04 ");
    EXPECT_GT(DrawnShare(), emptyView + 0.0003) << "the preview shows the square";
    EXPECT_EQ(StartToggle().GetLabel(), "Start");

    ClickStart();
    EXPECT_EQ(StartToggle().GetLabel(), "Stop");
    // While the program runs the menu is refused before anything is asked.
    Dialogs().Answer("Machine running", wxID_OK);
    chooseOpen();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(askedIn.size(), 2u);
    RunToEnd();
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
    EXPECT_EQ(StartToggle().GetLabel(), "Start");
    const std::optional<Completion> end = ReadCompletion(LastMessage());
    ASSERT_TRUE(end) << LastMessage();
    EXPECT_EQ(end->line, 9);
    // 80 mm at 20 mm/s and a 5 mm rapid, in whole seconds.
    EXPECT_EQ(end->seconds, 4);
    EXPECT_EQ(Readout(0), "0.000");
    EXPECT_EQ(Readout(1), "0.000");
    EXPECT_EQ(Readout(2), "5.000");
}

// "Completed at" names the program's last line, also after an M30 that
// rewinds the program.
TEST_F(MainFrameRunTest, CompletedAtNamesTheLastLineRun)
{
    for (const char* ending : {"M2", "M30"}) {
        SCOPED_TRACE(ending);
        const std::string path = m_folder.Path() + "/ends-" + ending + ".nc";
        std::ofstream(path) << SquareProgram(ending);
        m_frame->LoadNcFile(path);
        WaitForPreview();
        ClickStart();
        RunToEnd();
        const std::optional<Completion> end = ReadCompletion(LastMessage());
        ASSERT_TRUE(end) << LastMessage();
        EXPECT_EQ(end->line, 9) << "the line of " << ending;
    }
}

// The same program run through the window and through the headless runner,
// both on the runner's parameter folder, ends at the same place.
struct SameEndCase {
    const char* name;
    const char* program;
    const char* subprogram; // "Step.txt" beside the program, or null
};

void PrintTo(const SameEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainFrameNcsimTest : public MainFrameRunTest, public ::testing::WithParamInterface<SameEndCase> {
protected:
    void BeforeFrame() override
    {
        std::string error, warning;
        ASSERT_TRUE(LoadParameters(Context(), DZ_NCSIM_PARAMS, error, warning)) << error;
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
        UseMacroFolder();
        // The process-wide state starts as in a new process (ncsim's): an
        // earlier run leaves its work offset selected, and G10 L2 takes its
        // values in the selected offset's coordinates.
        MachineState::Sim().Merge(MachineState("Sim"));
        MachineState::Sim().ClearG92Offset();
    }
    void TearDown() override
    {
        MainFrameRunTest::TearDown();
        MachineState::Sim().Merge(MachineState("Sim"));
        MachineState::Sim().ClearG92Offset();
    }
};

TEST_P(MainFrameNcsimTest, EndsWhereTheHeadlessRunnerEnds)
{
    const SameEndCase& c = GetParam();
    const std::string program = m_folder.Path() + "/" + c.name + ".nc";
    std::ofstream(program) << c.program;
    if (c.subprogram != nullptr)
        std::ofstream(m_folder.Path() + "/Step.txt") << c.subprogram;

    const std::vector<NcsimRun::json> headless =
        NcsimRun::Run(DZ_NCSIM, DZ_NCSIM_PARAMS, program, m_folder.Path() + "/trace.jsonl", m_folder.Path());
    const NcsimRun::json& summary = headless.back();
    ASSERT_TRUE(summary.is_object());
    ASSERT_EQ(summary["result"], "completed") << summary.dump();

    m_frame->SetProgramFileChooser([&](wxWindow&, const std::string&) { return program; });
    ChooseFileOpen(*m_frame);
    WaitForPreview();
    ASSERT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Ready) << LastMessage();
    ClickStart();
    RunToEnd();
    ASSERT_EQ(LastMessage().rfind("Completed at:", 0), 0u) << LastMessage();

    const AxisVector end = Machine().GetActualPosition();
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_NEAR(end[axis], summary["position"][axis].get<double>(), 1e-9);
        // The read-out shows the work position ncsim reports.
        const double work = summary["work_position"][axis].get<double>();
        EXPECT_EQ(Readout(axis), FormatString("%.3f", work + 0.0));
    }
    // Each program ends away from where it began.
    EXPECT_GT(std::abs(end[0]) + std::abs(end[1]), 10.0);
}

const SameEndCase SameEndCases[] = {
    {"lines",
     "%\nG90 G21 G17 G54\nG0 X10 Y20 Z-2\nG1 X60 Y25 F600\nG91 G1 X-15 Y30 Z-3\nG90 G0 Z-1\nG1 X33.3 Y12.7 F300\nM2\n",
     nullptr},
    // A half circle (I/J), one by radius, a full circle and a quarter back.
    {"arcs",
     "%\nG90 G21 G17 G54\nG0 X50 Y50 Z-1\nG2 X70 Y50 I10 J0 F600\nG3 X50 Y50 R10\nG2 X50 Y50 I0 J15\n"
     "G3 X65 Y35 I15 J0\nM2\n",
     nullptr},
    // Offsets set by G10, chosen by G54/G55, and a G92 shift on G55.
    {"offsets",
     "%\nG90 G21 G17\nG10 L2 P1 X40 Y10\nG10 L2 P2 X100 Y50 Z-5\nG54 G0 X5 Y5 Z-1\nG55 G0 X10 Y10\nG92 X0 Y0\n"
     "G1 X20 Y15 F600\nM2\n",
     nullptr},
    // A subprogram file run from its start (the simulation's label) twice, then from another label.
    {"subprogram",
     "%\nG90 G21 G17 G54\nG0 X10 Y10 Z-1\nCALL \"Step.txt\"\nCALL \"Step.txt\"\nCALL \"Back@Step.txt\"\nM2\n",
     "Simulation\nG91\nG1 X12.5 Y3 F600\nG90\nRETURN\nBack\nG91 G1 X-5 Y7 F300\nG90\nRETURN\n"},
};

INSTANTIATE_TEST_SUITE_P(Programs, MainFrameNcsimTest, ::testing::ValuesIn(SameEndCases),
                         [](const ::testing::TestParamInfo<SameEndCase>& row) { return row.param.name; });

} // namespace

namespace {

TEST_F(MainFrameRunTest, ClosingTheWindowSavesTheSurfaceMap)
{
    const std::string table = m_folder.Path() + "/SpindleMapping.txt";
    std::ofstream(table) << "";
    ASSERT_TRUE(SpindleMappingFile.Open(table));
    SurfaceMapping& map = TheSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 50, 3, 3));
    for (int ix = 0; ix < 3; ++ix)
        for (int iy = 0; iy < 3; ++iy)
            ASSERT_TRUE(map.SetValue(ix, iy, 0.25));

    // The close box: the shutdown macro, the wait, then the saves.
    ASSERT_TRUE(CloseByTheCloseBox()) << "the close did not end";
    SpindleMappingFile.Close();
    map.Clear();
    std::stringstream stored;
    stored << std::ifstream(table).rdbuf();
    EXPECT_NE(stored.str().find("SurfaceDimX=3"), std::string::npos) << stored.str();
}

} // namespace
