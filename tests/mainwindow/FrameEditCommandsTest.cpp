/*
 * Drives FrameEditCommands through its public calls, with a recording host in place of the main
 * window. The fixture hands the commands callbacks that note loads, rebuilds, tool visibility and
 * file-watch suppression, plus switches for a busy machine and a denied right. A test sets those
 * fields, queues the dialogs it expects, calls a command, then checks the files on disk and what
 * was recorded. External editors are real child processes: their completion arrives through
 * m_queue, so a test has to wait and drain before it looks at the result.
 */
#include "mainwindow/gui/FrameEditCommands.h"
#include "foundation/FakeClock.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/MachineState.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterTestSupport.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "tools/ToolFixtures.h"
#include "widgets/gui/RichTextDisplay.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stc/stc.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class FrameEditCommandsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested here
        // before the frame is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("frameedit"));
        // The teach-in log lives in this folder under XDG_DATA_HOME. It must exist because the
        // tests write TeachLog.txt straight into it.
        fs::create_directories(DataFolder() + "/dodizor2");
        setenv("XDG_DATA_HOME", DataFolder().c_str(), 1);
        ASSERT_TRUE(m_parameterFile.Create(Path("ParameterTable.txt")));
        ASSERT_TRUE(m_toolFile.Create(Path("ToolTable.txt")));
        // These parameters are global to the process, so values left by an earlier test are
        // overwritten. The "/start" folder serves as a marker for the folder the save dialog is
        // offered.
        TheGuiParameters().externalEditor = false;
        TheGuiParameters().externalEditorPath.clear();
        TheGuiParameters().ncFilePath = "/start";
        FrameEditCommands::Host host;
        host.refuseWhileBusy = [this] { return m_busy; };
        host.programFile = [this] { return m_program; };
        host.load = [this](const std::string& path) { m_loads.push_back(path); };
        host.rebuildToolPath = [this] { ++m_rebuilds; };
        host.setToolVisible = [this](int tool, bool visible) { m_visible[tool] = visible; };
        // With m_deniedRight at 0 the fixture's tests count every right as granted; setting it to
        // one id refuses that right alone.
        host.rights = [this](int id) { return id != m_deniedRight; };
        host.suppressFileEvent = [this] { ++m_suppressed; };
        host.machine = &MachineState::Sim();
        host.parameterFile = &m_parameterFile;
        host.toolFile = &m_toolFile;
        host.tools = &m_tools;
        // The host's callbacks capture this fixture and its pointers lead to fixture members, so
        // the commands must be gone before those members are.
        m_commands = std::make_unique<FrameEditCommands>(*Frame(), m_queue, m_clock, std::move(host));
        // Stands in for the save dialog. An empty m_newFile plays the cancelled dialog; otherwise
        // that path is returned with its parent as the chosen folder, so "<folder>/part.nc" gives
        // "<folder>".
        m_commands->SetSavePathAsker([this](const wxString& folder, wxString& path, wxString& chosenFolder) {
            m_offeredFolder = folder.utf8_string();
            if (m_newFile.empty())
                return false;
            path = wxString::FromUTF8(m_newFile);
            chosenFolder = wxString::FromUTF8(fs::path(m_newFile).parent_path().string());
            return true;
        });
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when m_commands may still be null. A
        // running editor script is waited for because it still writes into the temporary folder.
        if (m_commands)
            m_commands->WaitForExternalEditor();
        // Reset by hand, before the base class tears down the GUI: the commands were built on its
        // frame, and as a member they would otherwise outlive that step.
        m_commands.reset();
        GuiTest::TearDown();
    }
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }
    std::string DataFolder() const { return m_folder.Path() + "/data"; }
    std::string TeachLog() const { return DataFolder() + "/dodizor2/TeachLog.txt"; }
    // The search starts at the given dialog, so an editor opened on top of another dialog yields
    // its own text control.
    static wxStyledTextCtrl& EditorText(wxDialog& editor)
    {
        return dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &editor))->Control();
    }
    // An external editor: a script that appends a line to the file it is given.
    std::string Editor()
    {
        // The blank in the name is deliberate: the configured path has to reach the system as one
        // program name, not be split into a command and an argument.
        const std::string script = Path("my editor.sh");
        paramtest::WriteBytes(script, "#!/bin/sh\necho 'G1 X5' >> \"$1\"\n");
        // A freshly written file has no execute permission, and without it the script could not be
        // started.
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    // Lets the external editor end and runs what its end queued.
    void FinishExternalEditor()
    {
        m_commands->WaitForExternalEditor();
        m_queue.Drain([](UiMessage& message) {
            if (auto* finished = std::get_if<JobFinished>(&message))
                finished->Complete();
        });
    }

    // Constructed with the fixture, thus before SetUp overwrites the variable, and destroyed after
    // the members declared below it.
    SavedEnvironment m_environment{"XDG_DATA_HOME"};
    TempFolder m_folder;
    ParaFile m_parameterFile, m_toolFile;
    ToolTable m_tools;
    UiMessageQueue m_queue;
    FakeClock m_clock;
    std::unique_ptr<FrameEditCommands> m_commands;
    bool m_busy = false;
    int m_deniedRight = 0;
    std::string m_program, m_newFile, m_offeredFolder;
    std::vector<std::string> m_loads;
    int m_rebuilds = 0;
    int m_suppressed = 0;
    std::map<int, bool> m_visible;
};

