#include "MenuFrameTest.h"
#include "SquareMachine.h"
#include "foundation/FakeClock.h"
#include "foundation/Folders.h"
#include "foundation/Print.h"
#include "import/DxfTestFiles.h"
#include "import/gui/ImportJob.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/gui/GCodeEditor.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/MachineValueText.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/FileMenuHandlers.h"
#include "mainwindow/gui/FileWatch.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "mainwindow/gui/MessageListMenu.h"
#include "mainwindow/gui/TextDisplay.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"
#include "support/UnwritableTableFile.h"
#include "support/gui/Screenshot.h"
#include "toolpath/gui/GCodeGrafic.h"
#include "tools/gui/ToolListDialog.h"
#include "widgets/gui/ProgressDialog.h"
#include "widgets/gui/RichTextDisplay.h"
#include "widgets/gui/TextEditor.h"
#include "widgets/gui/WxWindowPlacement.h"
#include "widgets/gui/myTextCtrl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

namespace {

// What the operator saw when Abort was pressed on an import's progress.
struct Aborted {
    bool pressed = false;
    bool windowDisabled = false;
    std::string message;
};

// The main window on a simulated machine, for the file menu's handlers.
class FileMenuTest : public MenuFrameTest {
protected:
    void SetUp() override
    {
        MenuFrameTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        Context().Settings().EditGeneralSettings([this](GeneralSettings& g) {
            g.DemoMode = 1;
            g.MachineType = Kind();
        });
        ASSERT_TRUE(m_folder.Create("file_menu_"));
        for (ParaFile* file : {&GuiSettingsFile, &ParameterTableFile}) {
            const std::string path = m_folder.Path() + (file == &GuiSettingsFile ? "/gui.txt" : "/param.txt");
            std::ofstream(path) << "";
            ASSERT_TRUE(file->Open(path));
        }
        m_path = m_folder.Path() + "/square.nc";
        std::ofstream(m_path) << SquareProgram("M2");
        OpenFrame();
        m_frame->AttachSimulation(m_clock);
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        MenuFrameTest::TearDown();
    }
    virtual int Kind() const { return 0; }

    ProgramSession& Session() { return *m_frame->Session(); }
    void WaitForPreview()
    {
        for (int i = 0; i < 20 && Session().Owner().IsBusy(); ++i) {
            Session().WaitForJob();
            FlushGui(m_frame);
            m_frame->OnTimer1();
        }
        ASSERT_FALSE(Session().Owner().IsBusy());
    }
    // Start pressed; the machine runs the program to its end and the window follows.
    void StartAndRunToTheEnd(wxToggleButton& start)
    {
        start.SetValue(true);
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, start.GetId());
        click.SetEventObject(&start);
        click.SetInt(1);
        start.ProcessWindowEvent(click);
        ASSERT_TRUE(m_frame->ExecState().IsRunning());
        m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
        FlushGui(m_frame);
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }
    std::string Status(int field) { return m_frame->GetStatusBar()->GetStatusText(field).utf8_string(); }
    static ProgressDialog* ShownProgress()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<ProgressDialog*>(w); p && p->IsShown() && !p->IsBeingDeleted())
                return p;
        return nullptr;
    }
    wxListCtrl& List(const char* name) { return *dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName(name, m_frame)); }
    // Imports the drawing from the menu (then queues the dialogs of
    // settings); the worker waits at its first report above 0 once armed
    // (between importers the report says 0) until the test has pressed Abort
    // on the progress window.
    Aborted ImportAndAbort(const std::string& drawing, const std::atomic<bool>& armed,
                           const std::function<void()>& settings = {});

    FakeClock m_clock;
    TempFolder m_folder;
    std::string m_path;
};

// File > Open and the drawing import open where the operator's programs are:
// the last folder chosen, and before that the shipped samples (else the home
// folder), never the folder the program was started from. Each chooser's
// title says what it is for.
TEST_F(FileMenuTest, TheChoosersOpenInTheProgramsFolderUnderTheirOwnTitles)
{
    SavedEnvironment env{"HOME"};
    const std::string home = m_folder.Path() + "/home", started = m_folder.Path() + "/started-here";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(started);
    setenv("HOME", home.c_str(), 1);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(started);
    const std::string samples = Utils::GetAppSubdirPath("samples");
    const std::string shipped = std::filesystem::is_directory(samples) ? samples : home;
    const struct {
        std::string last; // the stored last folder
        std::string expected;
    } cases[] = {{"", shipped}, {m_folder.Path() + "/gone", shipped}, {m_folder.Path(), m_folder.Path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        TheGuiParameters().ncFilePath = c.last;
        std::string openIn = "?";
        m_frame->SetProgramFileChooser([&](wxWindow&, const std::string& folder) {
            openIn = folder;
            return std::string();
        });
        Choose(MainMenuBar::Item::FileOpen);
        EXPECT_EQ(openIn, c.expected);
        wxString title, importIn;
        Dialogs().Answer("wxFileDialog", wxID_CANCEL, [&](wxDialog& d) {
            title = static_cast<wxFileDialog&>(d).GetMessage();
            importIn = static_cast<wxFileDialog&>(d).GetDirectory();
        });
        Choose(MainMenuBar::Item::ImportDrawing);
        EXPECT_EQ(title, "Select drawing file");
        EXPECT_EQ(importIn.utf8_string(), c.expected);
    }
    std::filesystem::current_path(cwd);
}

TEST_F(FileMenuTest, CloseLeavesAnEmptyWindowWithNothingToStart)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ASSERT_EQ(m_frame->ProgramList().GetItemCount(), 9);
    Choose(MainMenuBar::Item::FileClose);
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2");
    EXPECT_EQ(Status(0), "");
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 0);
    EXPECT_EQ(Session().Parser().GetFileName(), "");
    EXPECT_EQ(m_frame->ExecState().GetFlags(), 0);
    EXPECT_FALSE(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame)->IsEnabled());
    EXPECT_FALSE(Session().Start());
}

// A program opened from the menu is drawn whole right after the tick that
// hands it over, in a turn of the event loop of its own (hand-over and frame
// together would stop the GUI thread too long), without waiting for an idle
// call (this window draws nothing on idle); its straight rows are drawn as a
// few long lines.
TEST_F(FileMenuTest, AnOpenedSurfacingPassIsDrawnWholeRightAfterTheTickThatHandsItOver)
{
    const std::string path = m_folder.Path() + "/rows.nc";
    {
        std::ofstream out(path);
        out << "%\nG0 X0 Y0 Z0\nG1 F1200\n";
        for (int row = 0; row < 10; ++row)
            for (int col = 1; col <= 40; ++col)
                out << "G1 X" << (row % 2 == 0 ? col : 40 - col) * 0.25 << " Y" << row * 0.5 << "\n";
        out << "M30\n";
    }
    GCodeGrafic& view = *m_frame->ToolPathView();
    // The idle window: the machine drawn without a program, as the application's idle calls do.
    for (int i = 0; i < 3 && !view.HasRendered(); ++i)
        m_frame->DrawToolPath();
    ASSERT_TRUE(view.HasRendered());
    ASSERT_EQ(view.Frames().DrawnPreview(), nullptr);
    m_frame->SetProgramFileChooser([&](wxWindow&, const std::string&) { return path; });
    Choose(MainMenuBar::Item::FileOpen);
    ASSERT_TRUE(Session().Owner().IsBusy());
    Session().WaitForJob();
    m_frame->OnTimer1();
    ASSERT_FALSE(Session().Owner().IsBusy());
    const Preview* shown = view.ShownPreview();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(FlushGuiUntil([&] { return view.Frames().DrawnPreview() == shown; }, m_frame));
    EXPECT_FALSE(view.Frames().Building());
    // 400 moves from the origin: 10 rows and the 9 steps between them.
    EXPECT_EQ(shown->SegmentCount(), 19u);
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 404);
}

// The progress window of every load opened from the menu starts afresh: an
// Abort pressed on one load stops that load only, the next one runs to its
// end, and the one after can be aborted again.
TEST_F(FileMenuTest, EachLoadFromTheMenuShowsItsOwnProgressAndAbortStopsOnlyThatLoad)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const std::string big = m_folder.Path() + "/big.nc";
    {
        std::ofstream out(big);
        out << "%\n";
        for (int i = 1; i < 200000; ++i)
            out << "G1 X" << i % 50 << " Y" << i % 7 << " F3000\n";
    }
    m_frame->SetProgramFileChooser([&](wxWindow&, const std::string&) { return big; });
    const struct HookGone {
        ProgramSession& session;
        ~HookGone() { session.Progress().SetReportHook(nullptr); }
    } hookGone{Session()};
    for (const bool abort : {true, false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "run to its end");
        const std::string before = Session().Parser().GetFileName();
        const int linesBefore = m_frame->ProgramList().GetItemCount();
        // The worker waits at its first report on the lines until the test
        // has seen the progress (and pressed Abort).
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> held{false};
        Session().Progress().SetReportHook([&held, released, this](int) {
            if (Session().Progress().Total() > 0 && !held.exchange(true))
                released.wait_for(std::chrono::seconds(60));
        });
        Choose(MainMenuBar::Item::FileOpen);
        ProgressDialog* progress = nullptr;
        FlushGuiUntil(
            [&] {
                m_frame->OnTimer1();
                progress = ShownProgress();
                return progress != nullptr || !Session().Owner().IsBusy();
            },
            m_frame);
        if (progress != nullptr) {
            EXPECT_EQ(progress->m_message->GetLabel(), "Building toolpath...");
            EXPECT_FALSE(progress->IsAborted()) << "an Abort of the load before counts for this one";
            EXPECT_LT(progress->m_gauge->GetValue(), progress->m_gauge->GetRange());
            if (abort)
                GuiAct::Press(*progress, wxWindow::FindWindowByName("ID_BUTTON1", progress)->GetId());
            m_frame->OnTimer1(); // the tick passes an abort on to the job
        }
        release.set_value();
        ASSERT_NE(progress, nullptr) << "the load ended before its progress was shown";
        WaitForPreview();
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_EQ(Session().Parser().GetFileName(), abort ? before : big);
        EXPECT_EQ(m_frame->ProgramList().GetItemCount(), abort ? linesBefore : Session().GetLineCount());
        EXPECT_GE(m_frame->ProgramList().GetItemCount(), abort && before == m_path ? 9 : 200000);
    }
}

