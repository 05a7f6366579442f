/*
 * Drives the real main window through its buttons, menus, dialogs and status bar, on a simulated
 * machine whose clock moves when a test advances it. The base fixture builds the window in SetUp,
 * and derived fixtures change rights or starting state through Rights and BeforeFrame. A typical
 * case queues its answers to modal dialogs, fires the event that opens them, lets RunToEnd finish
 * the motion, then reads positions, mode bits, labels or messages. Machine state, settings and
 * tool table are reached through process-wide accessors, so several cases put them back by hand.
 */
#include "../tools/ToolGuiFixture.h"
#include "FrameTestDriver.h"
#include "SquareMachine.h"
#include "TestSignals.h"
#include "coordinates/Transformation.h"
#include "coordinates/gui/CoordDisplay.h"
#include "foundation/FakeClock.h"
#include "foundation/FolderSettings.h"
#include "foundation/Matrix3.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/Hotkeys.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/GCodeParser.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "interpreter/gui/MdiDialog.h"
#include "mainwindow/CloseSequence.h"
#include "mainwindow/EstopMonitor.h"
#include "mainwindow/FrameActivity.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameFunctionButtons.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/TextDisplay.h"
#include "modbus/Modbus.h"
#include "modbus/ModbusRegister.h"
#include "modbus/gui/ModbusDialog.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "parameters/SettingsStore.h"
#include "parameters/StandardArchiveSections.h"
#include "parameters/SysVar.h"
#include "parameters/TableFiles.h"
#include "parameters/ToolTable.h"
#include "parameters/gui/ParaFileDialog.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "tools/gui/ToolListCtrl.h"
#include "tools/gui/ToolListDialog.h"
#include "widgets/gui/NumberValidator.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

namespace {

using namespace FrameTestDriver;

// Table files in the test's folder for what the dialogs save; closed at the end.
class TablesInFolder {
public:
    // The files are created in list order, and after one failure the `ok &&` short-circuit creates
    // no more. Each file is still recorded, so the destructor closes the whole list either way. A
    // case must assert `ok` before it relies on the tables.
    TablesInFolder(const std::string& folder, std::initializer_list<std::pair<ParaFile*, const char*>> files)
    {
        for (const auto& [file, name] : files) {
            ok = ok && file->Create(folder + "/" + name);
            m_files.push_back(file);
        }
    }
    // Runs when the local object of a test body goes out of scope, which is before TearDown and
    // before the fixture's folder goes. That also holds when a fatal assertion leaves the body
    // early.
    ~TablesInFolder()
    {
        for (ParaFile* file : m_files)
            file->Close();
    }
    // Starts true and can only turn false, so one failed file spoils the whole set.
    bool ok = true;

private:
    // Borrowed pointers: the files passed to the constructor must outlive this object.
    std::vector<ParaFile*> m_files;
};

// The main window on a simulated machine whose time only the test moves,
// its macros and hot keys in the test's folder.
class FrameControlsTest : public GuiTest {
protected:
    // The order matters. Settings, environment, macro folder and hot-key file are in place before
    // the window is constructed, and BeforeFrame comes last before that, so a derived fixture can
    // override any default set here. The simulation is attached after the window exists, and
    // Machine() is used from then on.
    void SetUp() override
    {
        GuiTest::SetUp();
        // The base SetUp can skip the case, but that returns from the base function alone. Leaving
        // here keeps m_frame null and m_macroDir empty, which TearDown tests for.
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 1; });
        ASSERT_TRUE(m_folder.Create("framecontrols"));
        // The window makes and tries the program's folders and keeps the
        // operating hours: private ones here, never the machine's own.
        setenv("HOME", m_folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_folder.Path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder.Path() + "/data").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_folder.Path() + "/state").c_str(), 1);
        // Taken before the folder is replaced. The optional stays empty when setup never got this
        // far, which tells TearDown that there is nothing to restore.
        m_macroDir = FolderSettings::Active().GetMacroDir();
        FolderSettings::Active().SetMacroDir(m_folder.Path());
        // A failed assertion here ends SetUp with m_frame still null, and the test body is then
        // not run, while TearDown still is.
        ASSERT_TRUE(HotkeysFile.Create(m_folder.Path() + "/Hotkeys.txt"));
        BeforeFrame();
        m_frame = new Dodizor2Frame(nullptr, Rights());
        m_frame->Show();
        m_frame->AttachSimulation(m_clock);
        // The machine is handed a pointer to a member of the fixture, so TearDown takes it away
        // again before it destroys the window.
        Machine().SetSignals(&m_signals);
        FlushGui(m_frame);
    }
    // Copes with a SetUp that stopped half way, as each step checks for what it needs. The check
    // for a machine left running and the detaching of the signals need the window alive, so both
    // come before Destroy. A top-level window is deleted later, from the event loop, so the
    // FlushGui after it lets that happen before the base class tears down.
    void TearDown() override
    {
        if (m_macroDir)
            FolderSettings::Active().SetMacroDir(*m_macroDir);
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame) {
            Machine().SetSignals(nullptr);
            m_frame->Destroy();
        }
        FlushGui();
        GuiTest::TearDown();
    }
    // Answers whether the user holds the right with the given number. SetUp calls this on the
    // complete object, so an override in a derived fixture takes effect when the window is made.
    virtual std::function<bool(int)> Rights() const
    {
        return [](int) { return true; };
    }
    // Hook for whatever the window must find at its construction. The temporary folder, the
    // environment and the hot-key file are ready by then, but m_frame is still null, so neither
    // Machine() nor HotkeyTable() can be used here.
    virtual void BeforeFrame() {}

    // Needs a window with its simulation attached, so it is no use in BeforeFrame or after a case
    // has set m_frame to null.
    Simulation& Machine() { return *m_frame->Machine(); }
    // One round of the window's periodic work, called directly so that no test waits for a real
    // timer. Events already queued are delivered first, so the tick sees their effect, and those
    // the tick raises are delivered before the return.
    void Tick()
    {
        FlushGui(m_frame);
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }
    // Loads as File > Open does and waits for the preview.
    void LoadAndPreview(const std::string& path)
    {
        m_frame->LoadNcFile(path);
        WaitForPreview();
    }
    // Alternates between waiting for the session's job and ticking the window until the session's
    // owner is no longer busy. The limit of 20 rounds turns a preview that never settles into a
    // failed assertion instead of an endless loop. That assertion returns from this helper alone,
    // so a case that must stop with it wraps the call in ASSERT_NO_FATAL_FAILURE.
    void WaitForPreview()
    {
        for (int i = 0; i < 20 && m_frame->Session()->Owner().IsBusy(); ++i) {
            m_frame->Session()->WaitForJob();
            Tick();
        }
        ASSERT_FALSE(m_frame->Session()->Owner().IsBusy());
    }
    // Moves the fake clock until the simulation is idle, then ticks once so that the window takes
    // note of the end. Idle is the whole condition: a command that never started looks the same as
    // one that finished, which is why callers check the position or the last message afterwards.
    void RunToEnd()
    {
        m_clock.RunUntil([&] { return !Machine().IsBusy(); });
        Tick();
    }
    // Finds an action by its displayed name and returns its index in the table, the first match
    // winning, or -1 when no action has that name.
    int ActionOf(const char* name)
    {
        Hotkeys& table = m_frame->HotkeyTable();
        for (int i = 0; i < table.GetActionCount(); ++i)
            if (table.GetActionName(i) == name)
                return i;
        return -1;
    }
    // "Hotkeys..." from the menu, saved.
    void SaveHotkeysInTheirDialog()
    {
        ASSERT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::Hotkeys)->IsEnabled());
        // Queued before the menu event, because the dialog is modal: ProcessWindowEvent returns
        // only after the dialog has closed, so nothing after that call could answer it.
        Dialogs().Answer("Hotkey Configuration", wxID_OK);
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Hotkeys));
        m_frame->ProcessWindowEvent(pick);
        FlushGui(m_frame);
    }
    wxButton& Button(const char* name) { return Get<wxButton>(m_frame, name); }
    // A click on an enabled button the tests reach by pointer.
    static void Click(wxButton& b)
    {
        // An event made by hand reaches its handler even when the button is disabled, so the check
        // a real click gets for free is made here.
        ASSERT_TRUE(b.IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, b.GetId());
        click.SetEventObject(&b);
        b.ProcessWindowEvent(click);
    }
    // "Tools...": Edit on the table's only tool, then OK.
    static void EditTheOnlyTool(wxDialog& d)
    {
        // Runs inside the open tool list. The click on Edit opens "Tool Data" as a second modal
        // dialog and returns once that one has closed, and only then is the list closed with OK. A
        // caller therefore queues this for "Tool List" together with a script for "Tool Data", and
        // leaves exactly one tool in the table.
        ToolListCtrl& list = static_cast<ToolListDialog&>(d).List();
        ASSERT_EQ(list.GetItemCount(), 1);
        ClickRow(list, 0);
        auto* edit = dynamic_cast<wxButton*>(d.FindWindow(ToolListDialog::ID_EDIT));
        ASSERT_NE(edit, nullptr);
        Click(*edit);
        GuiAct::Press(d, wxID_OK);
    }
    // New messages are appended, so the newest is the last row. An empty list gives an empty
    // string.
    std::string LastMessage()
    {
        auto& list = Get<wxListCtrl>(m_frame, "ID_LISTCTRL2");
        const int n = list.GetItemCount();
        return n > 0 ? list.GetItemText(n - 1).utf8_string() : "";
    }
    std::string ModalField() { return m_frame->GetStatusBar()->GetStatusText(4).utf8_string(); }
    // Types a line into the MDI window (opened when closed) and sends it.
    void EnterMdi(const char* line)
    {
        m_frame->OpenMdi();
        auto& entry = Get<wxTextCtrl>(m_frame->Mdi(), "ID_TEXTCTRL1");
        // ChangeValue sets the text without raising a text event. The Enter that sends the line is
        // then delivered as an event of its own. This starts the line but does not wait for its
        // motion; that is left to RunToEnd.
        entry.ChangeValue(line);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, entry.GetId());
        enter.SetEventObject(&entry);
        entry.ProcessWindowEvent(enter);
    }

    // Declared ahead of m_modbus, which is built on this clock, so that it is destroyed after it.
    FakeClock m_clock;
    // Constructed with the fixture, hence before SetUp calls setenv, while the variables still
    // have the values of the surrounding process.
    SavedEnvironment m_environment{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    TempFolder m_folder;
    TestSignals m_signals;
    std::optional<std::string> m_macroDir;
    // Outlive the window that may use them.
    std::unique_ptr<Modbus> m_modbus;
    ParaFile m_modbusTable;
    // The toolkit deletes the window, through Destroy. A case that closes the window itself must
    // set this to null, or TearDown would use a deleted object.
    Dodizor2Frame* m_frame = nullptr;
};

