/*
 * Drives the macro list dialog and its G-code editor through their real controls, on files in a
 * temporary folder. The fixture points the shared settings at that folder before a dialog is
 * built. Modal dialogs block their caller, so each test queues what should happen inside them
 * beforehand and then presses the button that opens them. The results are checked in the files,
 * the list rows, the modified flag and the stored parameters.
 */
#include "interpreter/gui/MacroDialog.h"
#include "foundation/FakeClock.h"
#include "foundation/UiMessageQueue.h"
#include "interpreter/MacroTable.h"
#include "interpreter/gui/GCodeEditor.h"
#include "interpreter/gui/MacroListCtrl.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterTestSupport.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/RichTextDisplay.h"

#include <wx/button.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class MacroDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The base class may skip the test, but that does not leave this function, so the rest of
        // the setup has to be passed over explicitly.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("macrodlg"));
        fs::create_directory(Macros());
        ASSERT_TRUE(m_parameterFile.Create(m_folder.Path() + "/ParameterTable.txt"));
        // Has to happen before a test builds its dialog, which shows MacroDir in its folder field
        // and labels its rows from the files there.
        TheSettingsStore().EditGeneralSettings([&](GeneralSettings& s) {
            s.MacroDir = Macros();
            s.IconDir = m_folder.Path() + "/icons";
        });
    }
    std::string Macros() const { return m_folder.Path() + "/macros"; }
    void Write(const std::string& name, const std::string& text) const
    {
        paramtest::WriteBytes(Macros() + "/" + name, text);
    }
    static wxWindow* Get(wxWindow& top, const char* name)
    {
        wxWindow* w = wxWindow::FindWindowByName(name, &top);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Selects the row as a click does: the list sends its selection event.
    static void SelectRow(MacroDialog& dialog, int row)
    {
        MacroListCtrl& list = dialog.List();
        list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // The event is sent by hand only when changing the item state did not already make the
        // list take up the row; otherwise the selection would be handled twice.
        if (list.SelectedRow() != row) {
            wxListEvent e(wxEVT_LIST_ITEM_SELECTED, list.GetId());
            e.SetEventObject(&list);
            e.m_itemIndex = row;
            list.ProcessWindowEvent(e);
        }
    }
    // Opens the selected macro with the Edit button; action runs in the editor.
    static void Edit(MacroDialog& dialog, std::function<void(wxDialog&)> action)
    {
        // Queued before the press, because the press returns only after the editor has been closed
        // again.
        Dialogs().Expect("GCode Editor", std::move(action));
        GuiAct::Press(dialog, Get(dialog, "ID_BUTTON3")->GetId());
    }
    static wxStyledTextCtrl& EditorText(wxDialog& editor)
    {
        return dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &editor))->Control();
    }

    TempFolder m_folder;
    ParaFile m_parameterFile;
    UiMessageQueue m_queue;
    FakeClock m_clock;
};