TEST_F(FrameEditCommandsTest, NewProgramStartsWithItsHeaderIsSavedAsTypedAndLoaded)
{
    m_newFile = Path("part.nc");
    Dialogs().Expect("GCode Editor", [](wxDialog& d) {
        wxStyledTextCtrl& text = EditorText(d);
        // The new text consists of the header comment, then a line holding only the percent sign
        // that marks the program start, with the caret behind it.
        EXPECT_TRUE(text.GetText().StartsWith("(NC-Program created by ")) << text.GetText();
        EXPECT_TRUE(text.GetText().EndsWith("\n%\n")) << text.GetText();
        // Typed where the caret waits: behind the start mark.
        text.AddText(wxString::FromUTF8("G1 X2 (Fr\xC3\xA4se)\n"));
        EXPECT_TRUE(text.GetText().EndsWith("%\nG1 X2 (Fr\xC3\xA4se)\n")) << text.GetText();
        GuiAct::Press(d, wxID_OK);
    });
    m_commands->CreateNcFile();
    EXPECT_EQ(m_offeredFolder, "/start");
    EXPECT_EQ(TheGuiParameters().ncFilePath, m_folder.Path());
    const std::string text = paramtest::ReadBytes(m_newFile);
    // Position 0 means the saved file begins with the header; the check below finds the umlaut as
    // the same two UTF-8 bytes that were typed.
    EXPECT_EQ(text.find("(NC-Program created by "), 0u);
    EXPECT_NE(text.find("G1 X2 (Fr\xC3\xA4se)\n"), std::string::npos) << text;
    EXPECT_EQ(m_loads, std::vector<std::string>{m_newFile});
}

// Goes through three ways to stop: no path chosen, the editor closed, and a busy machine. The busy
// calls have no dialog queued, as they must return before opening one.
TEST_F(FrameEditCommandsTest, CancelAnywhereCreatesAndLoadsNothing)
{
    m_commands->CreateNcFile(); // the save dialog cancelled
    m_newFile = Path("part.nc");
    Dialogs().Expect("GCode Editor", [](wxDialog& d) { d.Close(); });
    m_commands->CreateNcFile();
    EXPECT_FALSE(fs::exists(m_newFile));
    m_busy = true;
    m_commands->CreateNcFile();
    m_commands->EditProgram();
    m_commands->OpenTrajectorySettings();
    EXPECT_TRUE(m_loads.empty());
    // The folder is remembered as soon as a path is chosen, so it has moved on from "/start"
    // although the editor was then closed without saving.
    EXPECT_EQ(TheGuiParameters().ncFilePath, m_folder.Path());
}

TEST_F(FrameEditCommandsTest, TeachInFileIsTakenOverWithoutHeaderOrKeptWhenDeclined)
{
    // Each pass writes the log anew. Declining gives a program with the header and leaves the log
    // in place; accepting fills the editor with the log's lines, without a header, and the log is
    // gone afterwards.
    for (int answer : {wxID_NO, wxID_YES}) {
        paramtest::WriteBytes(TeachLog(), "G1 X1 Y1\nG1 X2 Y2\n");
        m_newFile = Path(answer == wxID_YES ? "taught.nc" : "plain.nc");
        Dialogs().Answer("Create NC-File", answer);
        Dialogs().Expect("GCode Editor", [answer](wxDialog& d) {
            const wxString text = EditorText(d).GetText();
            EXPECT_EQ(text.StartsWith("(NC-Program created by "), answer == wxID_NO) << text;
            EXPECT_EQ(text.Contains("G1 X2 Y2"), answer == wxID_YES) << text;
            GuiAct::Press(d, wxID_OK);
        });
        m_commands->CreateNcFile();
        EXPECT_EQ(fs::exists(TeachLog()), answer == wxID_NO);
    }
    // An exact comparison: the taught lines are saved unaltered, with nothing added before or
    // after them.
    EXPECT_EQ(paramtest::ReadBytes(Path("taught.nc")), "G1 X1 Y1\nG1 X2 Y2\n");
    EXPECT_EQ(m_loads.size(), 2u);
}