TEST_F(FrameControlsTest, FunctionButtonsShowTheirHotkeyActionAndRunIt)
{
    // Both copies of each button, on the Program and the Jog/Setup page.
    const char* const copies[3][2] = {
        {"ID_BUTTON16", "ID_BUTTON19"}, {"ID_BUTTON17", "ID_BUTTON20"}, {"ID_BUTTON18", "ID_BUTTON21"}};
    for (const auto& button : copies)
        for (const char* name : button)
            EXPECT_FALSE(Button(name).IsShown()) << name << ": nothing bound yet";

    // The unnamed stream is destroyed at the end of the statement, which writes the file out
    // before the window reads it. The #LABEL line supplies the text the button is expected to
    // show, "To X 7", in place of the action's name "User macro 3".
    std::ofstream(m_folder.Path() + "/User03.txt") << "#LABEL \"To X 7\"\nSimulation\nG0 X7\n";
    Hotkeys& table = m_frame->HotkeyTable();
    // FunctionButton counts from 1 while `copies` is indexed from 0: FunctionButton(1) is the pair
    // ID_BUTTON16 and ID_BUTTON19, FunctionButton(2) the pair ID_BUTTON17 and ID_BUTTON20. The
    // third pair stays unbound and must stay hidden.
    ASSERT_TRUE(table.AssignKey(ActionOf("Increment FeedOverride"), HotkeyBinding::FunctionButton(1)));
    ASSERT_TRUE(table.AssignKey(ActionOf("User macro 3"), HotkeyBinding::FunctionButton(2)));
    SaveHotkeysInTheirDialog();
    const struct {
        int button;
        bool shown;
        const char* label;
    } rows[] = {{0, true, "Increment FeedOverride"}, {1, true, "To X 7"}, {2, false, nullptr}};
    for (const auto& r : rows)
        for (const char* name : copies[r.button]) {
            EXPECT_EQ(Button(name).IsShown(), r.shown) << name;
            if (r.label) {
                EXPECT_EQ(Button(name).GetLabel().utf8_string(), r.label) << name;
            }
        }

    const double feed = Machine().GetFeedOverride();
    // One copy is pressed from each page: ID_BUTTON19 is the second copy of the first button,
    // ID_BUTTON17 the first copy of the second. The macro behind the latter takes X from 0 to 7.
    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON19"));
    EXPECT_GT(Machine().GetFeedOverride(), feed);
    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON17"));
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 7.0);

    // Unbound again, the button goes from both pages.
    table.ClearAction(ActionOf("Increment FeedOverride"));
    SaveHotkeysInTheirDialog();
    for (const char* name : copies[0])
        EXPECT_FALSE(Button(name).IsShown()) << name;
}

// The window with the program's archive sections, the hot-key table
// reading an imported section as the program does.
class FrameControlsArchiveTest : public FrameControlsTest {
protected:
    void SetUp() override
    {
        FrameControlsTest::SetUp();
        if (IsSkipped())
            return;
        // The callback looks up m_frame when an import runs, not when it is registered, so the
        // window must still be there at every import.
        m_sections.SetHotkeyImport([this](ParaFile& section) { return m_frame->ImportHotkeySection(section); });
        m_sections.RegisterWith(m_archive);
        m_frame->UseParameterArchive(m_archive);
    }
    void Pick(MainMenuBar::Item item)
    {
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(item));
        m_frame->ProcessWindowEvent(pick);
        FlushGui(m_frame);
    }

    // Declared before the archive it registers with, so the archive is destroyed first.
    StandardArchiveSections m_sections{TheSettingsStore(), TheToolTable(), MachineState::Sim()};
    ParameterArchive m_archive;
};

// Binds a button, exports, unbinds it and imports again. The binding is gone from the table before
// the import, so the label seen at the end can only have come from the archive.
TEST_F(FrameControlsArchiveTest, AHotkeyImportRelabelsTheFunctionButtons)
{
    Hotkeys& table = m_frame->HotkeyTable();
    ASSERT_TRUE(table.AssignKey(ActionOf("Increment FeedOverride"), HotkeyBinding::FunctionButton(1)));
    SaveHotkeysInTheirDialog();
    // Not in the macro folder: no archive is written where macros are applied.
    TempFolder exports;
    ASSERT_TRUE(exports.Create("hotkeyexport"));
    const std::string archive = exports.Path() + "/keys.ini";
    // The action runs inside the open dialog before OK is pressed, so the export goes to the path
    // it puts into the file field.
    Dialogs().Answer("Export Parameters", wxID_OK, [&archive](wxDialog& dialog) {
        static_cast<ParaFileDialog&>(dialog).FileField()->SetValue(archive);
    });
    Pick(MainMenuBar::Item::ExportSettings);
    // Without this step the button would still be labelled from the first binding, and the final
    // checks would pass even if the import did nothing.
    table.ClearAction(ActionOf("Increment FeedOverride"));
    SaveHotkeysInTheirDialog();
    ASSERT_FALSE(Button("ID_BUTTON16").IsShown());

    Dialogs().Answer("Import Parameters", wxID_OK, [&archive](wxDialog& dialog) {
        auto& d = static_cast<ParaFileDialog&>(dialog);
        d.FileField()->SetValue(archive);
        // Restricts the import to the hot keys, leaving the other sections of the archive out of
        // it.
        d.SetSectionBoxes(ParameterSections::Hotkeys);
    });
    Pick(MainMenuBar::Item::ImportSettings);
    for (const char* name : {"ID_BUTTON16", "ID_BUTTON19"}) {
        EXPECT_TRUE(Button(name).IsShown()) << name;
        EXPECT_EQ(Button(name).GetLabel().utf8_string(), "Increment FeedOverride") << name;
    }
}

// The window opens on the modes the last session closed with (#939, as the
// start loaded it): G43 with a rotation still in force, CV mode by default.
class FrameRestartTest : public FrameControlsTest {
protected:
    void BeforeFrame() override
    {
        // The variable packs the modes into one number, one bit each, so the shifts build the
        // value a session with these three modes on would have left. The spindle bit is in it on
        // purpose: the test expects that mode not to come back.
        MachineState::Sim().SetVar(SysVar::ModeBits,
                                   (1 << MsbToolLengthComp) | (1 << MsbRotation) | (1 << MsbSpindleCw));
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
            g.DefaultCv = true;
            g.RestoreTransformation2 = 0; // ask
        });
    }
    void TearDown() override
    {
        // The base class goes first, so the window is gone before the modes are cleared. The state
        // outlives the fixture, so both the packed variable and the live bits are reset, or a
        // later window would open on them. MsbPathMode is in the list because DefaultCv switched
        // it on, although it was not among the saved bits.
        FrameControlsTest::TearDown();
        MachineState& state = MachineState::Sim();
        state.SetVar(SysVar::ModeBits, 0);
        for (int bit : {MsbToolLengthComp, MsbPathMode, MsbRotation, MsbSpindleCw})
            state.SetModeBit(bit, false);
    }
};

