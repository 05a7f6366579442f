// The plot import's tool selection: the global tool and a pen's tool are
// both picked from the tool table; Cancel in the selection changes nothing.
#include "import/HPGL_Parser.h"
#include "import/HpglPen.h"
#include "import/gui/HPGL_Import.h"
#include "import/gui/PenListCtrl.h"
#include "parameters/ParaFile.h"
#include "support/TempFolder.h"
#include "tools/ToolGuiFixture.h"
#include "tools/gui/SelectToolDialog.h"
#include "tools/gui/ToolListCtrl.h"

#include <wx/radiobox.h>

#include <fstream>

namespace {

// Picks a row of the tool table (row 0 is "no tool") and confirms or cancels.
ModalDialogScript::Action Pick(long row, bool ok)
{
    // Row and button are captured by value because the action runs only when the dialog opens,
    // after Pick has returned. The cast to a reference throws if another kind of dialog turns up.
    return [row, ok](wxDialog& select) {
        ClickRow(dynamic_cast<SelectToolDialog&>(select).List(), row);
        GuiAct::Press(select, ok ? wxID_OK : wxID_CANCEL);
    };
}

class HpglToolSelection : public ToolGuiTest {
protected:
    void SetUp() override
    {
        ToolGuiTest::SetUp();
        ASSERT_TRUE(m_folder.Create("hpgl-tools-"));
        const std::string path = m_folder.Path() + "/GuiSettings.txt";
        // The temporary stream is destroyed at the end of this statement, so the file is written
        // and closed before Open reads it.
        std::ofstream(path) << "Other=1\r\n";
        ASSERT_TRUE(m_file.Open(path));
        // Tool numbers 1 and 4 sit in rows 1 and 2, so a mix-up of row and tool number shows in
        // the second one.
        m_table.AddTool(Tool(1, 0, "Mill 6", 1, 6));
        m_table.AddTool(Tool(4, 0, "Drill 3", 2, 3));
        // The plot uses pens 1 and 3, leaving a gap so that a pen's row differs from its number.
        m_parser.ReadText("IN;SP1;PU0,0;PD400,0,400,400;SP3;PD800,800;PU;");
    }

    TempFolder m_folder;
    ParaFile m_file;
    HPGL_Parser m_parser;
};

TEST_F(HpglToolSelection, GlobalToolFromTheTable)
{
    HPGL_Import dialog(Frame(), m_table);
    dialog.Init(&m_parser, m_file);
    dialog.Show();
    wxWindow* select = wxWindow::FindWindowByName("ID_BUTTON1", &dialog);
    ASSERT_NE(select, nullptr);
    // The expectation has to be queued before the button is pressed, since the modal dialog is
    // answered during that press.
    Dialogs().Expect("Select Tool", Pick(2, true));
    GuiAct::Press(dialog, select->GetId());
    EXPECT_EQ(TextOf(dialog, "ID_TEXTCTRL4"), "4");
    EXPECT_EQ(dialog.Settings().tool, 4);
    // Row 1 holds tool 1, so a Cancel that still stored the selection would turn the 4 into a 1.
    Dialogs().Expect("Select Tool", Pick(1, false));
    GuiAct::Press(dialog, select->GetId());
    EXPECT_EQ(dialog.Settings().tool, 4) << "a cancelled selection changes nothing";
    dialog.Hide();
}

TEST_F(HpglToolSelection, PenToolFromTheTableThroughThePenDialog)
{
    HPGL_Import dialog(Frame(), m_table);
    dialog.Init(&m_parser, m_file);
    dialog.Show();
    // "Different pen means different tool": the pen dialog offers the selection.
    Find<wxRadioBox>(dialog, "ID_RADIOBOX4")->SetSelection(0);
    // Row 1 is the second listed pen, which is pen 3.
    dialog.Pens().SetSelectedRow(1);
    Dialogs().Expect("Tool Settings", [](wxDialog& pen) {
        // The search starts at the pen dialog because the import dialog has a button of the same
        // name.
        wxWindow* select = wxWindow::FindWindowByName("ID_BUTTON1", &pen);
        ASSERT_NE(select, nullptr);
        ASSERT_TRUE(select->IsEnabled());
        GuiAct::Press(pen, select->GetId());
        EXPECT_EQ(TextOf(pen, "ID_TEXTCTRL1"), "1");
        GuiAct::Press(pen, wxID_OK);
    });
    // This dialog opens from inside the script above, so both answers must be queued before the
    // click that starts the chain.
    Dialogs().Expect("Select Tool", Pick(1, true));
    wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, dialog.Pens().GetId());
    right.SetEventObject(&dialog.Pens());
    // The event is handled before this call returns, so both dialogs are finished when the checks
    // below run.
    dialog.Pens().ProcessWindowEvent(right);
    // Nothing pending means both dialogs really opened; otherwise the checks inside the pen script
    // might never have run.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    const HpglPen& pen3 = m_parser.Pens()[static_cast<std::size_t>(m_parser.FindPen(3))];
    EXPECT_EQ(pen3.tool, 1);
    dialog.Hide();
}

} // namespace