// Comments as the importers write them (UTF-8) read as written; a program of
// 8-bit Latin-1 bytes still shows its characters.
TEST_F(FileMenuTest, TheProgramListShowsUtf8AndLatin1CommentsAsWritten)
{
    const struct {
        const char* bytes;
        const char* shown; // UTF-8
    } rows[] = {{"(Durchg\xC3\xA4nge \xC3\x98 6)", "(Durchgänge Ø 6)"}, {"(Durchg\xE4nge)", "(Durchgänge)"}};
    for (const auto& r : rows) {
        const std::string path = m_folder.Path() + "/comment.nc";
        std::ofstream(path, std::ios::binary) << "%\n" << r.bytes << "\nG0 X1\nM30\n";
        m_frame->LoadNcFile(path);
        WaitForPreview();
        ASSERT_EQ(m_frame->ProgramList().GetItemCount(), 4);
        EXPECT_EQ(m_frame->ProgramList().OnGetItemText(1, 0).utf8_string(), r.shown);
    }
}

// At 1600 x 1000 the line and time fields hold what a long program shows in them.
TEST_F(FileMenuTest, TheStatusFieldsHoldTheirLongestTextsAt1600x1000)
{
    m_frame->SetSize(1600, 1000);
    FlushGui(m_frame);
    wxStatusBar& bar = *m_frame->GetStatusBar();
    std::string line;
    ASSERT_TRUE(MachineValueText::LineProgress(1000000, 1000000, line));
    const struct {
        int field;
        std::string text;
    } rows[] = {{2, line},
                {3, FrameProgramView::TimeText("Estimated time:", 100 * 3600)},
                {3, FrameProgramView::TimeText("Elapsed time:", 100 * 3600)}};
    for (const auto& r : rows) {
        wxRect rect;
        ASSERT_TRUE(bar.GetFieldRect(r.field, rect));
        EXPECT_GE(rect.width, bar.GetTextExtent(wxString::FromUTF8(r.text)).x) << r.text;
    }
}

TEST_F(FileMenuTest, MenusAreRefusedWhileTheMachineMoves)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ASSERT_TRUE(Session().ExecuteMdi("G1 X50 F100", ActionRights::Mdi));
    ASSERT_TRUE(m_frame->Machine()->IsBusy());
    const MainMenuBar::Item items[] = {MainMenuBar::Item::FileClose,      MainMenuBar::Item::ConfigMachine,
                                       MainMenuBar::Item::Tools,          MainMenuBar::Item::ImportDrawing,
                                       MainMenuBar::Item::ExportSettings, MainMenuBar::Item::LogfileOptions,
                                       MainMenuBar::Item::CalibPwm};
    for (MainMenuBar::Item item : items) {
        Dialogs().Answer("Machine running", wxID_OK,
                         [this](wxDialog&) { EXPECT_FALSE(m_frame->Inputs().IsSuspended()); });
        Choose(item);
        EXPECT_EQ(Dialogs().Pending(), 0u) << static_cast<int>(item);
    }
    EXPECT_EQ(Session().Parser().GetFileName(), m_path) << "the program stays loaded";
    m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
}

// The operator reads which commands of the plot the program lacks, and how
// often each came, before choosing the settings.
TEST_F(FileMenuTest, AnImportedPlotLoadsItsProgram)
{
    const std::string plot = m_folder.Path() + "/a.plt";
    std::ofstream(plot) << "IN;SP1;CI100;PU0,0;RO90;PD400,0;CI50;PU;";
    std::string leftOut;
    Dialogs().Answer("HPGL import", wxID_OK,
                     [&](wxDialog& d) { leftOut = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
    Dialogs().Expect("Dodizor2 HPGL Import", [this](wxDialog& d) {
        EXPECT_TRUE(m_frame->Inputs().IsSuspended());
        wxWindow* start = wxWindow::FindWindowByName("ID_BUTTON3", &d);
        ASSERT_NE(start, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, start->GetId());
        click.SetEventObject(start);
        start->ProcessWindowEvent(click);
    });
    // The path the file chooser would return.
    m_frame->FileMenu().ImportDrawing(plot);
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(leftOut, "Plot commands left out (not supported):\nCI: 2 times\nRO: 1 time");
    EXPECT_EQ(Session().Parser().GetFileName(), plot + ".nc");
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: a.plt.nc");
    EXPECT_FALSE(m_frame->Inputs().IsSuspended());
}

// A drawing all the way to the machine: the DXF import writes a program that
// loads and previews, the editor changes it and saves it, and the changed
// program runs on the simulation to its end.
TEST_F(FileMenuTest, AnImportedDxfIsEditedAndRunsToCompletion)
{
    const std::string drawing = m_folder.Path() + "/plate.dxf";
    // The import tests' drawing of closed and open contours and a circle (no drilled holes:
    // those call a drilling macro this machine lacks).
    const std::filesystem::path tests = std::filesystem::path(DZ_TEST_DATA_DIR).parent_path().parent_path();
    std::filesystem::copy_file(tests / "import/data/shapes_r2000.dxf", drawing);
    // Converted with the stored settings.
    Dialogs().Expect("DXF-Import Settings", [](wxDialog& d) {
        wxWindow* convert = wxWindow::FindWindowByName("ID_BUTTON2", &d);
        ASSERT_NE(convert, nullptr);
        GuiAct::Press(d, convert->GetId());
    });
    m_frame->FileMenu().ImportDrawing(drawing);
    WaitForPreview();
    const std::string program = drawing + ".nc";
    ASSERT_EQ(Session().Parser().GetFileName(), program);
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: plate.dxf.nc");
    const int importedLines = m_frame->ProgramList().GetItemCount();
    EXPECT_GT(importedLines, 10);
    auto& start = *dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame));
    EXPECT_TRUE(start.IsEnabled()) << "the imported program previews cleanly";
    SaveScreenshot(m_frame, "mainwindow_dxf_import");

    // The editor puts a last move in front of the program's end.
    std::string before;
    Dialogs().Expect("GCode Editor", [&](wxDialog& d) {
        auto* display = dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &d));
        ASSERT_NE(display, nullptr);
        before = display->GetText().utf8_string();
        const size_t end = before.rfind("M30");
        ASSERT_NE(end, std::string::npos) << before;
        std::string edited = before;
        edited.insert(end, "G0 X5 Y7\n");
        display->Control().SetText(wxString::FromUTF8(edited));
        GuiAct::Press(d, wxID_OK);
    });
    GuiAct::Press(*m_frame, wxWindow::FindWindowByName("ID_BUTTON12", m_frame)->GetId());
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(ReadText(program).find("G0 X5 Y7"), std::string::npos) << "the edit was not saved";
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), importedLines + 1);
    ASSERT_TRUE(start.IsEnabled());

    ASSERT_NO_FATAL_FAILURE(StartAndRunToTheEnd(start));
    // Its M30 rewinds it for the next run.
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Ready);
    wxListCtrl& messages = List("ID_LISTCTRL2");
    ASSERT_GT(messages.GetItemCount(), 0);
    const std::string last = messages.GetItemText(messages.GetItemCount() - 1).utf8_string();
    EXPECT_EQ(last.rfind("Completed at:", 0), 0u) << last;
    // The edited move ran last.
    const AxisVector end = m_frame->Machine()->GetActualPosition();
    EXPECT_NEAR(end[0], 5.0, 1e-6);
    EXPECT_NEAR(end[1], 7.0, 1e-6);
    SaveScreenshot(m_frame, "mainwindow_dxf_edited_run");
}

// A program too large to read in place opens in the editor behind a progress
// dialog over it; Abort leaves the editor without a text to save, and the
// file as it was.
TEST_F(FileMenuTest, EditingALargeProgramReadsItBehindAProgressDialogWithAbort)
{
    std::string text = "%\n";
    for (int i = 1; text.size() <= GCodeEditor::InPlaceBytes; ++i)
        text += "G1 X" + std::to_string(i % 50) + " Y" + std::to_string(i % 7) + " F3000\n";
    text += "M30\n";
    const std::string large = m_folder.Path() + "/large.nc";
    std::ofstream(large, std::ios::binary) << text;
    m_frame->LoadNcFile(large);
    WaitForPreview();
    ASSERT_EQ(Session().Parser().GetFileName(), large);
    wxWindow* edit = wxWindow::FindWindowByName("ID_BUTTON12", m_frame);
    ASSERT_NE(edit, nullptr);
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "read to its end");
        Dialogs().Expect("GCode Editor", [&](wxDialog& d) {
            auto* display = dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &d));
            ASSERT_NE(display, nullptr);
            wxWindow* save = d.FindWindow(wxID_OK);
            ProgressDialog* progress = display->LoadProgress();
            ASSERT_NE(progress, nullptr) << "the file is read on a worker";
            EXPECT_EQ(ShownProgress(), progress);
            EXPECT_FALSE(d.IsEnabled()) << "the editor waits for its text";
            EXPECT_FALSE(save->IsEnabled());
            if (abort)
                GuiAct::Press(*progress, wxWindow::FindWindowByName("ID_BUTTON1", progress)->GetId());
            display->WaitForLoad();
            m_frame->OnTimer1(); // the window's tick hands the worker's end over
            EXPECT_FALSE(display->IsLoading());
            EXPECT_EQ(ShownProgress(), nullptr);
            EXPECT_TRUE(d.IsEnabled());
            EXPECT_EQ(display->IsEditable(), !abort);
            EXPECT_EQ(save->IsEnabled(), !abort);
            if (abort)
                EXPECT_NE(display->GetReadOnlyReason().Find("aborted"), wxNOT_FOUND);
            else
                EXPECT_TRUE(display->GetText().utf8_string() == text) << "the whole program";
            GuiAct::Press(d, wxID_CANCEL);
        });
        GuiAct::Press(*m_frame, edit->GetId());
        WaitForPreview();
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_TRUE(ReadText(large) == text) << "the file is as it was";
        EXPECT_EQ(Session().Parser().GetFileName(), large);
    }
}