TEST_F(FrameRestartTest, TheSavedModesComeBackAndTheRotationIsOffered)
{
    MachineState& state = MachineState::Sim();
    for (const char* name : {"ID_TOGGLEBUTTON8", "ID_TOGGLEBUTTON9", "ID_TOGGLEBUTTON10", "ID_TOGGLEBUTTON11"}) {
        EXPECT_TRUE(Get<wxToggleButton>(m_frame, name).GetValue()) << name;
        EXPECT_EQ(Get<wxToggleButton>(m_frame, name).GetLabel(), "G43") << name;
    }
    EXPECT_TRUE(state.GetModeBit(MsbToolLengthComp));
    EXPECT_TRUE(state.GetModeBit(MsbPathMode)) << "CV mode by default";
    EXPECT_FALSE(state.GetModeBit(MsbSpindleCw)) << "the spindle starts off";
    Tick();
    EXPECT_NE(ModalField().find("G64"), std::string::npos) << ModalField();
    // The setting 0 makes the window ask, and Yes keeps the rotation bit set. The No branch, which
    // clears it, is covered by the case that loads the last job.
    Dialogs().Answer("Coordinate Transformation", wxID_YES);
    m_frame->PostStartChecks();
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the saved rotation is offered";
    EXPECT_TRUE(state.GetModeBit(MsbRotation));
}

TEST_F(FrameControlsTest, OpenMdiButtonOpensTheMdiWindowWhoseLinesRun)
{
    // The MDI window does not exist until it is first opened, so null here means it was never
    // made, not that it is hidden.
    EXPECT_EQ(m_frame->Mdi(), nullptr);
    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON4"));
    ASSERT_NE(m_frame->Mdi(), nullptr);
    EXPECT_TRUE(m_frame->Mdi()->IsShown());
    EnterMdi("g0 x4");
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 4.0);
}

// A user without the right to open the MDI window.
class FrameControlsNoMdiRightTest : public FrameControlsTest {
protected:
    std::function<bool(int)> Rights() const override
    {
        // Denies a single right and grants the rest, so a greyed button can be put down to this
        // right alone.
        return [](int right) { return right != FrameFunctionButtons::RightOpenMdi; };
    }
};

TEST_F(FrameControlsNoMdiRightTest, OpenMdiButtonIsGreyed)
{
    EXPECT_FALSE(ClickButton(m_frame, "ID_BUTTON4"));
    EXPECT_EQ(m_frame->Mdi(), nullptr);
}

TEST_F(FrameControlsTest, TheModalFieldFollowsTheMachineState)
{
    Tick();
    // The separators are part of the searched text, so the two codes must stand next to each other
    // as whole entries. A stray match inside another code does not count.
    EXPECT_NE(ModalField().find("\u2022 G21 \u2022 G90 \u2022 "), std::string::npos) << ModalField();
    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON4"));
    EnterMdi("g20 g91");
    RunToEnd();
    Tick();
    EXPECT_NE(ModalField().find("\u2022 G20 \u2022 G91 \u2022 "), std::string::npos) << ModalField();
    // Goes back to G21 and G90, which tests the way back and also leaves the shared machine state
    // in the modes the case began with.
    EnterMdi("g21 g90");
    RunToEnd();
    Tick();
    EXPECT_NE(ModalField().find("\u2022 G21 \u2022 G90 \u2022 "), std::string::npos) << ModalField();
}

TEST_F(FrameControlsTest, TheTrafficLightIsGreenWhileAProgramRuns)
{
    const std::string path = m_folder.Path() + "/square.nc";
    std::ofstream(path) << SquareProgram("M2");
    LoadAndPreview(path);
    Tick();
    auto lit = [&](int output) { return Machine().GetOutputState(output); };
    // Green and yellow are checked as a pair at each stage, so a lamp that stays lit beside the
    // other one fails as well.
    EXPECT_TRUE(lit(EstopMonitor::OutputYellow));
    EXPECT_FALSE(lit(EstopMonitor::OutputGreen));

    ASSERT_TRUE(ClickToggle(m_frame, "ID_TOGGLEBUTTON1"));
    Tick();
    Tick();
    EXPECT_TRUE(lit(EstopMonitor::OutputGreen));
    EXPECT_FALSE(lit(EstopMonitor::OutputYellow));

    RunToEnd();
    Tick();
    EXPECT_FALSE(lit(EstopMonitor::OutputGreen));
    EXPECT_TRUE(lit(EstopMonitor::OutputYellow));
}

TEST_F(FrameControlsTest, WithoutThePowerOffOptionThereIsNoPowerButtonAndQuitIsOffered)
{
    EXPECT_FALSE(Get<wxBitmapButton>(m_frame, "ID_BITMAPBUTTON2").IsShown());
    EXPECT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::Quit)->IsEnabled());
}

// The power-off option, with a shutdown macro that moves X.
class FramePowerOffTest : public FrameControlsTest {
protected:
    void BeforeFrame() override
    {
        // Set before the window is constructed, so the window starts with the option on. The
        // macro's X3 gives the test a visible trace: X is 0 until the macro has run.
        TheGuiParameters().powerButtonShow = true;
        ASSERT_TRUE(m_settings.Create(m_folder.Path() + "/GuiSettings.txt"));
        TheGuiParameters().SetSettingsFile(&m_settings);
        std::ofstream(m_folder.Path() + "/Shutdown.txt") << "Simulation\nG0 X3\n";
    }
    void TearDown() override
    {
        // The window must be gone before the settings file is withdrawn, and the pointer must be
        // withdrawn before m_settings is destroyed with the fixture.
        FrameControlsTest::TearDown();
        TheGuiParameters().SetSettingsFile(nullptr);
    }
    ParaFile m_settings;
};

TEST_F(FramePowerOffTest, OnlyThePowerButtonClosesAndOnlyAfterTheShutdownMacro)
{
    EXPECT_TRUE(Get<wxBitmapButton>(m_frame, "ID_BITMAPBUTTON2").IsShown());
    EXPECT_FALSE(m_frame->Menus().ItemOf(MainMenuBar::Item::Quit)->IsEnabled());
    bool destroyed = false;
    m_frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        // Destroy events travel up from child windows to the frame, so only one whose object is
        // the frame itself counts. The `destroyed ||` keeps the flag set when further events
        // follow, and Skip lets the toolkit's own handling go on.
        destroyed = destroyed || e.GetEventObject() == m_frame;
        e.Skip();
    });
    // The close box does nothing.
    EXPECT_FALSE(m_frame->Close());
    Tick();
    EXPECT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::Open);
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 0.0) << "no shutdown macro";

    ASSERT_TRUE(ClickButton(m_frame, "ID_BITMAPBUTTON2"));
    EXPECT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::PowerOff);
    // Advances the clock until X stands at 3 and the machine is idle, with the close sequence's
    // own patience as the limit. Both conditions are needed, since the point of the next checks is
    // that the window is still open when the macro has just finished.
    RunUntilOr(
        m_clock, CloseSequence::PatienceMicros,
        [&] { return Machine().GetActualPosition()[0] == 3.0 && !Machine().IsBusy(); },
        [&] { return Machine().IsBusy(); });
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 3.0) << "the macro ran";
    EXPECT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::PowerOff) << "not closed before it ended";
    const int64_t begun = m_clock.NowMicros();
    // The sequence is carried on by the timer handler against the fake clock, in steps of a
    // quarter of a second. OnTimer1 is called directly instead of Tick: Tick flushes the events,
    // which could delete the window while the loop still reads its state through m_frame. The
    // FlushGui after the loop carries out the deletion.
    while (m_frame->Closing()->GetState() != CloseSequence::State::Closed &&
           m_clock.NowMicros() - begun <= CloseSequence::PatienceMicros) {
        m_clock.AdvanceMicros(250000);
        m_frame->OnTimer1();
    }
    ASSERT_EQ(m_frame->Closing()->GetState(), CloseSequence::State::Closed);
    FlushGui();
    EXPECT_TRUE(destroyed);
    // The window is deleted by now, so TearDown must not touch it.
    m_frame = nullptr;
}

TEST_F(FrameControlsTest, ThePreviewReportsTheWorkOffsetsTheProgramUses)
{
    const std::string path = m_folder.Path() + "/offsets.nc";
    std::ofstream(path) << "%\nG55 G0 X1\nG57 G0 X2\nM2\n";
    LoadAndPreview(path);
    const std::string last = LastMessage();
    // rfind with position 0 tests whether the text begins with the prefix. G56 lies between the
    // two offsets used, so a report of a whole range instead of the single offsets would fail
    // below.
    EXPECT_EQ(last.rfind("Offsets used: ", 0), 0u) << last;
    EXPECT_NE(last.find("G55"), std::string::npos) << last;
    EXPECT_NE(last.find("G57"), std::string::npos) << last;
    EXPECT_EQ(last.find("G56"), std::string::npos) << last;
}

