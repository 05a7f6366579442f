// The tool list: rows, icons and headers per machine kind, the selection
// through re-sorts and edits, the add/edit/remove flows with the Tool Data
// dialog answered by script, "Move ATC" and the CSV export's failure.

#include "tools/gui/ToolListDialog.h"
#include "tools/gui/ToolListCtrl.h"

#include "ToolGuiFixture.h"
#include "foundation/MacroFolders.h"
#include "support/TempFolder.h"
#include "support/gui/Screenshot.h"
#include "tools/ToolChanger.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <filesystem>
#include <fstream>

namespace {

class ToolListDialogTest : public ToolGuiTest {
protected:
    void SetUp() override
    {
        ToolGuiTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_macros.Create("dz_toolmacros_"));
        Utils::SetMacroFolder(m_macros.Path());
        m_table.AddTool(Tool(1, 0, "Mill 6", 1, 6));
        m_table.AddTool(Tool(2, 0, "Custom", 0, 3));
        m_table.AddTool(Tool(4, 2, "Drill", 2, 2.5));
        m_table.AddTool(Tool(123456, 0, "Ball", 3, 10));
    }
    void WriteAtcMacro() { std::ofstream(m_macros.Path() + "/M61.txt") << "M0\n"; }
    static wxButton* Button(wxWindow& top, int id) { return dynamic_cast<wxButton*>(top.FindWindow(id)); }
    static std::string SelectedName(ToolListCtrl& list)
    {
        const int row = list.Rows().SelectedRow();
        return row < 0 ? "<none>" : Cell(list, row, 3);
    }

    TempFolder m_macros;
    RecordingChanger m_changer;
};

TEST_F(ToolListDialogTest, MillingRowsIconsAndMoveAtc)
{
    SetMachine(0);
    {
        ToolListDialog dialog(Frame(), m_table, &m_changer);
        EXPECT_FALSE(Button(dialog, ToolListDialog::ID_MOVE_ATC)->IsShown()) << "no M61.txt";
    }
    WriteAtcMacro();
    ToolListDialog dialog(Frame(), m_table, &m_changer);
    dialog.Show();
    FlushGui(&dialog);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Tool List");
    EXPECT_TRUE(Button(dialog, ToolListDialog::ID_MOVE_ATC)->IsShown());
    ToolListCtrl& list = dialog.List();
    ASSERT_EQ(list.GetItemCount(), 4);
    wxListItem header;
    list.GetColumn(4, header);
    EXPECT_EQ(header.GetText().utf8_string(), "Dia1");
    EXPECT_EQ(Cell(list, 0, 1), "1");
    EXPECT_EQ(Cell(list, 0, 4), "6.0");
    EXPECT_EQ(Cell(list, 2, 4), "2.5");
    EXPECT_EQ(IconOf(list, 0), 1);
    EXPECT_EQ(IconOf(list, 1), 20) << "custom shows the question mark";
    EXPECT_GT(list.GetColumnWidth(1), list.GetColumnWidth(2)) << "the wide number widens T#";
    EXPECT_FALSE(Button(dialog, ToolListDialog::ID_EDIT)->IsEnabled());
    EXPECT_FALSE(Button(dialog, ToolListDialog::ID_REMOVE)->IsEnabled());

    ClickRow(list, 2); // tool 4 at place 2
    EXPECT_TRUE(Button(dialog, ToolListDialog::ID_EDIT)->IsEnabled());
    wxCommandEvent move(wxEVT_BUTTON, ToolListDialog::ID_MOVE_ATC);
    Button(dialog, ToolListDialog::ID_MOVE_ATC)->ProcessWindowEvent(move);
    EXPECT_EQ(m_changer.calls, (std::vector<std::string>{"#0=2", "M61"}));
    const wxImage shot = SaveScreenshot(&dialog);
    EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth() / 2, shot.GetHeight() / 2)));
}

TEST_F(ToolListDialogTest, PlasmaIsAMaterialListWithoutMoveAtc)
{
    SetMachine(5);
    WriteAtcMacro();
    ToolListDialog dialog(Frame(), m_table, &m_changer);
    dialog.Show();
    FlushGui(&dialog);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Material List");
    EXPECT_FALSE(Button(dialog, ToolListDialog::ID_MOVE_ATC)->IsShown());
    const char* const headers[] = {"Kerf", "MatH", "P.ht.", "Pdel.", "Curr", "Def.F", "Pres.", "Mat.", "Life", "Used"};
    for (int f = 0; f < 10; ++f) {
        wxListItem header;
        dialog.List().GetColumn(4 + f, header);
        EXPECT_EQ(header.GetText().utf8_string(), headers[f]);
    }
    SaveScreenshot(&dialog);
}