// A feed typed with a blank after it in the DXF import's global settings is
// the feed the program is written with, and the program loads.
TEST_F(FileMenuTest, AFeedTypedWithATrailingBlankInTheDxfImportIsTheProgramsFeed)
{
    const std::filesystem::path tests = std::filesystem::path(DZ_TEST_DATA_DIR).parent_path().parent_path();
    const std::string drawing = m_folder.Path() + "/plate.dxf";
    std::filesystem::copy_file(tests / "import/data/shapes_r2000.dxf", drawing);
    Dialogs().Expect("DXF-Import Settings",
                     [](wxDialog& d) { GuiAct::Press(d, wxWindow::FindWindowByName("ID_BUTTON1", &d)->GetId()); });
    Dialogs().Expect("Dodizor2 DXF Import", [](wxDialog& d) {
        auto* feed = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_XYFeed", &d));
        ASSERT_NE(feed, nullptr);
        feed->SetFocus();
        feed->Clear();
        for (const char key : std::string("800 "))
            GuiAct::Type(*feed, static_cast<wchar_t>(key));
        GuiAct::Press(d, wxID_OK);
    });
    m_frame->FileMenu().ImportDrawing(drawing);
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    ASSERT_EQ(Session().Parser().GetFileName(), drawing + ".nc");
    const std::string program = ReadText(drawing + ".nc");
    std::vector<std::string> feeds;
    for (size_t at = program.find('F'); at != std::string::npos; at = program.find('F', at + 1)) {
        const size_t end = program.find_first_not_of("0123456789.", at + 1);
        if (end > at + 1)
            feeds.push_back(program.substr(at, end - at));
    }
    EXPECT_NE(std::find(feeds.begin(), feeds.end(), "F800"), feeds.end()) << program;
    EXPECT_EQ(std::find(feeds.begin(), feeds.end(), "F0"), feeds.end()) << program;
}

TEST_F(FileMenuTest, ADrawingNoFilterTakesIsReportedAndLoadsNothing)
{
    const std::string notes = m_folder.Path() + "/notes.txt";
    std::ofstream(notes) << "just words, no drawing\n";
    Dialogs().Answer("Import file", wxID_OK);
    m_frame->FileMenu().ImportDrawing(notes);
    EXPECT_EQ(Session().Parser().GetFileName(), "");
    // From the menu the chooser comes first; a cancel asks nothing more.
    Dialogs().Answer("wxFileDialog", wxID_CANCEL);
    Choose(MainMenuBar::Item::ImportDrawing);
}