TEST_F(FrameControlsTest, TheDiagnosticsPageHomesOneAxisOrAll)
{
    m_frame->Notebook()->SetSelection(FrameCoordPanels::DiagnosticsPage);
    FlushGui(m_frame);
    // Axis buttons are indexed from 0, so 0 is X.
    wxButton* homeX = m_frame->CoordPanels().Panel(FrameCoordPanels::DiagnosticsPage)->AxisButton(0);
    ASSERT_NE(homeX, nullptr);
    // One axis is confirmed first; a cancel homes nothing.
    Dialogs().Answer("Homing", wxID_CANCEL);
    Click(*homeX);
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    Dialogs().Answer("Homing", wxID_OK);
    Click(*homeX);
    // The click only starts the homing, and the window notices the end at its next tick. That is
    // why the Homing state can still be seen here although the simulation needs no time for it.
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Homing);
    Tick();
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle) << "the simulation homes at once";
    EXPECT_EQ(LastMessage(), "Homing completed");

    // No answer is queued here: homing all axes starts without a question, unlike the single axis,
    // and a dialog would come unexpected.
    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON3"));
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Homing);
    Tick();
    EXPECT_EQ(LastMessage(), "Homing completed");
}

TEST_F(FrameControlsTest, AnNcpProgramIsCheckedIntoAFileBesideItWhenLoaded)
{
    // The fixture's folder is the macro folder, where nothing is written beside a program.
    TempFolder programs;
    ASSERT_TRUE(programs.Create("ncpprogram"));
    const std::string path = programs.Path() + "/part.ncp";
    std::ofstream(path) << "IMF_PBL_V1.0\nMOVEABS X1\nM2\n";
    LoadAndPreview(path);
    EXPECT_TRUE(std::filesystem::exists(programs.Path() + "/part.converted"));
    auto& list = Get<wxListCtrl>(m_frame, "ID_LISTCTRL2");
    int told = 0;
    // Counts the matching messages instead of stopping at the first, so being told twice fails
    // too.
    for (int i = 0; i < list.GetItemCount(); ++i)
        told += list.GetItemText(i).StartsWith("The program was recognised as an NCP program") ? 1 : 0;
    EXPECT_EQ(told, 1);
}

TEST_F(FrameControlsTest, TheToolListPicksPathColoursAndMovesTheChangerToTheToolsPlace)
{
    // The macro must exist before the dialog opens, as the button that moves the changer shows
    // when it is in the macro folder. Its X5 marks that it ran.
    std::ofstream(m_folder.Path() + "/M61.txt") << "Simulation\nG0 X5\n";
    TheToolTable().AddTool(MakeTool(7, 3, "Mill 7"));
    TheToolTable().AddTool(MakeTool(8, 0, "Mill 8"));
    Dialogs().Expect("Tool List", [](wxDialog& d) {
        auto& dialog = static_cast<ToolListDialog&>(d);
        ToolListCtrl& list = dialog.List();
        int tool = 0;
        int place = 0;
        // Clicks row after row until the selection is tool 7, so the case does not depend on how
        // the list is sorted. If no row holds it, the assertion after the loop reports that.
        for (long row = 0; row < list.GetItemCount() && tool != 7; ++row) {
            ClickRow(list, row);
            list.GetSelectedTool(tool, place);
        }
        ASSERT_EQ(tool, 7);
        auto* edit = dynamic_cast<wxButton*>(d.FindWindow(ToolListDialog::ID_EDIT));
        auto* move = dynamic_cast<wxButton*>(d.FindWindow(ToolListDialog::ID_MOVE_ATC));
        ASSERT_TRUE(edit && move);
        EXPECT_TRUE(move->IsShown()) << "with the changer's macro in the macro folder";
        // Opens "Tool Data" on top of the list. The answer queued further down closes it with
        // Cancel, and only then does this call return and the changer button get its click.
        Click(*edit);
        Click(*move);
        GuiAct::Press(d, wxID_CANCEL);
    });
    Dialogs().Answer("Tool Data", wxID_CANCEL, [](wxDialog& d) {
        wxWindow* colour = wxWindow::FindWindowByName("pathColour", &d);
        ASSERT_NE(colour, nullptr);
        EXPECT_TRUE(colour->IsEnabled()) << "the path colour can be picked";
    });
    ASSERT_TRUE(m_frame->Menus().ItemOf(MainMenuBar::Item::Tools)->IsEnabled());
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Tools));
    m_frame->ProcessWindowEvent(pick);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    RunToEnd();
    // Read once the macro has ended: its interpreter writes the variables.
    EXPECT_DOUBLE_EQ(MachineState::Sim().GetVar(0), 3.0) << "the place of tool 7";
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 5.0) << "the changer's macro ran";
}

// What the application runs once the view has drawn its first picture.
TEST_F(FrameControlsTest, AfterTheFirstPictureTheSavedRotationIsOfferedAndTheLastJobLoaded)
{
    const std::string path = m_folder.Path() + "/last.nc";
    std::ofstream(path) << SquareProgram("M2");
    // Entry 0 is the one the window loads as the last job when LoadLastJob is set.
    TheGuiParameters().recentFiles[0] = path;
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.LoadLastJob = true;
        g.RestoreTransformation2 = 0; // ask
    });
    MachineState& state = MachineState::Sim();
    state.SetModeBit(21, true); // G68 from the last session
    Dialogs().Answer("Coordinate Transformation", wxID_NO);
    m_frame->PostStartChecks();
    // The No answer has to clear the mode bit and put G69 into the status bar. FrameRestartTest
    // covers the Yes.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_FALSE(state.GetModeBit(21));
    EXPECT_NE(ModalField().find("G69"), std::string::npos) << ModalField();
    WaitForPreview();
    EXPECT_EQ(m_frame->Session()->Parser().GetFileName(), path) << "the last job is loaded";

    // Once per run: nothing is asked or loaded again.
    state.SetModeBit(21, true);
    // The bit is set again but no answer is queued, so a second question would be an unexpected
    // dialog, and the bit staying on shows that nothing acted on it.
    m_frame->PostStartChecks();
    EXPECT_TRUE(state.GetModeBit(21));
    state.SetModeBit(21, false);
}

} // namespace

// A length edited in "Tools..." for the tool in the spindle counts from the
// OK on: the next move with length compensation goes by the new length.
TEST_F(FrameControlsTest, AToolLengthEditedInTheToolListIsUsedWithoutAToolChange)
{
    // A local guard, so its destructor runs even when a fatal assertion ends the case early.
    // Besides closing the file it empties the spindle and switches the tool offset off, because
    // that state is shared with the cases that follow.
    struct TableInFolder {
        explicit TableInFolder(const std::string& path) { ok = ToolTableFile.Create(path); }
        ~TableInFolder()
        {
            ToolTableFile.Close();
            MachineState::Sim().SetCurrTool(0, 0, 0.0);
            MachineState::Sim().EnableToolOffset(false);
        }
        bool ok = false;
    } table(m_folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(table.ok);
    TheToolTable().Clear();
    ToolRecord tool = MakeTool(3, 0, "Mill 3");
    tool.len1 = 10.0;
    TheToolTable().AddTool(tool);
    // The tool goes into the spindle with the same length 10 the table holds, so a later
    // difference can only come from the edit.
    MachineState::Sim().SetCurrTool(3, 0, 10.0);
    EnterMdi("G54 G43 G0 Z0");
    RunToEnd();
    const double before = Machine().GetActualPosition()[2];

    Dialogs().Expect("Tool List", EditTheOnlyTool);
    Dialogs().Answer("Tool Data", wxID_OK, [](wxDialog& d) {
        auto* length = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("toolField2", &d));
        ASSERT_NE(length, nullptr);
        length->SetValue("25");
    });
    wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Tools));
    m_frame->ProcessWindowEvent(pick);
    EXPECT_EQ(Dialogs().Pending(), 0u);
    RunToEnd();
    EXPECT_DOUBLE_EQ(MachineState::Sim().GetToolLength(), 25.0);

    // The same programmed target as before the edit. The axis still has to move, because the
    // length in force went from 10 to 25, and the difference is 25 - 10 = 15. The check takes the
    // absolute value, so it does not depend on the direction in which the length counts.
    EnterMdi("G0 Z0");
    RunToEnd();
    EXPECT_DOUBLE_EQ(std::abs(Machine().GetActualPosition()[2] - before), 15.0) << "Z goes by the edited length";
    // Cancels the length compensation again, so the modes changed for this case do not stay in
    // force.
    EnterMdi("G49 G53");
    RunToEnd();
}