TEST_F(MacroDialogTest, ListShowsEveryMacroWithTheLabelsOfItsFiles)
{
    // The closing bracket belongs to the label text. The label therefore does not end in a quote,
    // and the quotes are kept, as the check of row 3 shows.
    Write("M6.txt", "(#LABEL \"Changer with 8 places\")\nG0\n");
    Write("User02.txt", "#LABEL Park position\n");
    MacroDialog dialog(Frame(), m_parameterFile, m_queue, m_clock);
    MacroListCtrl& list = dialog.List();
    ASSERT_EQ(list.GetItemCount(), 56);
    EXPECT_EQ(list.GetItemText(3, 0), "M6");
    EXPECT_EQ(list.GetItemText(3, 1), "\"Changer with 8 places\")");
    // There is no M3.txt, so the row falls back to its built-in description.
    EXPECT_EQ(list.GetItemText(0, 1), "Spindle start CW");
    // User macros start at row 36, which puts User02 at row 37 and the twentieth at row 55.
    EXPECT_EQ(list.GetItemText(37, 0), "User02");
    EXPECT_EQ(list.GetItemText(37, 1), "Park position");
    EXPECT_EQ(list.GetItemText(55, 1), "User defined macro #20");
    // Edit stays disabled until a row is selected, and no name can be fetched before that either.
    EXPECT_FALSE(Get(dialog, "ID_BUTTON3")->IsEnabled());
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Get(dialog, "ID_TEXTCTRL1"))->GetValue(), Macros());
    std::string name;
    EXPECT_FALSE(list.GetSelectedName(name));
    SelectRow(dialog, 37);
    EXPECT_TRUE(Get(dialog, "ID_BUTTON3")->IsEnabled());
    ASSERT_TRUE(list.GetSelectedName(name));
    EXPECT_EQ(name, "User02");
    Dialogs().Expect("Macros", [](wxDialog& d) {
        SaveScreenshot(&d, "macro_dialog");
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

TEST_F(MacroDialogTest, SavingFromTheEditorCreatesAMissingFileAndRelabelsItsRow)
{
    MacroDialog dialog(Frame(), m_parameterFile, m_queue, m_clock);
    // Row 36 is User01, which has no file yet. The editor must open empty and not report an error.
    SelectRow(dialog, 36);
    Edit(dialog, [](wxDialog& editor) {
        EXPECT_EQ(EditorText(editor).GetText(), "");
        EditorText(editor).SetText("#LABEL Park\nG0 Z50\n");
        SaveScreenshot(&editor, "macro_editor");
        GuiAct::Press(editor, wxID_OK);
    });
    // Written to disk as soon as the editor is saved, while the macro dialog itself is still open;
    // its row takes the new label at the same time.
    EXPECT_EQ(paramtest::ReadBytes(Macros() + "/User01.txt"), "#LABEL Park\nG0 Z50\n");
    EXPECT_EQ(dialog.List().GetItemText(36, 1), "Park");
    EXPECT_TRUE(dialog.IsModified());
}

// A macro file too large to read in place is read on a worker behind a
// progress dialog; Save waits for its whole text.
TEST_F(MacroDialogTest, ALargeMacroFileIsReadOnAWorkerBeforeItCanBeSaved)
{
    std::string text;
    // Stops with the first line that takes the text past InPlaceBytes; a text of exactly that size
    // would not be enough.
    for (int i = 0; text.size() <= GCodeEditor::InPlaceBytes; ++i)
        text += "G1 X" + std::to_string(i % 50) + " F3000\n";
    Write("M3.txt", text);
    MacroDialog dialog(Frame(), m_parameterFile, m_queue, m_clock);
    SelectRow(dialog, 0);
    Edit(dialog, [&](wxDialog& editor) {
        auto* display = dynamic_cast<RichTextDisplay*>(wxWindow::FindWindowByName("ID_CUSTOM1", &editor));
        ASSERT_NE(display, nullptr);
        // The progress object exists only while the load is under way, and Save is disabled for as
        // long.
        ASSERT_NE(display->LoadProgress(), nullptr);
        EXPECT_FALSE(editor.FindWindow(wxID_OK)->IsEnabled());
        // Waiting for the worker is not enough. The end of the job arrives as a message, and no
        // event loop takes it from this queue here, so the test drains the queue and completes the
        // job itself.
        display->WaitForLoad();
        m_queue.Drain([](UiMessage& m) {
            if (auto* job = std::get_if<JobFinished>(&m))
                job->Complete();
        });
        EXPECT_EQ(display->LoadProgress(), nullptr);
        // Compared inside EXPECT_TRUE so that a failure does not print the whole large text.
        EXPECT_TRUE(display->GetText().utf8_string() == text);
        EXPECT_TRUE(editor.FindWindow(wxID_OK)->IsEnabled());
        GuiAct::Press(editor, wxID_CANCEL);
    });
    EXPECT_TRUE(paramtest::ReadBytes(Macros() + "/M3.txt") == text);
}

TEST_F(MacroDialogTest, CancelOrTheCloseBoxInTheEditorWritesNothing)
{
    Write("M3.txt", "M3 S1000\n");
    MacroDialog dialog(Frame(), m_parameterFile, m_queue, m_clock);
    // Row 0 is M3, which has a file, and is left with Cancel. Row 1 is M4, which has none, and is
    // left with the close box. So one pass would show an overwritten file and the other a newly
    // created one.
    for (int row : {0, 1}) {
        SelectRow(dialog, row);
        Edit(dialog, [row](wxDialog& editor) {
            EditorText(editor).SetText("changed\n");
            if (row == 0)
                GuiAct::Press(editor, wxID_CANCEL);
            else
                editor.Close();
        });
    }
    EXPECT_EQ(paramtest::ReadBytes(Macros() + "/M3.txt"), "M3 S1000\n");
    EXPECT_FALSE(fs::exists(Macros() + "/M4.txt"));
    EXPECT_FALSE(dialog.IsModified());
}

TEST_F(MacroDialogTest, AFailedSaveIsReportedAndChangesNothing)
{
    MacroDialog dialog(Frame(), m_parameterFile, m_queue, m_clock);
    const std::string gone = m_folder.Path() + "/gone";
    // Points the dialog at a folder that does not exist, so the save from the editor has to fail.
    GuiAct::SetText(dialog, Get(dialog, "ID_TEXTCTRL1")->GetId(), gone);
    SelectRow(dialog, 3);
    Dialogs().Expect("GCode Editor", [](wxDialog& editor) {
        EditorText(editor).SetText("M6\n");
        GuiAct::Press(editor, wxID_OK);
    });
    // The error box carries the same title as the macro dialog, so the handler checks the window
    // class to tell them apart. It is queued second because it appears after the editor's OK.
    Dialogs().Answer("Macros", wxID_OK,
                     [](wxDialog& box) { EXPECT_NE(box.GetClassInfo()->GetClassName(), wxString("MacroDialog")); });
    GuiAct::Press(dialog, Get(dialog, "ID_BUTTON3")->GetId());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the failure was shown";
    // The save must not create the missing folder to make room for the file.
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(dialog.IsModified());
    EXPECT_EQ(dialog.List().GetItemText(3, 1), "Automatic tool change");
}

TEST_F(MacroDialogTest, FoldersAreStoredOnSaveOnly)
{
    const std::string other = m_folder.Path() + "/other";
    fs::create_directory(other);
    paramtest::WriteBytes(other + "/M5.txt", "#LABEL Other stop\n");
    // Cancel has to run first: the second pass expects to be offered the original folder again,
    // which holds only if the first pass stored nothing.
    for (int code : {wxID_CANCEL, wxID_OK}) {
        MacroDialog dialog(Frame(), m_parameterFile, m_queue, m_clock);
        wxString offered;
        // Stands in for the system's folder dialog and records the folder it was asked to start
        // in.
        dialog.SetFolderChooser([&](const wxString&, const wxString& start, wxString& chosen) {
            offered = start;
            chosen = wxString::FromUTF8(other);
            return true;
        });
        GuiAct::Press(dialog, Get(dialog, "ID_BUTTON1")->GetId());
        EXPECT_EQ(offered.utf8_string(), Macros());
        EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Get(dialog, "ID_TEXTCTRL1"))->GetValue().utf8_string(), other);
        // The list is read again as soon as the folder is chosen, before anything is stored: row 2
        // is M5 and shows the label from the other folder.
        EXPECT_EQ(dialog.List().GetItemText(2, 1), "Other stop");
        Dialogs().Expect("Macros", [code](wxDialog& d) { GuiAct::Press(d, code); });
        EXPECT_EQ(dialog.ShowModal(), code);
        EXPECT_EQ(TheGeneralSettings()->MacroDir, code == wxID_OK ? other : Macros());
    }
    // A second ParaFile reads the table from disk, so this checks what was written and not what
    // m_parameterFile holds in memory.
    ParaFile written;
    ASSERT_TRUE(written.Open(m_folder.Path() + "/ParameterTable.txt"));
    std::string value;
    ASSERT_TRUE(written.GetValue("MacroDir", value));
    EXPECT_EQ(value, other);
}