// A drawing an importer knows but cannot take: the operator reads that
// importer's own reason, and nothing is loaded or written.
TEST_F(FileMenuTest, ARefusedDrawingTellsTheImportersReason)
{
    const std::string entities = "0\nSECTION\n2\nENTITIES\n";
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"cut.dxf", entities + "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n", "cut short"},
        {"ellipse.dxf",
         entities + "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n41\n0\n42\n6.28\n0\nENDSEC\n0\nEOF\n",
         "Nothing to cut in this drawing"},
        {"cr.dxf",
         std::string("0\rSECTION\r2\rENTITIES\r0\rPOINT\r8\r0\r10\r") + std::string(1500, '1') +
             "\r0\rENDSEC\r0\rEOF\r",
         "Line 10 of the drawing has 1500 characters"},
        // Nine levels of blocks each inserting the one below ten times: 10^9 lines in 3.7 kB.
        {"fanout.dxf", DxfTestFiles::DxfFanOut(9, 10),
         "The blocks of this drawing place more than 125000 entities: its program would be larger than 1.0 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.Path() + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.text;
        std::string shown;
        Dialogs().Answer("Import file", wxID_OK,
                         [&](wxDialog& d) { shown = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
        m_frame->FileMenu().ImportDrawing(path);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_EQ(Session().Parser().GetFileName(), "");
        EXPECT_FALSE(std::filesystem::exists(path + ".nc"));
    }
}

// The machine's Z ends at 0: the import's safe height of 20 would leave the
// travel, so the import says so and writes nothing; with room it loads.
TEST_F(FileMenuTest, AnImportAboveTheZTravelIsRefusedWithTheReason)
{
    const std::filesystem::path tests = std::filesystem::path(DZ_TEST_DATA_DIR).parent_path().parent_path();
    const std::string drawing = m_folder.Path() + "/plate.dxf";
    std::filesystem::copy_file(tests / "import/data/shapes_r2000.dxf", drawing);
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[2].MaxPosition = 0; });
    Dialogs().Expect("DXF-Import Settings",
                     [](wxDialog& d) { GuiAct::Press(d, wxWindow::FindWindowByName("ID_BUTTON2", &d)->GetId()); });
    std::string shown;
    Dialogs().Answer("Import file", wxID_OK,
                     [&](wxDialog& d) { shown = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
    m_frame->FileMenu().ImportDrawing(drawing);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_NE(shown.find("above the top of the Z travel (Z0.000"), std::string::npos) << shown;
    // The operator is told the ways out.
    EXPECT_NE(shown.find("Select a work offset (G54..G59)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("drawing import's settings"), std::string::npos) << shown;
    EXPECT_FALSE(std::filesystem::exists(drawing + ".nc"));
    EXPECT_EQ(Session().Parser().GetFileName(), "");
}

// A drawing in a folder that takes no new file (a read-only share): its
// program cannot go beside it, so the DXF, plot and Gerber imports ask where
// it goes, in the home folder under the name it would have had; a cancel
// writes and loads nothing.
TEST_F(FileMenuTest, ADrawingInAReadOnlyFolderHasItsProgramSavedWhereTheOperatorChooses)
{
    SavedEnvironment env{"HOME"};
    const std::string home = m_folder.Path() + "/home", shelf = m_folder.Path() + "/shelf";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(shelf);
    setenv("HOME", home.c_str(), 1);
    const std::filesystem::path tests = std::filesystem::path(DZ_TEST_DATA_DIR).parent_path().parent_path();
    std::filesystem::copy_file(tests / "import/data/shapes_r2000.dxf", shelf + "/plate.dxf");
    std::filesystem::copy_file(tests / "import/data/pictures/drawing_a.png", shelf + "/logo.png");
    const struct {
        const char* name;
        const char* text;   // written into the folder; none: copied above
        const char* dialog; // the settings dialog and its button that converts
        const char* convert;
        const char* source; // how the program names the drawing it came from
    } cases[] = {
        {"plate.dxf", nullptr, "DXF-Import Settings", "ID_BUTTON2", "(converted from: %s)\n"},
        {"plate.plt", "IN;SP1;PU0,0;PD1000,0;PU;", "Dodizor2 HPGL Import", "ID_BUTTON3", "(converted from: %s )\n"},
        {"paste.gbr", "%FSLAX24Y24*%%MOMM*%%ADD10R,1X1*%D10*X0Y0D03*M02*", "Gerber Dispenser Import", nullptr, nullptr},
        {"logo.png", nullptr, "Dodizor2 Bitmap Import Filter", nullptr, "(converted from: %s)\r\n"},
    };
    for (const auto& c : cases)
        if (c.text != nullptr)
            std::ofstream(shelf + "/" + c.name, std::ios::binary) << c.text;
    const UnwritableFolder readOnly(shelf);
    if (!readOnly.Holds())
        GTEST_SKIP() << "no folder here refuses new files";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = shelf + "/" + c.name;
        const auto convert = [&c](wxDialog& d) {
            GuiAct::Press(d, c.convert != nullptr ? wxWindow::FindWindowByName(c.convert, &d)->GetId() : wxID_OK);
        };
        const std::string loaded = Session().Parser().GetFileName();
        Dialogs().Expect(c.dialog, convert);
        Dialogs().Answer("wxFileDialog", wxID_CANCEL);
        m_frame->FileMenu().ImportDrawing(drawing);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(Session().Parser().GetFileName(), loaded);

        const std::string programName = std::string(c.name) + ".nc";
        const std::string chosen = home + "/" + programName;
        std::string title, folder, name;
        Dialogs().Expect(c.dialog, convert);
        Dialogs().Answer("wxFileDialog", wxID_OK, [&](wxDialog& d) {
            auto& files = static_cast<wxFileDialog&>(d);
            title = files.GetMessage().utf8_string();
            folder = files.GetDirectory().utf8_string();
            name = files.GetFilename().utf8_string();
            GuiAct::PickFile(chosen)(d);
        });
        m_frame->FileMenu().ImportDrawing(drawing);
        WaitForPreview();
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_EQ(title, "The drawing's folder cannot be written to: save the program as");
        EXPECT_EQ(folder, home);
        EXPECT_EQ(name, programName);
        ASSERT_EQ(Session().Parser().GetFileName(), chosen);
        EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: " + programName);
        const std::string program = ReadText(chosen);
        EXPECT_NE(program.find("M30"), std::string::npos) << program;
        if (c.source != nullptr) {
            // The program still names the drawing it came from.
            const std::string source = wxString::Format(c.source, drawing).utf8_string();
            EXPECT_NE(program.find(source), std::string::npos) << program;
        }
        EXPECT_FALSE(std::filesystem::exists(drawing + ".nc"));
    }
}

// Every import names its program after the whole drawing name with ".nc"
// added, so the operator's plate.nc beside plate.png is not the picture's
// program. A program of that name from before is replaced only when the
// operator says so: No keeps it and loads nothing, Yes writes and loads the new one.
TEST_F(FileMenuTest, AnImportAsksBeforeItReplacesAProgramAndLeavesTheDrawingsNamesakeAlone)
{
    const std::filesystem::path tests = std::filesystem::path(DZ_TEST_DATA_DIR).parent_path().parent_path();
    std::filesystem::copy_file(tests / "import/data/shapes_r2000.dxf", m_folder.Path() + "/plate.dxf");
    std::filesystem::copy_file(tests / "import/data/pictures/drawing_a.png", m_folder.Path() + "/plate.png");
    std::ofstream(m_folder.Path() + "/plate.plt", std::ios::binary) << "IN;SP1;PU0,0;PD1000,0;PU;";
    std::ofstream(m_folder.Path() + "/plate.gbr", std::ios::binary)
        << "%FSLAX24Y24*%%MOMM*%%ADD10R,1X1*%D10*X0Y0D03*M02*";
    const std::string own = m_folder.Path() + "/plate.nc", ownText = "(the operator's own)\nG0 X1\nM30\n";
    std::ofstream(own) << ownText;
    const struct {
        const char* name;
        const char* dialog; // the settings dialog and its button that converts
        const char* convert;
    } cases[] = {
        {"plate.png", "Dodizor2 Bitmap Import Filter", nullptr},
        {"plate.dxf", "DXF-Import Settings", "ID_BUTTON2"},
        {"plate.plt", "Dodizor2 HPGL Import", "ID_BUTTON3"},
        {"plate.gbr", "Gerber Dispenser Import", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = m_folder.Path() + "/" + c.name, program = drawing + ".nc";
        const auto import = [&](std::optional<int> answer) {
            Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(drawing));
            Dialogs().Expect(c.dialog, [&c](wxDialog& d) {
                GuiAct::Press(d, c.convert != nullptr ? wxWindow::FindWindowByName(c.convert, &d)->GetId() : wxID_OK);
            });
            std::string asked;
            if (answer)
                Dialogs().Answer("Import file", *answer, [&](wxDialog& d) {
                    asked = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string();
                });
            Choose(MainMenuBar::Item::ImportDrawing);
            WaitForPreview();
            EXPECT_EQ(Dialogs().Pending(), 0u);
            if (answer) {
                EXPECT_NE(asked.find(program), std::string::npos) << asked;
            }
        };
        // The first import writes beside the drawing without a question.
        import(std::nullopt);
        ASSERT_EQ(Session().Parser().GetFileName(), program);
        EXPECT_NE(ReadText(program).find("M30"), std::string::npos);
        EXPECT_EQ(ReadText(own), ownText);

        const std::string mine = "(kept)\nM30\n";
        std::ofstream(program, std::ios::trunc) << mine;
        m_frame->LoadNcFile(m_path);
        WaitForPreview();
        import(wxID_NO);
        EXPECT_EQ(ReadText(program), mine);
        EXPECT_EQ(Session().Parser().GetFileName(), m_path);

        import(wxID_YES);
        EXPECT_NE(ReadText(program), mine);
        EXPECT_EQ(Session().Parser().GetFileName(), program);
        EXPECT_EQ(ReadText(own), ownText);
    }
}

// A picture opened by the drawing import: with "Original size" the
// resolution its file states sizes the workpiece; one that states none keeps
// the typed size and the fields, and the dialog says why.
TEST_F(FileMenuTest, AnImportedPicturesOriginalSizeIsTheSizeItsFileStates)
{
    const std::filesystem::path pictures =
        std::filesystem::path(DZ_TEST_DATA_DIR).parent_path().parent_path() / "import/data/pictures";
    const struct {
        const char* file; // 300 x 200 pixels at 300 dots an inch; 40 x 24 with no resolution
        bool stated;
        const char* width;
        const char* height;
    } cases[] = {
        {"resolution_300dpi.png", true, "25.4", "16.93"},
        {"drawing_a.png", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string picture = m_folder.Path() + "/" + c.file;
        std::filesystem::copy_file(pictures / c.file, picture);
        bool shown = false;
        Dialogs().Expect("Dodizor2 Bitmap Import Filter", [&](wxDialog& d) {
            shown = true;
            auto* width = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL31", &d));
            auto* height = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL33", &d));
            auto* original = wxWindow::FindWindowByName("ID_CHECKBOX1", &d);
            auto* note = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_STATICTEXT_NORESOLUTION", &d));
            ASSERT_TRUE(width != nullptr && height != nullptr && original != nullptr && note != nullptr);
            const wxString typedWidth = width->GetValue(), typedHeight = height->GetValue();
            EXPECT_FALSE(note->IsShown());
            GuiAct::Check(*original, true);
            if (c.stated) {
                EXPECT_EQ(width->GetValue(), c.width);
                EXPECT_EQ(height->GetValue(), c.height);
                EXPECT_FALSE(width->IsEnabled());
                EXPECT_FALSE(height->IsEnabled());
                EXPECT_FALSE(note->IsShown());
            } else {
                EXPECT_EQ(width->GetValue(), typedWidth);
                EXPECT_EQ(height->GetValue(), typedHeight);
                EXPECT_TRUE(width->IsEnabled());
                EXPECT_TRUE(height->IsEnabled());
                EXPECT_TRUE(note->IsShown());
                EXPECT_EQ(note->GetLabel().utf8_string().rfind("The picture states no resolution", 0), 0u);
            }
            GuiAct::Check(*original, false);
            EXPECT_TRUE(width->IsEnabled());
            EXPECT_FALSE(note->IsShown());
            GuiAct::Press(d, wxID_CANCEL);
        });
        m_frame->FileMenu().ImportDrawing(picture);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_TRUE(shown);
    }
}

// A plot's label is text up to its end mark, never plot commands: the import
// tells it as left out, and the program draws the plot's line and no stroke
// to the label's letters.
TEST_F(FileMenuTest, APlotsLabelIsLeftOutAndNotDrawn)
{
    const std::string plot = m_folder.Path() + "/label.plt";
    std::ofstream(plot, std::ios::binary) << "IN;SP1;PU0,0;PD1000,0;PU;LBPD5000,5000\x03;PU;";
    std::string leftOut;
    Dialogs().Answer("HPGL import", wxID_OK,
                     [&](wxDialog& d) { leftOut = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
    Dialogs().Expect("Dodizor2 HPGL Import",
                     [](wxDialog& d) { GuiAct::Press(d, wxWindow::FindWindowByName("ID_BUTTON3", &d)->GetId()); });
    m_frame->FileMenu().ImportDrawing(plot);
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(leftOut, "Plot commands left out (not supported):\nLB: 1 time");
    ASSERT_EQ(Session().Parser().GetFileName(), plot + ".nc");
    // 0.0254 mm a plotter unit: the line ends at X25.4; (5000, 5000) would be X127 Y127.
    const std::string program = ReadText(plot + ".nc");
    EXPECT_NE(program.find(" X25.4"), std::string::npos) << program;
    for (const char* word : {" X127", " Y127"})
        EXPECT_EQ(program.find(word), std::string::npos) << word << "\n" << program;
}

// A shoe model of two facets spanning (-5, -10, 0) to (45, 30, 10).
void WriteShoeModel(const std::string& path)
{
    std::ofstream(path) << "solid shoe\n"
                           " facet normal 0 0 1\n  outer loop\n"
                           "   vertex -5 -10 0\n   vertex 45 -10 10\n   vertex 45 30 10\n"
                           "  endloop\n endfacet\n"
                           " facet normal 0 0 1\n  outer loop\n"
                           "   vertex -5 -10 0\n   vertex 45 30 10\n   vertex -5 30 0\n"
                           "  endloop\n endfacet\n"
                           "endsolid shoe\n";
}

// A hole list with its milling program and model beside it: no other filter
// takes it, the hole-job import writes the program, the program loads and the
// model lies in the tool-path view with its lower left corner at the origin.
TEST_F(FileMenuTest, AHoleJobLoadsItsProgramWithTheModelInTheToolPathView)
{
    // The milling program moves the shoe on W.
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        p.Axis[3] = p.Axis[2];
        p.Axis[3].DisplayAxis = false;
    });
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 9, 0, 0, 0, 0, 0};
    Context().Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    // Its end "G53 G0 W0" needs a G53 that holds for its line only; the
    // hole arcs are written to three decimals.
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.ModalG53 = 2;
        g.CenterTolerance = 0.01;
    });
    // The shoe is milled with tool 1, the holes with tool 2.
    for (int t : {1, 2}) {
        ToolRecord mill;
        mill.numT = t;
        mill.type = 1;
        mill.dia1 = 2;
        Context().Tools().AddTool(mill);
    }
    const std::string base = m_folder.Path() + "/shoe";
    std::ofstream(base + ".txt") << "shoe 2\n"
                                    "*** SpikeHole *** Type: 0, X: 10, Y: 10, Height: 8\n"
                                    "*** StudHole *** Type: 1, X: 30, Y: 15, Height: 9\n";
    std::ofstream(base + ".din") << "%\nG90 G64 P0.05\nG00 X0 Y0\nG01 Z-1 F1000\nG01 X20\nM30\n";
    WriteShoeModel(base + ".stl");
    // The window takes its hole-job display and puts back its stored size.
    std::map<std::string, std::string> usersFile;
    m_frame->BindSpecialGuiMode({[&](const std::string& key) { return usersFile[key]; },
                                 [&](const std::string& key, const std::string& value) {
                                     usersFile[key] = value;
                                     return true;
                                 },
                                 [] { return 4; }});
    ASSERT_EQ(m_frame->Handler().GetSpecialGuiMode(4), 0);
    WxWindowPlacement placement(*m_frame);
    const wxSize stored = m_frame->GetSize();
    TheGuiParameters().SaveWindowPosAndSize(placement, 0);
    // Larger, not smaller: the window may not shrink below its status bar's width.
    m_frame->SetSize(stored.x + 40, stored.y + 30);
    FlushGui(m_frame);
    // The operator's program of the job's stem is not the job's.
    std::ofstream(base + ".nc") << "(mine)\n";
    m_frame->FileMenu().ImportDrawing(base + ".txt");
    WaitForPreview();
    EXPECT_EQ(Session().Parser().GetFileName(), base + ".txt.nc");
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: shoe.txt.nc");
    EXPECT_EQ(ReadText(base + ".nc"), "(mine)\n");
    EXPECT_EQ(m_frame->Handler().GetSpecialGuiMode(4), 2);
    EXPECT_EQ(usersFile["SpecialGUIMode"], "HorseShoe");
    // The display server confirms each resize later, in order: the restore's answer comes last.
    EXPECT_TRUE(FlushGuiUntil([&] { return m_frame->GetSize() == stored; }, m_frame))
        << m_frame->GetSize().x << "x" << m_frame->GetSize().y;

    GCodeGrafic& view = *m_frame->ToolPathView();
    XyzVector min, max;
    ASSERT_TRUE(view.GetModelExtents(min, max)) << "the model was not loaded into the view";
    EXPECT_EQ(min, XyzVector(-5, -10, 0));
    EXPECT_EQ(max, XyzVector(45, 30, 10));
    EXPECT_EQ(view.Frames().Model().Offset(), XyzVector(5, 10, 0));

    // The milling program first, its end rewritten; the holes behind it.
    TextDisplay& list = m_frame->ProgramList();
    int end = -1;
    for (int i = 0; i < list.GetItemCount() && end < 0; ++i)
        if (list.OnGetItemText(i, 0) == "G53 G0 W0")
            end = i;
    ASSERT_GE(end, 0) << "the milling program's M30 was not rewritten";
    EXPECT_EQ(list.OnGetItemText(1, 0), "G90 G64 P0.05 T1 M6");
    EXPECT_EQ(list.OnGetItemText(4, 0), "G01 W-1 F1000");
    EXPECT_GT(list.GetItemCount(), end + 10) << "no hole job behind the milling program";
    EXPECT_TRUE(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame)->IsEnabled()) << "the job previews cleanly";
    view.RenderToImage(); // the first request only primes the view
    SaveImage(view.RenderToImage(), "mainwindow_hole_job_import");
}