// A number typed into Tool Data ("Tools..." > Edit) that is no number or
// lies outside its field's range is refused at OK by the field's label with
// the range: the dialog stays open with the text as typed and the field
// focused, and neither the tool table nor its file changes.
TEST_F(FrameControlsTest, ANumberTypedInToolDataIsRefusedByItsLabelAndNothingIsStored)
{
    struct TableInFolder {
        explicit TableInFolder(const std::string& path) { ok = ToolTableFile.Create(path); }
        ~TableInFolder() { ToolTableFile.Close(); }
        bool ok = false;
    } table(m_folder.Path() + "/ToolTable.txt");
    ASSERT_TRUE(table.ok);
    TheToolTable().Clear();
    ToolRecord tool = MakeTool(3, 0, "Mill 3");
    tool.dia1 = 6.0;
    tool.len1 = 40.5;
    TheToolTable().AddTool(tool);
    // Saved once up front, so the file has known contents to compare against byte for byte after
    // each refusal.
    ASSERT_TRUE(TheToolTable().Save(ToolTableFile));
    const auto ReadFile = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string stored = ReadFile(m_folder.Path() + "/ToolTable.txt");

    // "4O.5" holds the letter O, not a zero. "99999999999" is a readable number and is told as
    // outside the range, while "1e400" is larger than a double can hold and is told as no number.
    const struct {
        const char* field;
        const char* typed;
        const char* told;
    } cases[] = {
        {"toolField0", "-6", "\"Diameter 1\": \"-6\" is outside the range 0.0 to 9999.9."},
        {"toolField2", "4O.5", "\"Length 1\": \"4O.5\" is not a number in the range 0.0 to 9999.9."},
        {"toolField2", "99999999999", "\"Length 1\": \"99999999999\" is outside the range 0.0 to 9999.9."},
        {"toolField2", "1e400", "\"Length 1\": \"1e400\" is not a number in the range 0.0 to 9999.9."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Dialogs().Expect("Tool List", EditTheOnlyTool);
        Dialogs().Expect("Tool Data", [&c](wxDialog& d) {
            auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(c.field, &d));
            ASSERT_NE(field, nullptr);
            field->SetFocus();
            field->Clear();
            for (const char* k = c.typed; *k; ++k)
                GuiAct::Type(*field, static_cast<wchar_t>(*k));
            std::string told;
            // The refusal box carries the same title as the dialog it belongs to. Its answer is
            // queued from inside the action, just before the OK that brings it up, so it is meant
            // for the box and not for the dialog.
            Dialogs().Answer("Tool Data", wxID_OK, [&told](wxDialog& box) {
                auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
                told = message ? message->GetMessage().utf8_string() : std::string();
            });
            GuiAct::Press(d, wxID_OK);
            EXPECT_TRUE(d.IsModal()) << "OK refused";
            // Compares the first line of the message alone. When there is no line break, find
            // returns npos and substr gives the whole text.
            EXPECT_EQ(told.substr(0, told.find('\n')), c.told);
            EXPECT_EQ(field->GetValue(), c.typed) << "kept as typed";
            EXPECT_TRUE(field->HasFocus());
            // Closes "Tool Data" unchanged, after which EditTheOnlyTool still presses OK on the
            // list behind it. The checks below therefore also show that this second OK stores
            // nothing of the refused text.
            GuiAct::Press(d, wxID_CANCEL);
        });
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Tools));
        m_frame->ProcessWindowEvent(pick);
        RunToEnd();
        EXPECT_EQ(Dialogs().Pending(), 0u);
        ToolRecord kept;
        ASSERT_TRUE(TheToolTable().GetTool(kept, 3, 0));
        EXPECT_DOUBLE_EQ(kept.dia1, 6.0);
        EXPECT_DOUBLE_EQ(kept.len1, 40.5);
        EXPECT_EQ(ReadFile(m_folder.Path() + "/ToolTable.txt"), stored);
    }
}

// The number field with `label` below `window`: its validator names it so.
wxTextCtrl* NumberFieldLabelled(wxWindow* window, const wxString& label)
{
    // Searches depth first in child order and returns the first enabled match, so among several
    // fields with the same label the earliest one wins. A control without a NumberValidator gives
    // a null cast and is just searched for children. A match that is not a text control ends the
    // search with null, and so does finding nothing, so callers assert the result.
    for (wxWindow* child : window->GetChildren()) {
        auto* number = dynamic_cast<NumberValidator*>(child->GetValidator());
        if (number && number->FieldLabel() == label && child->IsEnabled())
            return dynamic_cast<wxTextCtrl*>(child);
        if (wxTextCtrl* inner = NumberFieldLabelled(child, label))
            return inner;
    }
    return nullptr;
}

// The configuration dialogs of the menu refuse a typed number outside its
// range, or one that is no number, at OK: the message names the field by its
// label, the dialog stays open with the text as typed.
TEST_F(FrameControlsTest, NumbersTypedInTheMenusDialogsAreRefusedByTheirLabels)
{
    const struct {
        MainMenuBar::Item item;
        const char* title;
        const char* label;
        const char* typed;
        const char* told;
    } cases[] = {
        {MainMenuBar::Item::Offsets, "Workpiece Offsets", "X", "4O.5", "is not a number in the range"},
        {MainMenuBar::Item::GuiSettings, "GUI-Settings", "Delay until show", "-1000", "is outside the range"},
        {MainMenuBar::Item::GuiSettings, "GUI-Settings", "Programs with more lines open read-only", "1e400",
         "is not a whole number"},
        {MainMenuBar::Item::AxisCompensation, "Axis Compensation Matrix", "X -> Y", "0.5", "is outside the range"},
        {MainMenuBar::Item::CalibPwm, "PWM Output Calibration", "max. V", "4OO", "is not a number in the range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        bool seen = false;
        Dialogs().Expect(c.title, [&](wxDialog& d) {
            // The checks live inside the action, so a dialog that never opened would skip them
            // silently. This flag makes that case fail, and the message then names the last dialog
            // seen.
            seen = true;
            wxTextCtrl* field = NumberFieldLabelled(&d, c.label);
            ASSERT_NE(field, nullptr);
            const wxString before = field->GetValue();
            field->Clear();
            for (const char* k = c.typed; *k; ++k)
                GuiAct::Type(*field, static_cast<wchar_t>(*k));
            std::string told;
            Dialogs().Answer(c.title, wxID_OK, [&told](wxDialog& box) {
                auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
                told = message ? message->GetMessage().utf8_string() : std::string();
            });
            GuiAct::Press(d, wxID_OK);
            EXPECT_TRUE(d.IsModal()) << "OK refused";
            // The message must begin with the label and the typed text in quotes, such as "X":
            // "4O.5" followed by a blank. The reason after it is checked separately by the next
            // line.
            EXPECT_EQ(told.rfind("\"" + std::string(c.label) + "\": \"" + c.typed + "\" ", 0), 0u) << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            EXPECT_EQ(field->GetValue(), c.typed) << "kept as typed";
            // Puts the old text back without raising a text event, so the dialog is cancelled with
            // the value it was opened with.
            field->ChangeValue(before);
            GuiAct::Press(d, wxID_CANCEL);
        });
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(c.item));
        m_frame->ProcessWindowEvent(pick);
        EXPECT_TRUE(seen) << (Dialogs().Seen().empty() ? std::string("none") : Dialogs().Seen().back());
        EXPECT_EQ(Dialogs().Pending(), 0u);
        // Each case starts with a fresh dialog script, so something left over from a failed case
        // does not answer for the next one.
        Dialogs().Reset();
    }
}

// One number field of a dialog the operator opens from the main window.
struct TypedNumberField {
    const char* title;                                   // the dialog holding the field
    const char* label;                                   // how its refusals name it
    const char* value;                                   // the number as typed, with blanks around it
    double stored;                                       // what it stores
    const char* outside;                                 // a number outside its range
    std::function<void()> reset;                         // stores a value other than `stored`
    std::function<double()> read;                        // the value stored
    std::function<void(ModalDialogScript::Action)> open; // opens it, the action runs inside
};