TEST_F(MacroDialogTest, EditorsRememberTheirPlacesApart)
{
    GuiParameters& gui = TheGuiParameters();
    // Clears places remembered earlier; otherwise the check that the program editor has none yet
    // could fail.
    gui.ResetWindowPositions();
    GCodeEditor macroEditor(Frame(), GCodeEditor::MacroWindow, m_queue, m_clock);
    Dialogs().Expect("GCode Editor", [](wxDialog& d) {
        d.SetSize(520, 410);
        d.Close();
    });
    EXPECT_EQ(macroEditor.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(gui.windowRects[GCodeEditor::MacroWindow].valid);
    EXPECT_EQ(gui.windowRects[GCodeEditor::MacroWindow].width, 520);
    EXPECT_FALSE(gui.windowRects[GCodeEditor::NcProgramWindow].valid);

    GCodeEditor programEditor(Frame(), GCodeEditor::NcProgramWindow, m_queue, m_clock);
    Dialogs().Expect("GCode Editor", [](wxDialog& d) {
        // The second editor must not open with the width the first one has just stored.
        EXPECT_NE(d.GetSize().x, 520);
        d.SetSize(480, 300);
        GuiAct::Press(d, wxID_CANCEL);
    });
    programEditor.ShowModal();
    EXPECT_EQ(gui.windowRects[GCodeEditor::MacroWindow].width, 520);
    EXPECT_EQ(gui.windowRects[GCodeEditor::NcProgramWindow].width, 480);
}

TEST_F(MacroDialogTest, SaveIsOfferedOnlyForATextThatCanBeWrittenBack)
{
    Write("G81.txt", "G0\nG0\nG0\nG0\nG0\n");
    // The file has more than two lines, so under the limit of 2 it cannot be edited as a whole,
    // and saving would lose the rest. Under 100 it fits.
    for (int limit : {100, 2}) {
        GCodeEditor editor(Frame(), GCodeEditor::MacroWindow, m_queue, m_clock);
        // Set before the load, which is measured against it.
        editor.Display().SetEditLimit(limit);
        editor.Display().LoadFile(wxString::FromUTF8(Macros() + "/G81.txt"), false);
        Dialogs().Expect("GCode Editor", [limit](wxDialog& d) {
            EXPECT_EQ(d.FindWindow(wxID_OK)->IsEnabled(), limit == 100);
            GuiAct::Press(d, wxID_CANCEL);
        });
        EXPECT_EQ(editor.ShowModal(), wxID_CANCEL);
    }
}

} // namespace