// A hole job of which no hole can be built is refused with the reason and
// writes nothing: its milling program, which has lost its spindle stop and
// its end in the copy, would leave the spindle turning.
TEST_F(FileMenuTest, AHoleJobWithoutABuildableHoleIsRefusedWithTheReason)
{
    const std::string base = m_folder.Path() + "/bare";
    std::ofstream(base + ".din") << "%\nG90 G64 P0.05\nM03 S12000\nG00 X0 Y0\nG01 Z-1 F1000\nG01 X20\nM05\nM30\n";
    WriteShoeModel(base + ".stl");
    struct Case {
        const char* holes;
        const char* reason;
    } cases[] = {
        {"*** Nailhole *** X: 12 , Y: 3, Height: 8\n", "its list names no hole"},
        {"*** StudHole *** Type: 7, X: 10, Y: 10, Height: 8\n", "none of its 1 holes could be built"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holes);
        std::ofstream(base + ".txt") << "shoe 2\n" << c.holes;
        std::string shown;
        Dialogs().Answer("Import file", wxID_OK,
                         [&](wxDialog& d) { shown = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
        m_frame->FileMenu().ImportDrawing(base + ".txt");
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        // The import's program is named after the whole drawing name; the stem's is no other way out.
        for (const char* program : {".txt.nc", ".nc"})
            EXPECT_FALSE(std::filesystem::exists(base + program)) << base + program;
        EXPECT_EQ(Session().Parser().GetFileName(), "");
    }
}

// A drawing of head, count pieces and tail.
void WriteDrawing(const std::string& path, const char* head, int count, const std::function<std::string(int)>& piece,
                  const char* tail)
{
    std::ofstream out(path, std::ios::binary);
    out << head;
    for (int i = 0; i < count; ++i)
        out << piece(i);
    out << tail;
}

// A DXF of many lines: its reader reports every 1024 entities; under the
// size at which the plot reader, asked first, reports.
void WriteDxf(const std::string& path)
{
    WriteDrawing(
        path, "0\nSECTION\n2\nENTITIES\n", 6000,
        [](int i) {
            return "0\nLINE\n8\n0\n10\n" + std::to_string(i % 50) + "\n20\n" + std::to_string(i % 40) + "\n11\n" +
                   std::to_string(i % 50 + 1) + "\n21\n5\n";
        },
        "0\nENDSEC\n0\nEOF\n");
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
}

// A plot on one line of count pen-down moves.
void WritePlotOf(const std::string& path, int count, int size)
{
    WriteDrawing(
        path, "IN;SP1;PU0,0;", count,
        [size](int i) { return "PD" + std::to_string(i % size) + "," + std::to_string(i % (size * 3 / 4)) + ";"; },
        "PU;");
}

// Several times the size at which the plot reader reports.
void WritePlot(const std::string& path)
{
    WritePlotOf(path, 400000, 4000);
    ASSERT_GT(std::filesystem::file_size(path), 3u << 20);
}

// One long pen-down path, small enough to be read without a report.
void WriteSmallPlot(const std::string& path)
{
    WritePlotOf(path, 40000, 400);
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
}

// A Gerber paste layer of many pads on one line, under the size at which
// the plot reader, asked first, reports.
void WriteGerber(const std::string& path)
{
    WriteDrawing(
        path, "%FSLAX24Y24*%%MOMM*%%ADD10C,0.5*%D10*", 40000,
        [](int i) { return "X" + std::to_string(i % 300 * 10000) + "Y" + std::to_string(i / 300 * 10000) + "D03*"; },
        "M02*");
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
}

// A drawing marked for the CAM layer grammar: its layers give the tool,
// feeds and the workpiece; a few hundred circles cut 12.5 mm deep.
void WriteCamDxf(const std::string& path)
{
    WriteDrawing(
        path,
        "999\nSMARTWOP\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n3\n"
        "0\nLAYER\n2\nW_FM6000FZ2000S18000ZW5\n70\n0\n62\n7\n6\nCONTINUOUS\n"
        "0\nLAYER\n2\nW_D8ZP5ZF3AB20\n70\n0\n62\n7\n6\nCONTINUOUS\n"
        "0\nLAYER\n2\nWERKSTK_19_5\n70\n0\n62\n7\n6\nCONTINUOUS\n"
        "0\nLAYER\n2\nZ12_5W3F4000FZ1000\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n",
        400,
        [](int i) {
            return "0\nCIRCLE\n8\nZ12_5W3F4000FZ1000\n10\n" + std::to_string(i % 20 * 30) + "\n20\n" +
                   std::to_string(i / 20 * 30) + "\n30\n0\n40\n8\n";
        },
        "0\nENDSEC\n0\nEOF\n");
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
}

// A hole list of a few hundred holes with its milling program and model.
void WriteHoleJob(const std::string& path)
{
    const std::string base = path.substr(0, path.size() - 4);
    WriteDrawing(
        path, "shoe 2\n", 300,
        [](int i) {
            return "*** StudHole *** Type: 1, X: " + std::to_string(i % 20 * 2) + ", Y: " + std::to_string(i / 20 * 2) +
                   ", Height: 9\n";
        },
        "");
    std::ofstream(base + ".din") << "%\nG90\nG00 X0 Y0\nG01 Z-1 F1000\nG01 X20\nM30\n";
    std::ofstream(base + ".stl") << "solid shoe\n facet normal 0 0 1\n  outer loop\n"
                                    "   vertex 0 0 0\n   vertex 45 0 10\n   vertex 45 30 10\n"
                                    "  endloop\n endfacet\nendsolid shoe\n";
}

// A block of one short line set out in a grid of 200 by 200: a drawing of a
// few hundred bytes whose program holds 40000 contours.
void WriteDxfGrid(const std::string& path)
{
    std::ofstream(path, std::ios::binary)
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nDASH\n70\n0\n10\n0\n20\n0\n3\nDASH\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nDASH\n10\n0\n20\n0\n70\n200\n71\n200\n44\n5\n45\n5\n"
           "0\nENDSEC\n0\nEOF\n";
    ASSERT_LT(std::filesystem::file_size(path), 1000u);
}

Aborted FileMenuTest::ImportAndAbort(const std::string& drawing, const std::atomic<bool>& armed,
                                     const std::function<void()>& settings)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    const struct ProbeGone {
        ~ProbeGone() { ImportJob::SetReportProbe({}); }
    } probeGone;
    ImportJob::SetReportProbe([&held, &armed, released](int percent) {
        if (!armed.load() || percent == 0 || held.exchange(true))
            return;
        released.wait_for(std::chrono::seconds(60));
    });
    Aborted seen;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ProgressDialog* progress = ShownProgress();
        if (seen.pressed || !held.load() || progress == nullptr)
            return;
        seen.pressed = true;
        watch.Stop();
        seen.windowDisabled = !m_frame->IsEnabled();
        seen.message = progress->m_message->GetLabel().utf8_string();
        GuiAct::Press(*progress, wxWindow::FindWindowByName("ID_BUTTON1", progress)->GetId());
        release.set_value();
    });
    watch.Start(10);
    Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(drawing));
    if (settings)
        settings();
    Choose(MainMenuBar::Item::ImportDrawing);
    watch.Stop();
    if (!seen.pressed)
        release.set_value();
    return seen;
}