// The header is written to disk before the script starts, since the script only appends. Creating
// and editing both load the program after the editor's completion was handled, not at the start.
TEST_F(FrameEditCommandsTest, ExternalEditorGetsTheNewFileAndItIsLoadedWhenTheEditorEnds)
{
    TheGuiParameters().externalEditor = true;
    TheGuiParameters().externalEditorPath = Editor();
    m_newFile = Path("new program.nc");
    m_commands->CreateNcFile();
    FinishExternalEditor();
    const std::string text = paramtest::ReadBytes(m_newFile);
    EXPECT_EQ(text.find("(NC-Program created by "), 0u);
    // The appended line is six characters long including its line break, so the last six
    // characters show that the script ran on this very file.
    EXPECT_EQ(text.substr(text.size() - 6), "G1 X5\n");
    EXPECT_EQ(m_loads, std::vector<std::string>{m_newFile});

    m_program = m_newFile;
    m_commands->EditProgram();
    EXPECT_EQ(m_loads.size(), 1u) << "not before the editor has ended";
    FinishExternalEditor();
    EXPECT_EQ(m_loads.size(), 2u);
    // The text read earlier already ends with the line from the first run; the second run adds
    // exactly one more.
    EXPECT_EQ(paramtest::ReadBytes(m_newFile), text + "G1 X5\n");
}

TEST_F(FrameEditCommandsTest, AnExternalEditorThatCannotStartLoadsOnlyForEditing)
{
    TheGuiParameters().externalEditor = true;
    // No file exists at this path, so starting the editor fails.
    TheGuiParameters().externalEditorPath = Path("no editor");
    m_newFile = Path("new.nc");
    m_commands->CreateNcFile();
    EXPECT_TRUE(fs::exists(m_newFile)) << "the header file stays";
    EXPECT_TRUE(m_loads.empty());
    m_program = m_newFile;
    // Editing an existing program loads it even though no editor ran, and does so at once: nothing
    // is waited for or drained here.
    m_commands->EditProgram();
    EXPECT_EQ(m_loads, std::vector<std::string>{m_newFile});
}

// An external editor writes wherever it is pointed: it is not started on a
// macro, for a new file or the loaded program.
TEST_F(FrameEditCommandsTest, TheExternalEditorIsNotStartedOnAMacro)
{
    const std::string macros = Path("macros");
    fs::create_directories(macros);
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = macros; });
    const std::string macro = macros + "/M6.txt";
    paramtest::WriteBytes(macro, "M0\n");
    TheGuiParameters().externalEditor = true;
    TheGuiParameters().externalEditorPath = Editor();
    m_newFile = macro;
    // The refusal is announced by a message box, once for the new file and once for the loaded
    // program. The pending count of 0 further down proves that both were shown.
    Dialogs().Answer("Protected folder", wxID_OK);
    m_commands->CreateNcFile();
    m_program = macro;
    Dialogs().Answer("Protected folder", wxID_OK);
    m_commands->EditProgram();
    EXPECT_FALSE(m_commands->ExternalEditorRunning());
    // Run although no editor should be active: had one been started, its write and its load would
    // be finished before the checks that follow.
    FinishExternalEditor();
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(paramtest::ReadBytes(macro), "M0\n");
    EXPECT_TRUE(m_loads.empty());
}

TEST_F(FrameEditCommandsTest, EditProgramReloadsWhateverTheEditorDidAndNeedsItsRight)
{
    m_commands->EditProgram(); // no program: nothing opens
    m_program = Path("loaded.nc");
    paramtest::WriteBytes(m_program, "G0 X1\n");
    // With the right denied the call ends without a dialog and without a load, although a program
    // is now set.
    m_deniedRight = FrameEditCommands::RightEditProgram;
    m_commands->EditProgram();
    EXPECT_TRUE(m_loads.empty());
    m_deniedRight = 0;
    Dialogs().Expect("GCode Editor", [](wxDialog& d) {
        EXPECT_EQ(EditorText(d).GetText(), "G0 X1\n");
        EditorText(d).SetText("changed\n");
        // Cancel discards the changed text, so the file keeps its bytes, yet the program is still
        // loaded once.
        GuiAct::Press(d, wxID_CANCEL);
    });
    m_commands->EditProgram();
    EXPECT_EQ(paramtest::ReadBytes(m_program), "G0 X1\n");
    EXPECT_EQ(m_loads, std::vector<std::string>{m_program});
}