TEST_F(ToolListDialogTest, MaterialColumnShowsAndSortsTheMaterialText)
{
    // As the Tool Data dialog stores a plasma material: the text, with a
    // number left over in the same field on other machines.
    const std::pair<int, const char*> materials[] = {{1, "Steel"}, {2, "Aluminium"}, {4, "Copper"}, {123456, "Brass"}};
    for (const auto& [number, text] : materials) {
        ToolRecord t;
        ASSERT_TRUE(m_table.GetTool(t, number, number == 4 ? 2 : 0));
        t.material = text;
        t.maxRpm = 24000 - number % 1000;
        m_table.AddTool(t);
    }
    for (int kind : {5, 6, 0}) {
        SCOPED_TRACE(kind);
        SetMachine(kind);
        ToolListDialog dialog(Frame(), m_table, &m_changer);
        ToolListCtrl& list = dialog.List();
        ASSERT_EQ(list.GetItemCount(), 4);
        const int column = 4 + 7;
        wxListEvent click(wxEVT_LIST_COL_CLICK, list.GetId());
        click.SetEventObject(&list);
        click.m_col = column;
        list.ProcessWindowEvent(click);
        std::vector<std::string> shown;
        for (int row = 0; row < 4; ++row)
            shown.push_back(Cell(list, row, column));
        if (kind == 0)
            EXPECT_EQ(shown, (std::vector<std::string>{"23544.0", "23996.0", "23998.0", "23999.0"}));
        else
            EXPECT_EQ(shown, (std::vector<std::string>{"Aluminium", "Brass", "Copper", "Steel"}));
    }
}

TEST_F(ToolListDialogTest, ResortAndUsedOnlyKeepTheSelectedTool)
{
    SetMachine(0);
    m_table.SetToolUsed(4);
    m_table.SetToolUsed(1);
    ToolListDialog dialog(Frame(), m_table);
    dialog.Show();
    ToolListCtrl& list = dialog.List();
    ClickRow(list, 2);
    ASSERT_EQ(SelectedName(list), "Drill");
    for (int column : {3, 4, 0, 1}) {
        ClickColumn(list, column);
        EXPECT_EQ(SelectedName(list), "Drill") << column;
        EXPECT_TRUE(list.GetItemState(list.Rows().SelectedRow(), wxLIST_STATE_SELECTED)) << "marked visibly";
    }
    ClickColumn(list, 4); // Drill has the smallest diameter: row 2 becomes row 0
    // The operator sees the mark on the tool's new row, not on the old one.
    FlushGui(&dialog);
    const wxImage shot = SaveScreenshot(&dialog);
    wxRect marked, old;
    ASSERT_TRUE(list.GetItemRect(list.Rows().SelectedRow(), marked));
    ASSERT_TRUE(list.GetItemRect(2, old));
    ASSERT_NE(list.Rows().SelectedRow(), 2);
    const auto onShot = [&](wxRect r) {
        r.Deflate(0, 2);
        r.Offset(list.GetScreenPosition() - dialog.GetScreenPosition());
        return r;
    };
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    EXPECT_GT(ShareNear(shot, onShot(marked), highlight), 0.3);
    EXPECT_LT(ShareNear(shot, onShot(old), highlight), 0.05);
    ClickColumn(list, 3);
    EXPECT_EQ(Cell(list, 0, 3), "Ball");
    dialog.SetUsedToolsOnly(true);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(SelectedName(list), "Drill");
    ClickRow(list, 1);
    ASSERT_EQ(SelectedName(list), "Mill 6");
    m_table.SetToolUsed(2);
    dialog.SetUsedToolsOnly(false);
    EXPECT_EQ(SelectedName(list), "Mill 6");
    EXPECT_TRUE(Button(dialog, ToolListDialog::ID_REMOVE)->IsEnabled());
}

TEST_F(ToolListDialogTest, RemoveClearsTheSelectionAndMarksTheTableChanged)
{
    SetMachine(0);
    ToolListDialog dialog(Frame(), m_table);
    dialog.Show();
    EXPECT_FALSE(dialog.IsTableChanged());
    ClickRow(dialog.List(), 1);
    wxCommandEvent remove(wxEVT_BUTTON, ToolListDialog::ID_REMOVE);
    Button(dialog, ToolListDialog::ID_REMOVE)->ProcessWindowEvent(remove);
    EXPECT_EQ(m_table.GetCount(), 3);
    EXPECT_EQ(dialog.List().GetItemCount(), 3);
    EXPECT_EQ(SelectedName(dialog.List()), "<none>") << "not the tool that moved up";
    EXPECT_FALSE(Button(dialog, ToolListDialog::ID_EDIT)->IsEnabled());
    EXPECT_FALSE(Button(dialog, ToolListDialog::ID_REMOVE)->IsEnabled());
    EXPECT_TRUE(dialog.IsTableChanged());
}