// Abort on the progress window while a large drawing is read, or while its
// program is written on the worker: the work stops, nothing is written or
// loaded, the program before stays and the operator reads that the import
// was aborted.
TEST_F(FileMenuTest, AbortOnTheImportsProgressKeepsTheProgramBefore)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    ASSERT_EQ(Session().Parser().GetFileName(), m_path);
    const int lines = m_frame->ProgramList().GetItemCount();

    struct Case {
        const char* name;
        void (*write)(const std::string&);
        const char* progress;
        // The settings dialog before the writing and its button that starts
        // the conversion; none: Abort while reading.
        const char* dialog;
        const char* convert;
    } cases[] = {
        {"big.dxf", WriteDxf, "Reading the drawing...", nullptr, nullptr},
        {"big.plt", WritePlot, "Reading the drawing...", nullptr, nullptr},
        {"big.gbr", WriteGerber, "Reading the drawing...", nullptr, nullptr},
        {"pads.gbr", WriteGerber, "Writing the program...", "Gerber Dispenser Import", nullptr},
        {"path.plt", WriteSmallPlot, "Writing the program...", "Dodizor2 HPGL Import", "ID_BUTTON3"},
        {"grid.dxf", WriteDxfGrid, "Writing the program...", "DXF-Import Settings", "ID_BUTTON2"},
        // While the one INSERT of the drawing places its 40000 lines.
        {"placing.dxf", WriteDxfGrid, "Reading the drawing...", nullptr, nullptr},
        {"cam.dxf", WriteCamDxf, "Writing the program...", nullptr, nullptr},
        {"shoe.txt", WriteHoleJob, "Writing the program...", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = m_folder.Path() + "/" + c.name;
        c.write(drawing);
        // Armed once the settings are in: the reading's reports pass then.
        std::atomic<bool> armed{c.dialog == nullptr};
        const Aborted seen = ImportAndAbort(drawing, armed, [&] {
            if (c.dialog != nullptr)
                Dialogs().Expect(c.dialog, [&](wxDialog& d) {
                    armed = true;
                    GuiAct::Press(d,
                                  c.convert != nullptr ? wxWindow::FindWindowByName(c.convert, &d)->GetId() : wxID_OK);
                });
        });

        ASSERT_TRUE(seen.pressed) << "the import ended before Abort could be pressed";
        EXPECT_EQ(seen.message, c.progress);
        EXPECT_TRUE(seen.windowDisabled) << "the window waits behind the progress";
        EXPECT_EQ(Dialogs().Pending(), 0u);
        // No other dialog came up (the script would have failed on it) and nothing was written.
        EXPECT_FALSE(std::filesystem::exists(drawing + ".nc"));
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_TRUE(m_frame->IsEnabled());
        wxListCtrl& messages = List("ID_LISTCTRL2");
        ASSERT_GT(messages.GetItemCount(), 0);
        EXPECT_EQ(messages.GetItemText(messages.GetItemCount() - 1).utf8_string(), "Import of " + drawing + " aborted");
        WaitForPreview();
        EXPECT_EQ(Session().Parser().GetFileName(), m_path);
        EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Dodizor2 - Program: square.nc");
        EXPECT_EQ(m_frame->ProgramList().GetItemCount(), lines);
    }
}

// A tiny drawing whose program would be huge (one 300 mm pad filled with
// dots, a grid of 40000 contours) is refused with the size it may not
// exceed; nothing is written.
TEST_F(FileMenuTest, AProgramFarLargerThanItsDrawingIsRefusedWithTheSize)
{
    struct Case {
        const char* name;
        void (*write)(const std::string&);
        // The settings dialog and its button that starts the conversion, and
        // the caption of the message.
        const char* dialog;
        const char* convert;
        const char* caption;
    } cases[] = {
        {"pad.gbr",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "%FSLAX24Y24*%%MOMM*%%ADD10R,300X300*%D10*X0Y0D03*M02*";
         },
         "Gerber Dispenser Import", nullptr, "Gerber import"},
        {"grid.dxf", WriteDxfGrid, "DXF-Import Settings", "ID_BUTTON2", "Import file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drawing = m_folder.Path() + "/" + c.name;
        c.write(drawing);
        Dialogs().Answer("wxFileDialog", wxID_OK, GuiAct::PickFile(drawing));
        Dialogs().Expect(c.dialog, [&](wxDialog& d) {
            GuiAct::Press(d, c.convert != nullptr ? wxWindow::FindWindowByName(c.convert, &d)->GetId() : wxID_OK);
        });
        std::string shown;
        Dialogs().Answer(c.caption, wxID_OK,
                         [&](wxDialog& d) { shown = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
        Choose(MainMenuBar::Item::ImportDrawing);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        const std::string size = std::to_string(std::filesystem::file_size(drawing)) + " bytes";
        EXPECT_NE(shown.find("would be larger than 1.0 MB, the most a drawing of " + size + " may give"),
                  std::string::npos)
            << shown;
        EXPECT_FALSE(std::filesystem::exists(drawing + ".nc"));
        EXPECT_EQ(Session().Parser().GetFileName(), "");
    }
}

// The four lists show the same messages: a printed one is in each, and Clear
// from the pop-up of any of them empties them all.
TEST_F(FileMenuTest, ClearOnAnyMessageListEmptiesThemAll)
{
    const char* const lists[] = {"ID_LISTCTRL2", "ID_LISTCTRL3", "ID_LISTCTRL1", "ID_LISTCTRL6"};
    for (const char* clearFrom : {"ID_LISTCTRL6", "ID_LISTCTRL2", "ID_LISTCTRL3"}) {
        const int before = List("ID_LISTCTRL2").GetItemCount();
        Print("a message");
        Print("another message");
        for (const char* name : lists) {
            wxListCtrl& list = List(name);
            ASSERT_EQ(list.GetItemCount(), before + 2) << name;
            EXPECT_EQ(list.GetItemText(before).utf8_string(), "a message") << name;
            EXPECT_EQ(list.GetItemText(before + 1).utf8_string(), "another message") << name;
        }
        wxCommandEvent clear(wxEVT_MENU, m_frame->MessageMenu().ClearId());
        List(clearFrom).GetEventHandler()->ProcessEvent(clear);
        for (const char* name : lists)
            EXPECT_EQ(List(name).GetItemCount(), 0) << name << " after Clear on " << clearFrom;
    }
}

// What a running program prints reaches the operator on every page: the
// program page's list and the mirrors of the other three, whole and painted.
TEST_F(FileMenuTest, APrintOfTheRunningProgramShowsInTheMessageListAndEveryMirror)
{
    const std::string path = m_folder.Path() + "/depth.nc";
    std::ofstream(path) << "%\nG0 X1\nPRINT \"Depth reached: \";2*3.5\nM30\n";
    m_frame->LoadNcFile(path);
    WaitForPreview();
    auto& start = *dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame));
    ASSERT_TRUE(start.IsEnabled());
    ASSERT_NO_FATAL_FAILURE(StartAndRunToTheEnd(start));
    const std::string printed = "Depth reached: 7.0";
    for (const char* name : {"ID_LISTCTRL2", "ID_LISTCTRL3", "ID_LISTCTRL1", "ID_LISTCTRL6"}) {
        wxListCtrl& list = List(name);
        bool shown = false;
        for (int row = 0; row < list.GetItemCount(); ++row)
            shown = shown || list.GetItemText(row).utf8_string() == printed;
        EXPECT_TRUE(shown) << name;
    }
    for (int page : {0, 2}) {
        m_frame->Notebook()->SetSelection(page);
        FlushGui(m_frame);
        wxListCtrl& list = List(page == 0 ? "ID_LISTCTRL2" : "ID_LISTCTRL1");
        ASSERT_TRUE(list.IsShownOnScreen()) << page;
        EXPECT_GE(list.GetColumnWidth(0), list.GetTextExtent(wxString::FromUTF8(printed)).x) << page;
        const wxImage shot = SaveScreenshot(m_frame, "mainwindow_messages_page_" + std::to_string(page));
        wxRect area = list.GetScreenRect();
        area.Offset(-m_frame->GetScreenPosition());
        EXPECT_TRUE(IsPainted(shot, area)) << page;
    }
}

TEST_F(FileMenuTest, ASupportRequestOffersToSendTheLoadedProgram)
{
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const std::string target = m_folder.Path() + "/support";
    std::filesystem::create_directory(target);
    m_frame->HelpMenu().SetFolderChooser([&](wxWindow&) { return target; });
    for (const int answer : {wxID_NO, wxID_YES}) {
        Dialogs().Expect("Please describe the problem in detail:", [](wxDialog& d) {
            static_cast<TextEditor&>(d).m_text->SetValue("it stops");
            GuiAct::Press(d, wxID_OK);
        });
        Dialogs().Answer("Send G-Code File", answer);
        Dialogs().Answer(wxMessageBoxCaptionStr, wxID_OK);
        // The second package goes over the first: the operator agrees.
        if (answer == wxID_YES)
            Dialogs().Answer("Send Error Report", wxID_YES);
        Choose(MainMenuBar::Item::SupportRequest);
        const std::string listing = Shell("unzip -l '" + target + "/supportfile.zip'");
        EXPECT_EQ(listing.find("square.nc") != std::string::npos, answer == wxID_YES) << listing;
    }
}