// A number typed with blanks or tabs around it is stored as exactly that
// number, in every dialog with number fields; a text that is no number, a
// lone sign, a field emptied and a number outside the range are refused at
// OK by the field's label with its range, and nothing is stored.
TEST_F(FrameControlsTest, ANumberTypedWithBlanksAroundItIsStoredExactlyAndEveryOtherTextRefused)
{
    const TablesInFolder tables(m_folder.Path(), {{&ParameterTableFile, "ParameterTable.txt"},
                                                  {&ToolTableFile, "ToolTable.txt"},
                                                  {&GuiSettingsFile, "GuiSettings.txt"},
                                                  {&VariableTableFile, "VariableTable.txt"}});
    ASSERT_TRUE(tables.ok);
    ASSERT_TRUE(m_modbusTable.Create(m_folder.Path() + "/ModbusTable.txt"));
    m_modbus = std::make_unique<Modbus>(m_clock);
    ASSERT_TRUE(m_modbus->AddRegister(1, "Drive", 16, "status", 200, false, false));
    ASSERT_TRUE(m_modbus->SaveTable(m_modbusTable));
    m_frame->BindModbus(*m_modbus, m_modbusTable);

    // Gives the table's single tool, or a default record when there is not exactly one. An edit
    // that added a second tool instead of changing the first therefore does not pass for a stored
    // value.
    const auto tool = [] {
        ToolRecord t;
        const std::vector<ToolRecord> tools = TheToolTable().GetTools();
        return tools.size() == 1 ? tools[0] : t;
    };
    // Rebuilds the table with one known tool and saves it, so table and file agree before every
    // attempt. The caller's change is applied last and can override the defaults.
    const auto resetTool = [](const std::function<void(ToolRecord&)>& change) {
        ToolRecord t = MakeTool(3, 0, "Mill 3");
        t.len1 = 10;
        t.defaultF = 1000;
        t.defaultS = 1000;
        change(t);
        TheToolTable().Clear();
        TheToolTable().AddTool(t);
        ASSERT_TRUE(TheToolTable().Save(ToolTableFile));
    };
    // Length 1 as the table holds it, when the file holds the same.
    const std::string toolFile = m_folder.Path() + "/ToolTable.txt";
    const auto writtenLength = [&tool, &toolFile] {
        std::ifstream in(toolFile);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // The search text is 9 characters long, counting the line break in front, and the number
        // begins right after it. The result is -1 when the key is missing or when file and table
        // disagree, so reading 41.5 proves that both hold it.
        const size_t at = text.find("\nlen1_00=");
        const double written = at == std::string::npos ? -1 : std::strtod(text.c_str() + at + 9, nullptr);
        return written == tool().len1 ? written : -1;
    };
    // Puts the general settings on a known footing before the caller's change, which comes last
    // and wins. The PWM row stores 20000 in MaxS, for example, and its next reset brings back
    // 24000.
    const auto general = [this](const std::function<void(GeneralSettings&)>& change) {
        Context().Settings().EditGeneralSettings([&change](GeneralSettings& g) {
            g.MinS = 0;
            g.MaxS = 24000;
            g.DefaultRotDia = 30; // the trajectory settings take no drum of 0
            change(g);
        });
    };
    const auto menu = [this](MainMenuBar::Item item, const char* title) {
        // Returns an opener that runs long after this call has ended, so item and title are
        // captured by value.
        return [this, item, title](ModalDialogScript::Action act) {
            Dialogs().Expect(title, std::move(act));
            wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(item));
            m_frame->ProcessWindowEvent(pick);
        };
    };
    const auto toolData = [this](ModalDialogScript::Action act) {
        // The two scripts are queued in the order in which the dialogs open: the list first, then
        // the tool's data on top of it.
        Dialogs().Expect("Tool List", EditTheOnlyTool);
        Dialogs().Expect("Tool Data", std::move(act));
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Tools));
        m_frame->ProcessWindowEvent(pick);
    };
    const auto trajectory = [this](ModalDialogScript::Action act) {
        Dialogs().Expect("Trajectory Settings", std::move(act));
        ASSERT_TRUE(ClickButton(m_frame, "ID_BITMAPBUTTON1"));
    };
    // A double-click on the tool in the trajectory settings, which then take it.
    const auto toolSettings = [this](ModalDialogScript::Action act) {
        Dialogs().Expect("Trajectory Settings", [](wxDialog& d) {
            auto* list = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("ID_CHECKLISTBOX1", &d));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->GetCount(), 1u);
            list->SetSelection(0);
            wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, list->GetId());
            twice.SetEventObject(list);
            twice.SetInt(0);
            // The double-click opens "Tool Settings" on top and returns once it has closed. The OK
            // after it then confirms the outer dialog, without which the edited tool would not be
            // taken over. The single entry asserted above comes from resetTool.
            list->ProcessWindowEvent(twice);
            GuiAct::Press(d, wxID_OK);
        });
        Dialogs().Expect("Tool Settings", std::move(act));
        ASSERT_TRUE(ClickButton(m_frame, "ID_BITMAPBUTTON1"));
    };
    // Edit on the only register in the Modbus configuration, which then takes it.
    const auto registerDialog = [this](ModalDialogScript::Action act) {
        Dialogs().Expect("MODBUS Configuration", [](wxDialog& d) {
            auto& modbus = dynamic_cast<ModbusDialog&>(d);
            modbus.SelectRegisterRow(0);
            Click(*modbus.RegisterButton(0));
            GuiAct::Press(d, wxID_OK);
        });
        Dialogs().Expect("Edit MODBUS Register", std::move(act));
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Modbus));
        m_frame->ProcessWindowEvent(pick);
    };
    const auto firstRegister = [this] {
        const ModbusRegister* r = m_modbus->GetNextRegister(nullptr);
        // Passing null asks for the first register. With none left the answer is -1, which matches
        // no expected value in the table.
        return r ? static_cast<double>(r->GetRegisterNumber()) : -1.0;
    };
    const auto resetRegister = [this](bool hex) {
        // Asks for the first register anew in each round, because the one just removed can no
        // longer serve as the starting point for the next.
        while (const ModbusRegister* r = m_modbus->GetNextRegister(nullptr))
            m_modbus->RemoveRegisterByKey(r->GetKey());
        m_modbus->AddRegister(1, "Drive", 16, "status", 200, false, false);
        // Selects how register numbers are read and shown. With hexadecimal on, "0x1A" is stored
        // as 26 and "10000" means 65536, the same number the decimal row uses as its value outside
        // the range.
        m_modbus->SetDisplayHex(hex);
        ASSERT_TRUE(m_modbus->SaveTable(m_modbusTable)); // what a cancel goes back to
    };

    // Each reset must store something other than the expected value, or a dialog that stored
    // nothing would pass. The typed numbers cover fractions, whole numbers, a leading plus as in
    // "+5" and hexadecimal. The lambdas capture locals of this test by reference, so the table
    // must not outlive the test body.
    const TypedNumberField fields[] = {
        {"Tool Data", "Length 1", "41.5", 41.5, "10000", [&] { resetTool([](ToolRecord&) {}); }, writtenLength,
         toolData},
        {"Tool Data", "Number", "5", 5, "0", [&] { resetTool([](ToolRecord&) {}); },
         [&] { return static_cast<double>(tool().numT); }, toolData},
        {"Tool Settings", "Feed rate F", "40.5", 40.5, "20000",
         [&] {
             general([](GeneralSettings&) {});
             resetTool([](ToolRecord&) {});
         },
         [&] { return tool().defaultF; }, toolSettings},
        {"Trajectory Settings", "globally replace feed rate F by", "40.5", 40.5, "20000",
         [&] { general([](GeneralSettings& g) { g.ReplaceFby = 1000; }); },
         [] { return TheGeneralSettings()->ReplaceFby; }, trajectory},
        {"Trajectory Settings", "globally replace speed/power S by", "40.5", 40.5, "30000",
         [&] { general([](GeneralSettings& g) { g.ReplaceSby = 1000; }); },
         [] { return TheGeneralSettings()->ReplaceSby; }, trajectory},
        {"Workpiece Offsets", "X", "40.5", 40.5, "99999999999",
         [this] { Context().Settings().EditAxisParameters([](AxisParameters& a) { a.WorkOffset[0][0] = 0; }); },
         [] { return TheAxisParameters()->WorkOffset[0][0]; }, menu(MainMenuBar::Item::Offsets, "Workpiece Offsets")},
        {"Axis Compensation Matrix", "X -> X", "1.005", 1.005, "1.5",
         [] { TheAxisParameters()->GetCompensationNode()->SetMatrix(Matrix3()); },
         [] { return TheAxisParameters()->GetCompensationNode()->GetMatrix()[0].x; },
         menu(MainMenuBar::Item::AxisCompensation, "Axis Compensation Matrix")},
        {"GUI-Settings", "Delay until show", "500", 500, "-1000", [] { TheGuiParameters().toolTipDelay = 1000; },
         [] { return static_cast<double>(TheGuiParameters().toolTipDelay); },
         menu(MainMenuBar::Item::GuiSettings, "GUI-Settings")},
        {"PWM Output Calibration", "max. S", "20000", 20000, "100001",
         [&] { general([](GeneralSettings& g) { g.MaxS = 24000; }); }, [] { return TheGeneralSettings()->MaxS; },
         menu(MainMenuBar::Item::CalibPwm, "PWM Output Calibration")},
        {"MODBUS Configuration", "Timeout", "500", 500, "5",
         [this] {
             m_modbus->SetTimeout(100);
             ASSERT_TRUE(m_modbus->SaveTable(m_modbusTable));
         },
         [this] { return static_cast<double>(m_modbus->GetTimeout()); },
         menu(MainMenuBar::Item::Modbus, "MODBUS Configuration")},
        {"Edit MODBUS Register", "Register number", "+5", 5, "65536", [&] { resetRegister(false); }, firstRegister,
         registerDialog},
        {"Edit MODBUS Register", "Register number", "0x1A", 26, "10000", [&] { resetRegister(true); }, firstRegister,
         registerDialog},
    };
    for (const TypedNumberField& f : fields) {
        SCOPED_TRACE(std::string(f.title) + ": " + f.label);
        const std::string v = f.value;
        // Four spellings of each number: as it is, with a blank before, with a blank after, and
        // between two tabs.
        for (const std::string& typed : {v, " " + v, v + " ", "\t" + v + "\t"}) {
            SCOPED_TRACE("\"" + typed + "\"");
            f.reset();
            // Guards the comparison at the end of the round: the value must differ now, so
            // equality afterwards can only come from the dialog.
            ASSERT_NE(f.read(), f.stored);
            bool taken = false;
            f.open([&](wxDialog& d) {
                wxTextCtrl* field = NumberFieldLabelled(&d, f.label);
                ASSERT_NE(field, nullptr);
                GuiAct::TypeText(*field, typed);
                GuiAct::Press(d, wxID_OK);
                // An accepted OK ends the modal state. When the OK was refused the dialog is still
                // running, and without the Cancel below the opener would never return.
                taken = !d.IsModal();
                if (!taken)
                    GuiAct::Press(d, wxID_CANCEL);
            });
            RunToEnd();
            EXPECT_EQ(Dialogs().Pending(), 0u) << (Dialogs().Seen().empty() ? "" : Dialogs().Seen().back());
            Dialogs().Reset();
            EXPECT_TRUE(taken);
            // Compared exactly and without a tolerance, since the rule tested is that the stored
            // number is the one typed. 1.005 has no exact binary form, but reading it correctly
            // gives the same double as the literal in the table.
            EXPECT_EQ(f.read(), f.stored);
        }
        // The refusals one after another in one open dialog: each open builds
        // the dialog anew, which is what the case spends its time on.
        f.reset();
        const double before = f.read();
        f.open([&](wxDialog& d) {
            wxTextCtrl* field = NumberFieldLabelled(&d, f.label);
            ASSERT_NE(field, nullptr);
            for (const std::string& typed :
                 {std::string("4O.5"), std::string("+"), std::string(), std::string(f.outside)}) {
                SCOPED_TRACE("\"" + typed + "\"");
                GuiAct::TypeText(*field, typed);
                std::string told;
                Dialogs().Answer(f.title, wxID_OK, [&told](wxDialog& box) {
                    auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
                    told = message ? message->GetMessage().utf8_string() : std::string();
                });
                GuiAct::Press(d, wxID_OK);
                ASSERT_TRUE(d.IsModal()) << "OK refused";
                ASSERT_EQ(Dialogs().Pending(), 0u) << "no refusal came";
                EXPECT_EQ(field->GetValue().utf8_string(), typed) << "kept as typed";
                EXPECT_EQ(told.rfind("\"" + std::string(f.label) + "\": ", 0), 0u) << told;
                // The blanks on both sides match either wording, "is outside the range" and "is
                // not a number in the range", so one check serves each of the four texts.
                EXPECT_NE(told.find(" the range "), std::string::npos) << told;
            }
            GuiAct::Press(d, wxID_CANCEL);
        });
        RunToEnd();
        EXPECT_EQ(Dialogs().Pending(), 0u) << (Dialogs().Seen().empty() ? "" : Dialogs().Seen().back());
        Dialogs().Reset();
        EXPECT_EQ(f.read(), before) << "nothing stored";
    }
    // The tool table is shared by the process, so the tool made here is taken out again.
    TheToolTable().Clear();
}