TEST_F(ToolListDialogTest, EditOntoAnotherToolsKeyAsksAndCancelKeepsTheRecord)
{
    SetMachine(0);
    ToolListDialog dialog(Frame(), m_table);
    dialog.Show();
    ClickRow(dialog.List(), 0); // tool 1
    // Cancel in the Tool Data dialog: nothing changes.
    Dialogs().Expect("Tool Data", [](wxDialog& d) {
        Type(d, "toolName", "changed");
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxCommandEvent edit(wxEVT_BUTTON, ToolListDialog::ID_EDIT);
    Button(dialog, ToolListDialog::ID_EDIT)->ProcessWindowEvent(edit);
    ToolRecord r;
    ASSERT_TRUE(m_table.GetTool(r, 1, 0));
    EXPECT_EQ(r.name, "Mill 6");
    EXPECT_FALSE(dialog.IsTableChanged());

    // Another tool's number asks the overwrite question; No keeps both.
    Dialogs().Expect("Tool Data", [](wxDialog& d) {
        Type(d, "toolNumber", "2");
        GuiAct::Press(d, wxID_OK);
    });
    Dialogs().Answer("Add Tool", wxID_NO);
    Button(dialog, ToolListDialog::ID_EDIT)->ProcessWindowEvent(edit);
    ASSERT_TRUE(m_table.GetTool(r, 2, 0));
    EXPECT_EQ(r.name, "Custom");
    EXPECT_EQ(m_table.GetCount(), 4);

    // Add copies the selected tool under the lowest free number.
    Dialogs().Expect("Tool Data", [](wxDialog& d) {
        EXPECT_EQ(TextOf(d, "toolNumber"), "3");
        GuiAct::Press(d, wxID_OK);
    });
    wxCommandEvent add(wxEVT_BUTTON, ToolListDialog::ID_ADD);
    Button(dialog, ToolListDialog::ID_ADD)->ProcessWindowEvent(add);
    ASSERT_TRUE(m_table.GetTool(r, 3, 0));
    EXPECT_EQ(r.name, "Mill 6");
    EXPECT_EQ(SelectedName(dialog.List()), "Mill 6");
    int t = 0, p = 0;
    ASSERT_TRUE(dialog.List().GetSelectedTool(t, p));
    EXPECT_EQ(t, 3) << "the new tool is selected";
    EXPECT_TRUE(dialog.IsTableChanged());
}

// Each "Save as .csv" chooser asks before it replaces the file picked there.
TEST_F(ToolListDialogTest, SaveAsCsvAsksBeforeReplacingTheFileChosen)
{
    SetMachine(0);
    ToolListDialog dialog(Frame(), m_table);
    for (const int id : {ToolListDialog::ID_CSV, ToolListDialog::ID_CSV_ESTLCAM, ToolListDialog::ID_CSV_SMARTWOP}) {
        SCOPED_TRACE(id);
        bool asks = false;
        Dialogs().Answer("wxFileDialog", wxID_CANCEL, [&](wxDialog& chooser) {
            asks = chooser.HasFlag(wxFD_SAVE) && chooser.HasFlag(wxFD_OVERWRITE_PROMPT);
        });
        wxCommandEvent save(wxEVT_BUTTON, id);
        Button(dialog, id)->ProcessWindowEvent(save);
        EXPECT_EQ(Dialogs().Pending(), 0u);
        EXPECT_TRUE(asks);
    }
}

TEST_F(ToolListDialogTest, FailedExportSaysSoAndLeavesNoFile)
{
    SetMachine(0);
    ToolListDialog dialog(Frame(), m_table);
    const std::string path = m_macros.Path() + "/missing/tools.csv";
    Dialogs().Answer("Message", wxID_OK, [&](wxDialog& d) {
        auto* box = dynamic_cast<wxMessageDialog*>(&d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetMessage().utf8_string(), "Could not open file " + path);
    });
    EXPECT_FALSE(dialog.ExportCsvTo(path, ToolCsvWriter::Plain));
    const std::string good = m_macros.Path() + "/tools.csv";
    EXPECT_TRUE(dialog.ExportCsvTo(good, ToolCsvWriter::EstlCam));
    std::ifstream in(good);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("Name;Paramset;", 0), 0u);
}

} // namespace