// The file watch is told before the editor can write the program, and only
// when the edit goes ahead.
TEST_F(FrameEditCommandsTest, EditProgramSuppressesTheFileWatchBeforeItsOwnSave)
{
    m_program = Path("loaded.nc");
    paramtest::WriteBytes(m_program, "G0 X1\n");
    struct Refusal {
        bool busy;
        int denied;
    };
    // One refusal per cause: a busy machine with the right granted, then an idle machine without
    // the right. Neither may touch the suppression counter.
    for (const Refusal r : {Refusal{true, 0}, Refusal{false, FrameEditCommands::RightEditProgram}}) {
        m_busy = r.busy;
        m_deniedRight = r.denied;
        m_commands->EditProgram();
    }
    EXPECT_EQ(m_suppressed, 0) << "refused edits write nothing";
    m_busy = false;
    m_deniedRight = 0;
    Dialogs().Expect("GCode Editor", [&](wxDialog& d) {
        // Checked while the editor is still open, which fixes the order: suppress first, save
        // afterwards. The same count after the call shows it happened just once.
        EXPECT_EQ(m_suppressed, 1) << "before the save";
        EditorText(d).SetText("G0 X2\n");
        GuiAct::Press(d, wxID_OK);
    });
    m_commands->EditProgram();
    EXPECT_EQ(paramtest::ReadBytes(m_program), "G0 X2\n");
    EXPECT_EQ(m_suppressed, 1);
    EXPECT_EQ(m_loads, std::vector<std::string>{m_program});
}

// Confirming the dialog has three effects: F goes from 100 to the configured 650, the tool path is
// rebuilt once, and tool 3 is reported as hidden.
TEST_F(FrameEditCommandsTest, TrajectorySettingsReplaceFeedRebuildAndHideDeselectedTools)
{
    TheSettingsStore().EditGeneralSettings([](GeneralSettings& s) {
        s.DefaultRotDia = 30;
        s.ReplaceFby = 650;
    });
    m_tools.AddTool(MakeTool(3, 0, "Mill"));
    MachineState::Sim().SetLetterVar('F', 100);
    Dialogs().Expect("Trajectory Settings", [](wxDialog& d) {
        GuiAct::Check(*wxWindow::FindWindowByName("ID_CHECKBOX2", &d), true);
        GuiAct::Check(*wxWindow::FindWindowByName("ID_CHECKBOX4", &d), false);
        GuiAct::Press(d, wxID_OK);
    });
    m_commands->OpenTrajectorySettings();
    EXPECT_EQ(MachineState::Sim().GetLetterVar('F'), 650);
    // The simulated machine state is shared beyond this test, so the feed is put back to 0.
    MachineState::Sim().SetLetterVar('F', 0);
    EXPECT_EQ(m_rebuilds, 1);
    EXPECT_EQ(m_visible, (std::map<int, bool>{{3, false}}));
}

TEST_F(FrameEditCommandsTest, AChangedMacroReloadsTheLoadedProgram)
{
    TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) { s.MacroDir = m_folder.Path(); });
    m_program = Path("loaded.nc");
    // Opening and leaving the macro list without an edit must not reload the program.
    Dialogs().Expect("Macros", [](wxDialog& d) { GuiAct::Press(d, wxID_CANCEL); });
    m_commands->OpenMacros();
    EXPECT_TRUE(m_loads.empty());
    Dialogs().Expect("Macros", [](wxDialog& d) {
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL1", &d));
        // Row 2 is the entry for M5, as the file written at the end shows.
        list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Queued from inside the outer dialog's handler and before the button is pressed, because
        // that press opens the editor on top of the macro list.
        Dialogs().Expect("GCode Editor", [](wxDialog& editor) {
            EditorText(editor).SetText("M5\n");
            GuiAct::Press(editor, wxID_OK);
        });
        GuiAct::Press(d, wxWindow::FindWindowByName("ID_BUTTON3", &d)->GetId());
        // The list itself is left with Cancel, yet the program is reloaded: the macro was already
        // saved by the inner editor.
        GuiAct::Press(d, wxID_CANCEL);
    });
    m_commands->OpenMacros();
    EXPECT_EQ(paramtest::ReadBytes(Path("M5.txt")), "M5\n");
    EXPECT_EQ(m_loads, std::vector<std::string>{m_program});
}

} // namespace

namespace {

TEST_F(FrameEditCommandsTest, MacrosOpenOnlyWhileTheMachineIsIdle)
{
    m_busy = true;
    m_commands->OpenMacros(); // refused: no dialog may open
    EXPECT_TRUE(Dialogs().Seen().empty());
    m_busy = false;
    // The same call as before, now idle: the list opens, and it is the only dialog seen in the
    // whole test.
    Dialogs().Answer("Macros", wxID_CANCEL);
    m_commands->OpenMacros();
    EXPECT_EQ(Dialogs().Seen(), std::vector<std::string>{"Macros"});
}

} // namespace