// Limits switched off for jogging on the Jog/Setup page hold again once a
// homing run has ended with the machine homed.
TEST_F(FrameControlsTest, HomingSwitchesSoftLimitsBackOn)
{
    m_frame->Notebook()->SetSelection(FrameCoordPanels::JogPage);
    FlushGui(m_frame);
    auto& limits = Get<wxCheckBox>(m_frame, "ID_CHECKBOX5");
    ASSERT_TRUE(limits.IsEnabled());
    // SetValue changes the box without raising an event, so the handler that switches the limits
    // off has to be reached by an event sent by hand.
    limits.SetValue(false);
    wxCommandEvent untick(wxEVT_CHECKBOX, limits.GetId());
    untick.SetEventObject(&limits);
    limits.ProcessWindowEvent(untick);
    ASSERT_FALSE(MachineState::Sim().SoftLimitsEnabled());

    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON14"));
    RunToEnd();
    EXPECT_EQ(LastMessage(), "Homing completed");
    EXPECT_TRUE(limits.GetValue());
    EXPECT_TRUE(Get<wxCheckBox>(m_frame, "ID_CHECKBOX2").GetValue());
    EXPECT_TRUE(MachineState::Sim().SoftLimitsEnabled());
}

// Outside demo mode, on a machine not homed.
class FrameHomingTest : public FrameControlsTest {
protected:
    void BeforeFrame() override
    {
        // Overrides the demo mode the base fixture has just switched on. This works because
        // BeforeFrame runs after those defaults and before the window is made.
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 0; });
    }
};

// A machine that reports its own homing done is not asked about, and "No
// homing" counts as homed: either way the machine's "homing completed"
// output goes on and the line runs.
TEST_F(FrameHomingTest, AutoHomingDoneOrNoHomingSwitchTheHomedOutputOn)
{
    const struct {
        const char* what;
        bool autoHomed;
        int answer; // 0: no question expected
        const char* line;
        double x;
    } cases[] = {{"auto homing done", true, 0, "G0 X1", 1.0}, {"No homing", false, wxID_NO, "G0 X2", 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Bit and output are cleared in every round, because the round before left the output on,
        // and the check below would otherwise pass on that old state.
        MachineState::Sim().SetModeBit(9, false);
        m_signals.inputs[81] = c.autoHomed;
        m_signals.outputs[27] = false;
        // The answer is queued only where the question is expected. In the first case a question
        // would have no script and would count as an unexpected dialog.
        if (c.answer != 0)
            Dialogs().Answer("Homing recommended", c.answer);
        EnterMdi(c.line);
        RunToEnd();
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_TRUE(m_signals.outputs[27]);
        EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], c.x) << LastMessage();
    }
    m_signals.inputs[81] = false;
}

// A tool left out of one job in the trajectory settings is used again by the
// next program loaded: its lines run.
TEST_F(FrameControlsTest, AToolLeftOutOfOneJobRunsInTheNextProgram)
{
    const TablesInFolder tables(m_folder.Path(),
                                {{&ParameterTableFile, "ParameterTable.txt"}, {&ToolTableFile, "ToolTable.txt"}});
    ASSERT_TRUE(tables.ok);
    // Tools taken by number, without a change procedure.
    const GeneralSettings before = *TheGeneralSettings();
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.DefaultRotDia = 30;
        g.ToolChangeMode = 2;
    });
    TheToolTable().Clear();
    TheToolTable().AddTool(MakeTool(2, 0, "Mill 2"));
    // A fatal assertion inside a lambda leaves the lambda alone, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the whole case.
    auto runProgram = [&](const char* name, const char* text) {
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path) << text;
        LoadAndPreview(path);
        ASSERT_TRUE(ClickToggle(m_frame, "ID_TOGGLEBUTTON1")) << LastMessage();
        RunToEnd();
    };
    // The move is incremental on purpose: this run takes X from 0 to 1, and a second run that did
    // not skip the tool's lines would take it to 2. X still at 1 later on therefore proves the
    // skipping.
    ASSERT_NO_FATAL_FAILURE(runProgram("first.nc", "%\nT2 M6\nG91 G0 X1\nG90\nM2\n"));
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 1.0);

    // Every tool left out of this job.
    Dialogs().Expect("Trajectory Settings", [](wxDialog& d) {
        GuiAct::Check(*wxWindow::FindWindowByName("ID_CHECKBOX4", &d), false);
        GuiAct::Press(d, wxID_OK);
    });
    ASSERT_TRUE(ClickButton(m_frame, "ID_BITMAPBUTTON1"));
    EXPECT_EQ(Dialogs().Pending(), 0u);
    // The changed settings lead to a new preview, which has to be finished before the program is
    // rewound and started again.
    WaitForPreview();
    ASSERT_TRUE(ClickButton(m_frame, "ID_BUTTON7")); // rewind
    ASSERT_TRUE(ClickToggle(m_frame, "ID_TOGGLEBUTTON1"));
    RunToEnd();
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 1.0) << "the left-out tool's lines are skipped";

    ASSERT_NO_FATAL_FAILURE(runProgram("second.nc", "%\nT2 M6\nG90 G0 X4\nM2\n"));
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[0], 4.0) << "the next program's lines run";
    TheToolTable().Clear();
    // Puts back just the two settings this case changed, so that the others are not overwritten
    // with an old copy.
    Context().Settings().EditGeneralSettings([&before](GeneralSettings& g) {
        g.DefaultRotDia = before.DefaultRotDia;
        g.ToolChangeMode = before.ToolChangeMode;
    });
}