TEST_F(FileMenuTest, UsedToolsOpensTheToolListFilteredToTheProgramsTools)
{
    wxWindow* button = wxWindow::FindWindowByName("ID_BUTTON23", m_frame);
    ASSERT_TRUE(button->IsEnabled());
    Dialogs().Answer("Tool List", wxID_CANCEL, [](wxDialog& d) {
        auto* usedOnly = dynamic_cast<wxCheckBox*>(d.FindWindow(ToolListDialog::ID_USED_ONLY));
        ASSERT_NE(usedOnly, nullptr);
        EXPECT_TRUE(usedOnly->GetValue());
    });
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(FileMenuTest, PwmCalibrationRunsAtFullSpindleOverrideAndSavesOnlyOnSave)
{
    m_frame->Overrides().SetSpindleOverride(80.0);
    Dialogs().Answer("PWM Output Calibration", wxID_CANCEL, [this](wxDialog&) {
        EXPECT_TRUE(m_frame->Inputs().IsSuspended());
        EXPECT_EQ(m_frame->Overrides().GetSpindleOverride(), 100.0);
    });
    Choose(MainMenuBar::Item::CalibPwm);
    EXPECT_EQ(ReadText(ParameterTableFile.GetName()), "");
    Dialogs().Answer("PWM Output Calibration", wxID_OK);
    Choose(MainMenuBar::Item::CalibPwm);
    EXPECT_NE(ReadText(ParameterTableFile.GetName()), "");
}

TEST_F(FileMenuTest, CamerasWithTheModuleOffOfferToSwitchItOnForTheNextStart)
{
    const MainMenuBar::Item item = MainMenuBar::Item::Camera;
    // Choose asserts the item is enabled as the window comes up.
    Dialogs().Answer("Camera module", wxID_NO);
    Choose(item);
    EXPECT_FALSE(TheGuiParameters().camSupport);
    Dialogs().Answer("Camera module", wxID_YES);
    Dialogs().Answer("Camera module", wxID_OK, [](wxDialog& d) {
        EXPECT_NE(static_cast<wxMessageDialog&>(d).GetMessage().Find("restart"), wxNOT_FOUND);
    });
    Choose(item);
    EXPECT_TRUE(TheGuiParameters().camSupport);
    EXPECT_NE(ReadText(GuiSettingsFile.GetName()).find("CAMSUPPORT=1"), std::string::npos);
}

// A switch that could not be stored would not hold at the restart: the
// operator is told so, and no restart is asked for.
TEST_F(FileMenuTest, ACameraSwitchThatCannotBeStoredIsToldAndNotTaken)
{
    {
        const UnwritableTableFile unwritable(GuiSettingsFile, "GuiSettings.txt");
        ASSERT_TRUE(unwritable.IsOpen());
        Dialogs().Answer("Camera module", wxID_YES);
        std::string told;
        Dialogs().Answer("Camera module", wxID_OK,
                         [&told](wxDialog& d) { told = static_cast<wxMessageDialog&>(d).GetMessage().utf8_string(); });
        Choose(MainMenuBar::Item::Camera);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_NE(told.find("could not be saved to " + unwritable.Path()), std::string::npos) << told;
        EXPECT_EQ(told.find("restart"), std::string::npos) << told;
        EXPECT_FALSE(TheGuiParameters().camSupport);
    }
    ASSERT_TRUE(GuiSettingsFile.Open(m_folder.Path() + "/gui.txt"));
}

// The folder watch by "WatchFileMode", with the events as the watcher reports them.
class FileWatchTest : public FileMenuTest {
protected:
    void Mode(int mode, const std::string& folder = {})
    {
        Context().Settings().EditGeneralSettings([&](GeneralSettings& g) {
            g.WatchFileMode = mode;
            g.WatchFileDir = folder;
        });
    }
    FileWatch& Watch() { return *m_frame->Watch(); }
    void Later() { m_clock.AdvanceMicros(FileWatchRules::SettleMicros); }
    // The events noted so far settle and the window's tick acts on them.
    void Settle()
    {
        Later();
        m_frame->OnTimer1();
    }
    // A hot folder holding the named files, its first file loaded.
    std::string HotFolder(std::initializer_list<const char*> files)
    {
        const std::string hot = m_folder.Path() + "/hot";
        std::filesystem::create_directory(hot);
        int x = 0;
        for (const char* name : files)
            std::ofstream(hot + "/" + name) << "%\nG0 X" << ++x << "\nM2\n";
        Mode(FileWatchRules::HotFolder, hot);
        Watch().RetargetToSetting();
        m_frame->LoadHotFolderFile();
        WaitForPreview();
        return hot;
    }
    // The paths the window loads from now on.
    void ListLoads()
    {
        m_frame->SetLoadListener([this](const std::string& path) { m_loads.push_back(path); });
    }
    // The loaded program runs to its end and the timer tick sees it.
    void RunToEnd()
    {
        ASSERT_TRUE(Session().Start());
        m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
        m_frame->OnTimer1();
    }
    // Less than the settle time: the next event continues the burst.
    void Shortly() { m_clock.AdvanceMicros(FileWatchRules::SettleMicros * 3 / 5); }
    std::vector<std::string> m_loads;
};

TEST_F(FileWatchTest, AChangedProgramIsReloadedOnYesOnceForABurstOfNotifications)
{
    Mode(FileWatchRules::AskOnChange);
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    EXPECT_EQ(Watch().Folder(), m_folder.Path());
    std::ofstream(m_path) << "%\nG0 X1\nM2\n";
    Later();
    Dialogs().Answer("File change notification", wxID_YES);
    Watch().OnEvent(FileWatchRules::Event::Written, m_path);
    Watch().OnEvent(FileWatchRules::Event::Written, m_path); // the same save, reported twice
    Settle();
    WaitForPreview();
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 3) << "the new text is shown";

    Later();
    Dialogs().Answer("File change notification", wxID_NO);
    Watch().OnEvent(FileWatchRules::Event::Written, m_path);
    Settle();
    EXPECT_FALSE(Session().Owner().IsBusy()) << "No keeps the program as it is";
}

TEST_F(FileWatchTest, ANewFileIsOfferedWithItsPath)
{
    Mode(FileWatchRules::AskOnNew);
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    const std::string arrived = m_folder.Path() + "/arrived.nc";
    std::ofstream(arrived) << "%\nG0 X2\nM2\n";
    Later();
    Dialogs().Answer("New NC-File received", wxID_YES, [&](wxDialog& d) {
        EXPECT_NE(static_cast<wxMessageDialog&>(d).GetMessage().utf8_string().find(arrived), std::string::npos);
    });
    Watch().OnEvent(FileWatchRules::Event::Created, arrived);
    Settle();
    WaitForPreview();
    EXPECT_EQ(Session().Parser().GetFileName(), arrived);
    // The loaded program's own path asks nothing.
    Later();
    Watch().OnEvent(FileWatchRules::Event::Created, arrived);
    Settle();
}

// A file waiting in the hot folder at start is loaded by the idle step that
// follows the start-up checks, not by a timer tick before them.
TEST_F(FileWatchTest, AFileWaitingAtStartWaitsForTheIdleStepAfterTheStartChecks)
{
    const std::string hot = m_folder.Path() + "/hot";
    std::filesystem::create_directory(hot);
    std::ofstream(hot + "/a.nc") << "%\nG0 X1\nM2\n";
    Mode(FileWatchRules::HotFolder, hot);
    Watch().RetargetToSetting();
    Settle();
    WaitForPreview();
    EXPECT_EQ(Session().Parser().GetFileName(), "") << "loaded before the start-up checks";
    m_frame->LoadHotFolderFile();
    WaitForPreview();
    EXPECT_EQ(Session().Parser().GetFileName(), hot + "/a.nc");
}

TEST_F(FileWatchTest, TheHotFolderLoadsItsFilesInTurnAfterEachCompletedRun)
{
    const std::string hot = HotFolder({"a.nc", "b.nc"});
    EXPECT_EQ(Session().Parser().GetFileName(), hot + "/a.nc");
    RunToEnd();
    WaitForPreview();
    EXPECT_FALSE(std::filesystem::exists(hot + "/a.nc"));
    EXPECT_EQ(Session().Parser().GetFileName(), hot + "/b.nc");
}

// A job from the CAM system runs converted by the pre-filter: the copy lands
// outside the hot folder, a file arriving meanwhile neither loads the job
// again nor takes its place, and the run's end deletes the job the queue
// loaded; the next one follows.
TEST_F(FileWatchTest, TheHotFolderFollowsTheJobItLoadedThroughThePreFilter)
{
    const std::string hot = m_folder.Path() + "/hot";
    std::filesystem::create_directory(hot);
    std::ofstream(hot + "/a.nc") << "(ConstruCAM-3D V5)\n(x)\n(Export \"Dz / Dz-2\")\n%\nG1 X1 F25\nM2\n";
    std::ofstream(hot + "/b.nc") << "%\nG0 X2\nM2\n";
    const auto files = [&hot] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(hot))
            names.insert(entry.path().filename().string());
        return names;
    };
    Mode(FileWatchRules::HotFolder, hot);
    Watch().RetargetToSetting();
    Dialogs().Expect("ConstruCam Import Filter", [](wxDialog& d) { GuiAct::Press(d, wxID_OK); });
    m_frame->LoadHotFolderFile();
    WaitForPreview();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(Session().ProgramPath(), hot + "/a.nc");
    EXPECT_EQ(m_frame->ProgramList().OnGetItemText(5, 0), "G1 X1 F1500.0") << "the converted copy is loaded";
    EXPECT_EQ(files(), (std::set<std::string>{"a.nc", "b.nc"})) << "the copy is not queued";

    std::ofstream(hot + "/c.nc") << "%\nG0 X3\nM2\n";
    Watch().OnEvent(FileWatchRules::Event::Created, hot + "/c.nc");
    Settle();
    WaitForPreview();
    EXPECT_EQ(Session().ProgramPath(), hot + "/a.nc");

    RunToEnd();
    WaitForPreview();
    EXPECT_EQ(files(), (std::set<std::string>{"b.nc", "c.nc"}));
    EXPECT_EQ(Session().ProgramPath(), hot + "/b.nc");
    RunToEnd();
    WaitForPreview();
    EXPECT_EQ(Session().ProgramPath(), hot + "/c.nc");
}

// A job taken away by hand while it ran is gone as well: the next one follows.
TEST_F(FileWatchTest, AJobTakenAwayDuringItsRunMakesWayForTheNext)
{
    const std::string hot = HotFolder({"a.nc", "b.nc"});
    ASSERT_TRUE(Session().Start());
    std::filesystem::remove(hot + "/a.nc");
    m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
    m_frame->OnTimer1();
    WaitForPreview();
    EXPECT_EQ(Session().ProgramPath(), hot + "/b.nc");
}

TEST_F(FileWatchTest, AProgramLoadedByHandLeavesTheQueuedFileWhenItCompletes)
{
    const std::string hot = HotFolder({"a.nc"});
    ASSERT_EQ(Session().Parser().GetFileName(), hot + "/a.nc");
    m_frame->LoadNcFile(m_path);
    WaitForPreview();
    RunToEnd();
    WaitForPreview();
    EXPECT_TRUE(std::filesystem::exists(hot + "/a.nc")) << "only the queue's own file goes after its run";
    EXPECT_EQ(Session().Parser().GetFileName(), m_path);
}

TEST_F(FileWatchTest, TheNextHotFolderFileWaitsUntilItsWriterPaused)
{
    const std::string hot = HotFolder({"a.nc"});
    ASSERT_EQ(Session().Parser().GetFileName(), hot + "/a.nc");
    ListLoads();
    ASSERT_TRUE(Session().Start());
    m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
    // The next file arrives as the run ends, and is still being written.
    const std::string next = hot + "/b.nc";
    std::ofstream(next) << "%\nG0 X1\n";
    Watch().OnEvent(FileWatchRules::Event::Created, next);
    m_frame->OnTimer1();
    EXPECT_FALSE(std::filesystem::exists(hot + "/a.nc")) << "the run completed";
    EXPECT_TRUE(m_loads.empty()) << "taken while written";
    Shortly();
    std::ofstream(next, std::ios::app) << "G0 X2\nM2\n";
    Watch().OnEvent(FileWatchRules::Event::Written, next);
    m_frame->OnTimer1();
    EXPECT_TRUE(m_loads.empty()) << "taken while written";

    Settle();
    WaitForPreview();
    EXPECT_EQ(m_loads, std::vector<std::string>{next});
    EXPECT_EQ(m_frame->ProgramList().GetItemCount(), 4);
}