// A new offset puts the program beyond the travel: its preview marks the
// first line outside, and Start asks whether to run regardless (No starts
// nothing). The next offset brings it back: the rebuilt preview passes, the
// mark goes and Start runs it with no question, no Rewind needed.
TEST_F(FrameControlsTest, APreviewBackInsideTheLimitsClearsTheFailedLineAndTheProgramStarts)
{
    const TablesInFolder tables(m_folder.Path(), {{&ParameterTableFile, "ParameterTable.txt"}});
    ASSERT_TRUE(tables.ok);
    MachineState& state = MachineState::Sim();
    // Remembers which work offset was selected, because the case switches to number 1 and the
    // selection is part of the shared state.
    const int selected = state.GetCurrTransNum();
    state.SetCurrOffsetFromFile(1);
    // Stores a new X offset through the dialog and waits for the rebuilt preview, so the caller
    // can read the result at once. Its assertions end the lambda alone, hence the wrapped calls.
    const auto offsetX = [this](const char* x) {
        Dialogs().Expect("Workpiece Offsets", [x](wxDialog& d) {
            wxTextCtrl* field = NumberFieldLabelled(&d, "X");
            ASSERT_NE(field, nullptr);
            GuiAct::TypeText(*field, x);
            GuiAct::Press(d, wxID_OK);
        });
        wxCommandEvent pick(wxEVT_MENU, m_frame->Menus().IdOf(MainMenuBar::Item::Offsets));
        m_frame->ProcessWindowEvent(pick);
        ASSERT_EQ(Dialogs().Pending(), 0u);
        WaitForPreview();
    };
    ASSERT_NO_FATAL_FAILURE(offsetX("0"));
    const std::string path = m_folder.Path() + "/square.nc";
    std::ofstream(path) << "%\nG90 G0 X0 Y0 Z0\nG1 X20 F1200\nG1 Y20\nG0 X0 Y0\nM2\n";
    ASSERT_NO_FATAL_FAILURE(LoadAndPreview(path));
    auto& start = Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON1");
    TextDisplay& list = m_frame->ProgramList();
    ASSERT_TRUE(start.IsEnabled());

    ASSERT_NO_FATAL_FAILURE(offsetX("90")); // X 90 to 110, the travel ends at 100
    EXPECT_EQ(list.GetErrorLine(), 3) << "G1 X20 leaves the travel";
    const auto statusError = [this] { return m_frame->GetStatusBar()->GetStatusText(FrameProgramView::ErrorField); };
    EXPECT_TRUE(statusError().Contains("line 3")) << statusError();
    ASSERT_TRUE(start.IsEnabled()) << "the start asks instead";
    std::string asked;
    Dialogs().Answer("Range Error", wxID_NO, [&asked](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(&d))
            asked = box->GetMessage().utf8_string();
    });
    ASSERT_TRUE(ClickToggle(m_frame, "ID_TOGGLEBUTTON1"));
    EXPECT_EQ(Dialogs().Pending(), 0u) << "Start did not ask";
    EXPECT_NE(asked.find("outside the upper(1) limit of axis X"), std::string::npos) << asked;
    EXPECT_FALSE(m_frame->ExecState().IsRunning()) << "No started the program";
    EXPECT_FALSE(Machine().IsBusy());
    EXPECT_EQ(list.GetErrorLine(), 3) << "the mark went with No; the offset is still to be fixed";

    ASSERT_NO_FATAL_FAILURE(offsetX("0"));
    EXPECT_EQ(list.GetErrorLine(), 0) << "the mark follows the rebuilt preview";
    EXPECT_EQ(statusError(), "") << "the status bar keeps the failure";
    // The program stands at its first line again, which is why the start below needs no rewind.
    EXPECT_EQ(list.GetCurrentLine(), 1);
    ASSERT_TRUE(start.IsEnabled());
    // Any question now is an unexpected dialog and fails the test.
    ASSERT_TRUE(ClickToggle(m_frame, "ID_TOGGLEBUTTON1"));
    EXPECT_TRUE(m_frame->ExecState().IsRunning()) << "the program did not start";
    RunToEnd();
    // The whole flag value is compared, so a run that completed with any further flag set would
    // fail.
    EXPECT_EQ(m_frame->ExecState().GetFlags(), PrgExecState::Completed);
    EXPECT_DOUBLE_EQ(Machine().GetActualPosition()[1], 0.0);
    state.SetCurrOffsetFromFile(selected);
}

// The feed and speed read-outs of both pages with their value rows turn
// "fixed" as the replacement is ticked and confirmed, and back as it is
// cleared; Cancel switches the replacement off, and the marks follow at once.
TEST_F(FrameControlsTest, ConfirmedTrajectorySettingsMarkFixedFeedAndSpeedAtOnce)
{
    const TablesInFolder tables(m_folder.Path(),
                                {{&ParameterTableFile, "ParameterTable.txt"}, {&ToolTableFile, "ToolTable.txt"}});
    ASSERT_TRUE(tables.ok);
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.DefaultRotDia = 30; // the trajectory settings take no drum of 0
        g.DoReplaceF = false;
        g.DoReplaceS = false;
    });
    const wxColour forced(32, 32, 255);
    // Each step starts from what the one before left. The second shows that Cancel clears both
    // marks although feed was fixed already, the fourth swaps feed for speed in one go, and the
    // last clears what is left.
    struct Step {
        bool feed, speed;
        int answer;
        bool feedShown, speedShown;
    } steps[] = {{true, false, wxID_OK, true, false},
                 {true, true, wxID_CANCEL, false, false},
                 {true, false, wxID_OK, true, false},
                 {false, true, wxID_OK, false, true},
                 {false, false, wxID_OK, false, false}};
    for (const Step& s : steps) {
        Dialogs().Expect("Trajectory Settings", [&s](wxDialog& d) {
            GuiAct::Check(*wxWindow::FindWindowByName("ID_CHECKBOX2", &d), s.feed);
            GuiAct::Check(*wxWindow::FindWindowByName("ID_CHECKBOX3", &d), s.speed);
            GuiAct::Press(d, s.answer);
        });
        ASSERT_TRUE(ClickButton(m_frame, "ID_BITMAPBUTTON1"));
        ASSERT_EQ(Dialogs().Pending(), 0u);
        for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage}) {
            const CoordDisplay* panel = m_frame->CoordPanels().Panel(page);
            ASSERT_NE(panel, nullptr);
            ASSERT_NE(panel->FeedField(), nullptr);
            ASSERT_NE(panel->SpindleField(), nullptr);
            // Compares two truth values, so a field that keeps the colour when it should have lost
            // it fails as well as one that never got it.
            EXPECT_EQ(panel->FeedField()->GetBackgroundColour() == forced, s.feedShown)
                << "page " << page << " answer " << s.answer;
            EXPECT_EQ(panel->SpindleField()->GetBackgroundColour() == forced, s.speedShown)
                << "page " << page << " answer " << s.answer;
        }
    }
}

// The Program page scrolls in a small window. A button of a group that is cut
// at the page's lower edge takes the focus with the press; the page must stay
// where it is, or the button leaves the pointer and the release is lost. The
// press and the release come from the X server, apart as a hand makes them.
TEST_F(FrameControlsTest, AClickOnAButtonOfAPageCutAtItsEdgeRunsItAndLeavesThePageWhereItWas)
{
    m_frame->Notebook()->SetSelection(FrameCoordPanels::ProgramPage);
    auto* page = dynamic_cast<wxScrolledWindow*>(m_frame->Notebook()->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    auto& spindle = Get<wxToggleButton>(m_frame, "ID_TOGGLEBUTTON2");
    wxWindow* group = spindle.GetParent();
    // A page a little shorter than its controls need: it scrolls, and the
    // function group at the bottom of its column is cut.
    const int target = page->GetSizer()->GetMinSize().y - 14;
    // The smaller minimum comes first, or the frame could refuse the height asked for in the next
    // line.
    m_frame->SetMinSize(wxSize(400, 300));
    // Corrects the frame's height by the difference between the page's wanted and present client
    // height. With a page 700 high and a target of 600, for example, the frame becomes 100 lower.
    // The new size arrives later, so the wait below checks for it.
    m_frame->SetSize(wxSize(1024, m_frame->GetSize().y + target - page->GetClientSize().y));
    ASSERT_TRUE(FlushGuiUntil([&] { return page->GetClientSize().y == target; }, m_frame))
        << page->GetClientSize().y << " is not " << target;
    page->Scroll(0, 0);
    FlushGui(m_frame);
    const int visible = page->GetClientSize().y;
    ASSERT_GT(page->GetVirtualSize().y, visible) << "the page scrolls";
    // Its bar shows beside the controls, not only over them while the pointer is near.
    EXPECT_LE(page->GetClientSize().x + 5, page->GetSize().x) << "the scroll bar takes room of its own";
    ASSERT_GT(group->GetPosition().y + group->GetSize().y, visible) << "the group is cut";
    // The button's position is relative to its group, so the group's own position is added to get
    // a position on the page.
    ASSERT_LT(group->GetPosition().y + spindle.GetPosition().y + spindle.GetSize().y, visible)
        << "the button shows whole";

    MachineState& state = m_frame->AttachedMachine().State();
    wxUIActionSimulator sim;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        // Taken anew in each round and before the pointer moves, so any scrolling caused by the
        // press or by the release shows up in the comparison.
        const wxPoint start = page->GetViewStart();
        const wxRect area = spindle.GetScreenRect();
        sim.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
        FlushGui(m_frame);
        sim.MouseDown();
        // Holds the button down until the focus has arrived, since the focus change is what could
        // make the page scroll. Releasing earlier could hide the very movement the case looks for.
        FlushGuiUntil([&] { return spindle.HasFocus(); }, m_frame, std::chrono::seconds(5));
        FlushGui(m_frame);
        sim.MouseUp();
        FlushGuiUntil([&] { return spindle.GetValue() == on; }, m_frame);
        EXPECT_EQ(page->GetViewStart(), start) << "the page did not move";
        EXPECT_EQ(spindle.GetValue(), on);
        RunToEnd();
        // Checks the machine's state besides the button's look, so a toggle that flips without
        // running its command fails. The second round ends with the spindle off again.
        EXPECT_EQ(state.GetModeBit(MsbSpindleCw), on) << "the click ran the spindle command";
    }
}