TEST_F(FileWatchTest, AMissingFolderIsNotWatchedAndNothingIsSaid)
{
    Mode(FileWatchRules::HotFolder, m_folder.Path() + "/missing");
    Watch().RetargetToSetting();
    EXPECT_EQ(Watch().Folder(), "");
    m_frame->LoadHotFolderFile();
    EXPECT_EQ(Session().Parser().GetFileName(), "");
}

// The folder watch on real file-system events: another process writes into
// the folder while the frame's watcher runs on an active event loop.
class LiveFolderTest : public FileWatchTest {
protected:
    enum class Writer { Copy, InPlace, Rename, Append };

    void SetUp() override
    {
        FileWatchTest::SetUp();
        if (IsSkipped())
            return;
        m_stage = m_folder.Path() + "/stage";
        std::filesystem::create_directory(m_stage);
    }
    // A fresh folder, watched in mode with the frame's own watcher; it holds
    // the named files of three lines before the watch begins.
    std::string Watched(int mode, std::initializer_list<const char*> files = {})
    {
        const std::string dir = m_folder.Path() + "/in" + std::to_string(++m_folders);
        std::filesystem::create_directory(dir);
        for (const char* name : files)
            std::ofstream(dir + "/" + name) << "%\nG0 X1\nM2\n";
        Mode(mode, dir);
        m_frame->StartFileWatcher();
        Watch().RetargetToSetting();
        return dir;
    }
    // Writes text to target from a shell process: a finished file copied in,
    // the target written line by line, or a whole file renamed over it.
    void Write(Writer how, const std::string& target, const std::string& text)
    {
        const std::string staged = m_stage + "/next.nc";
        std::ofstream(staged) << text;
        std::string command;
        switch (how) {
        case Writer::Copy:
            command = "cp '" + staged + "' '" + target + "'";
            break;
        case Writer::InPlace:
            command = ": > '" + target + "' && while IFS= read -r l; do printf '%s\\n' \"$l\" >> '" + target +
                      "'; done < '" + staged + "'";
            break;
        case Writer::Rename:
            command = "mv '" + staged + "' '" + target + "'";
            break;
        case Writer::Append:
            command = "cat '" + staged + "' >> '" + target + "'";
            break;
        }
        ASSERT_EQ(std::system(("sh -c \"" + Escaped(command) + "\"").c_str()), 0) << command;
    }
    static std::string Escaped(const std::string& command)
    {
        std::string out;
        for (char c : command) {
            if (c == '"' || c == '$' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    }
    // Events reach the frame through the event loop and settle; waits
    // (bounded only to end a broken run) for the loaded program to become
    // path with the given number of lines.
    bool Loads(const std::string& path, int lines)
    {
        return FlushGuiUntil(
            [&] {
                FlushGui(m_frame);
                Settle();
                m_frame->LoadHotFolderFile();
                return !Session().Owner().IsBusy() && Session().Parser().GetFileName() == path &&
                       m_frame->ProgramList().GetItemCount() == lines;
            },
            m_frame);
    }
    // Events that arrive within a short while; none is expected to act.
    void Drain()
    {
        for (int round = 0; round < 20; ++round) {
            FlushGui(m_frame);
            m_frame->OnTimer1();
            m_frame->LoadHotFolderFile();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    wxEventLoop m_loop;
    wxEventLoopActivator m_active{&m_loop};
    std::string m_stage;
    int m_folders = 0;
};

TEST_F(LiveFolderTest, EachModeActsOnFilesWrittenByAnotherProcess)
{
    struct Case {
        int mode;
        bool changeLoaded; // the loaded program is overwritten, else a new file arrives
        const char* question;
    };
    const Case cases[] = {
        {FileWatchRules::AskOnChange, true, "File change notification"},
        {FileWatchRules::AskOnNew, false, "New NC-File received"},
        {FileWatchRules::Automatic, true, nullptr},
        {FileWatchRules::Automatic, false, nullptr},
        {FileWatchRules::HotFolder, false, nullptr},
    };
    const std::pair<Writer, const char*> writers[] = {
        {Writer::Copy, "copy"}, {Writer::InPlace, "in place"}, {Writer::Rename, "rename"}};
    for (const Case& c : cases) {
        for (const auto& [writer, how] : writers) {
            SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + (c.changeLoaded ? " change " : " new ") + how);
            const std::string dir = Watched(c.mode, {"part.nc"});
            const std::string loaded = dir + "/part.nc";
            if (c.mode != FileWatchRules::HotFolder) {
                m_frame->LoadNcFile(loaded);
                WaitForPreview();
                ASSERT_EQ(Session().Parser().GetFileName(), loaded);
            } else {
                ASSERT_TRUE(Loads(loaded, 3)) << "the file waiting in the folder";
            }
            Later();
            if (c.question)
                Dialogs().Answer(c.question, wxID_YES);
            const std::string target = c.changeLoaded ? loaded : dir + "/q_new.nc";
            Write(writer, target, "%\nG0 X2\nG0 X3\nM2\n");
            if (c.mode == FileWatchRules::HotFolder) {
                // The queue keeps its current file until that one ran.
                Drain();
                EXPECT_EQ(Session().Parser().GetFileName(), loaded);
                RunToEnd();
                EXPECT_FALSE(std::filesystem::exists(loaded));
            }
            EXPECT_TRUE(Loads(target, 4)) << "loaded " << Session().Parser().GetFileName();
            EXPECT_EQ(Dialogs().Pending(), 0u);
            Later();
        }
    }
}

TEST_F(LiveFolderTest, TheHotFolderRunsFilesInNameOrderAndDeletesEachAfterItsOwnRun)
{
    const std::string dir = Watched(FileWatchRules::HotFolder);
    Write(Writer::Copy, dir + "/c.nc", "%\nG0 X3\nM2\n");
    Write(Writer::Rename, dir + "/a.nc", "%\nG0 X1\nM2\n");
    Write(Writer::InPlace, dir + "/b.nc", "%\nG0 X2\nM2\n");
    const char* order[] = {"a.nc", "b.nc", "c.nc"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string file = dir + "/" + order[i];
        ASSERT_TRUE(Loads(file, 3)) << order[i] << " is next, loaded " << Session().Parser().GetFileName();
        for (size_t later = i; later < 3; ++later)
            EXPECT_TRUE(std::filesystem::exists(dir + "/" + order[later]))
                << order[later] << " before the run of " << order[i];
        RunToEnd();
        EXPECT_FALSE(std::filesystem::exists(file)) << order[i] << " after its run";
    }
    Drain();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(LiveFolderTest, AFaultyProgramKeepsItsFileAndLoadsNothingFurther)
{
    const std::string dir = Watched(FileWatchRules::HotFolder);
    Write(Writer::Copy, dir + "/a.nc", "%\nG0 X1\nG777\nM2\n");
    Write(Writer::Copy, dir + "/b.nc", SquareProgram("M2"));
    ASSERT_TRUE(Loads(dir + "/a.nc", 4));
    EXPECT_FALSE(Session().Start()) << "the faulty program does not run";
    Drain();
    EXPECT_TRUE(std::filesystem::exists(dir + "/a.nc"));
    EXPECT_EQ(Session().Parser().GetFileName(), dir + "/a.nc");

    // Taken away by hand, the faulty file makes way for the next one.
    std::filesystem::remove(dir + "/a.nc");
    Later();
    Write(Writer::Copy, dir + "/c.nc", "%\nG0 X1\nM2\n");
    EXPECT_TRUE(Loads(dir + "/b.nc", 9));
}

// Another process writes a file in pieces, each less than the settle time
// after the one before: the window acts once, after the last piece, on the
// whole text.
TEST_F(LiveFolderTest, AFileWrittenInPiecesIsTakenOnceWholeAfterTheLastPiece)
{
    struct Case {
        int mode;
        bool changeLoaded; // the loaded program is written, else a new file in the hot folder
    };
    const Case cases[] = {{FileWatchRules::Automatic, true}, {FileWatchRules::HotFolder, false}};
    const char* pieces[] = {"%\nG0 X1\n", "G0 X2\nG0 X3\n", "G0 X4\n", "M2\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode));
        const std::string dir = Watched(c.mode, {"part.nc"});
        const std::string loaded = dir + "/part.nc";
        if (c.changeLoaded) {
            m_frame->LoadNcFile(loaded);
            WaitForPreview();
        } else {
            ASSERT_TRUE(Loads(loaded, 3));
            RunToEnd(); // the queue waits for the next file
        }
        ASSERT_EQ(m_frame->ProgramList().GetItemCount(), 3);
        const std::string target = c.changeLoaded ? loaded : dir + "/next.nc";
        Later();
        m_loads.clear();
        ListLoads();
        bool first = true;
        for (const char* piece : pieces) {
            Write(first ? Writer::Copy : Writer::Append, target, piece);
            first = false;
            FlushGui(m_frame);
            Shortly();
            m_frame->OnTimer1();
            m_frame->LoadHotFolderFile();
            ASSERT_TRUE(m_loads.empty()) << "taken while written, after " << piece;
        }
        EXPECT_TRUE(Loads(target, 6)) << "loaded " << Session().Parser().GetFileName();
        EXPECT_EQ(m_loads, std::vector<std::string>{target});
        m_frame->SetLoadListener({});
    }
}

// A foam cutter cuts profiles: the import opens the hot-wire dialog.
class FileMenuFoamTest : public FileMenuTest {
protected:
    int Kind() const override { return 4; }
};

TEST_F(FileMenuFoamTest, ImportOpensTheHotwireDialogForAnyDrawing)
{
    const std::string plot = m_folder.Path() + "/a.plt";
    std::ofstream(plot) << "IN;SP1;PU0,0;PD400,0;PU;";
    Dialogs().Answer("Hotwire cutting cam", wxID_CANCEL);
    m_frame->FileMenu().ImportDrawing(plot);
    EXPECT_EQ(Session().Parser().GetFileName(), "");
}

} // namespace
