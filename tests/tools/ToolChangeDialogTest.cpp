// Tool change, tool selection and the per-tool override dialog.

#include "tools/gui/ToolChangeDialog.h"
#include "tools/gui/SelectToolDialog.h"
#include "tools/gui/ToolListCtrl.h"
#include "tools/gui/ToolOvrFSDialog.h"

#include "ToolGuiFixture.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>

namespace {

// Gives the tests three tools, T1, T3 and T5, where T5 sits in pocket 1. The lists put the row for
// no tool first, so these tools start on rows 1, 2 and 3.
class ToolChangeDialogTest : public ToolGuiTest {
protected:
    void SetUp() override
    {
        ToolGuiTest::SetUp();
        m_table.AddTool(Tool(1, 0, "Mill 6", 1, 6));
        m_table.AddTool(Tool(3, 0, "Drill", 2, 3.175));
        m_table.AddTool(Tool(5, 1, "Ball", 3, 10));
    }
    static bool OkEnabled(wxWindow& d) { return d.FindWindow(wxID_OK)->IsEnabled(); }
};

TEST_F(ToolChangeDialogTest, OpensOnTheCurrentToolAndConfiguredMode)
{
    const struct {
        int currentT, currentP, mode;
        int row;
    } cases[] = {{3, 0, 1, 2}, {5, 1, 2, 3}, {9, 0, 0, 0}, {0, 0, 1, 0}};
    // T9 is not in the table and T0 means no tool, so both open on row 0. T3 opens on row 2 and T5
    // with P1 on row 3.
    for (const auto& c : cases) {
        // The configured mode has to be stored before the dialog is built, as the dialog takes it
        // over on opening.
        SetMachine(0, c.mode);
        ToolChangeDialog dialog(Frame(), m_table, c.currentT, c.currentP);
        EXPECT_EQ(dialog.List().Rows().SelectedRow(), c.row) << c.currentT;
        EXPECT_EQ(dialog.GetMode(), c.mode);
        EXPECT_TRUE(OkEnabled(dialog));
        int t = -1, p = -1;
        // Row 0 counts as a selection: it yields T0 and keeps the OK button enabled.
        ASSERT_TRUE(dialog.GetSelectedTool(t, p));
        EXPECT_EQ(t, c.row == 0 ? 0 : c.currentT);
    }
    SetMachine(5, 0);
    ToolChangeDialog plasma(Frame(), m_table, 3, 0);
    wxListItem header;
    plasma.List().GetColumn(4, header);
    EXPECT_EQ(header.GetText().utf8_string(), "Dia1") << "fixed headers on every machine kind";
    EXPECT_EQ(Cell(plasma.List(), 0, 3), "no tool (T0, ejected)");
    EXPECT_EQ(Cell(plasma.List(), 2, 4), "3.175");
    EXPECT_EQ(IconOf(plasma.List(), 1), 1);
}

TEST_F(ToolChangeDialogTest, NumberOnlyClearsMeasureAndExecuteNeedsARow)
{
    SetMachine(0, 0);
    ToolChangeDialog dialog(Frame(), m_table, 3, 0);
    dialog.Show();
    dialog.SetMeasureLength(true);
    auto* mode = Find<wxChoice>(dialog, "ID_CHOICE1");
    // Setting a wxChoice from code sends no event, so the handler is reached by sending one by
    // hand.
    const auto choose = [&](int n) {
        mode->SetSelection(n);
        wxCommandEvent e(wxEVT_CHOICE, mode->GetId());
        e.SetEventObject(mode);
        e.SetInt(n);
        mode->ProcessWindowEvent(e);
    };
    // Mode 1 leaves the measuring tick alone and mode 2 clears it; going back to 0 must not
    // restore it.
    choose(1);
    EXPECT_TRUE(dialog.GetMeasureLength());
    choose(2);
    EXPECT_FALSE(dialog.GetMeasureLength());
    choose(0);
    EXPECT_FALSE(dialog.GetMeasureLength()) << "not set again";

    // A re-sort keeps the tool; a deselection disables Execute.
    ClickColumn(dialog.List(), 3);
    int t = 0, p = 0;
    ASSERT_TRUE(dialog.GetSelectedTool(t, p));
    EXPECT_EQ(t, 3);
    // The sort may have moved the tool, so its row is looked up instead of assumed.
    Deselect(dialog.List(), dialog.List().Rows().SelectedRow());
    EXPECT_FALSE(OkEnabled(dialog));
    // The odd value shows that a failed GetSelectedTool leaves its output untouched.
    t = -7;
    EXPECT_FALSE(dialog.GetSelectedTool(t, p));
    EXPECT_EQ(t, -7);
    ClickRow(dialog.List(), 0);
    EXPECT_TRUE(OkEnabled(dialog));
    ASSERT_TRUE(dialog.GetSelectedTool(t, p));
    // The row for no tool is still first after the sort.
    EXPECT_EQ(t, 0);
    SaveScreenshot(&dialog);
}

TEST_F(ToolChangeDialogTest, SelectToolPreselectsAndNeedsARow)
{
    // T42 does not exist, so the dialog falls back to row 0.
    SelectToolDialog missing(Frame(), m_table, 42, 0);
    EXPECT_EQ(missing.List().Rows().SelectedRow(), 0);
    SelectToolDialog dialog(Frame(), m_table, 5, 1);
    dialog.Show();
    EXPECT_EQ(dialog.List().Rows().SelectedRow(), 3);
    ClickColumn(dialog.List(), 3); // this list does not sort
    // Sorting by name would have put Ball ahead of Mill 6, so finding Mill 6 still on row 1 shows
    // that the order held.
    EXPECT_EQ(Cell(dialog.List(), 1, 3), "Mill 6");
    EXPECT_TRUE(OkEnabled(dialog));
    Deselect(dialog.List(), 3);
    EXPECT_FALSE(OkEnabled(dialog));
    SaveScreenshot(&dialog);
}

TEST_F(ToolChangeDialogTest, OverrideDialogRefusesAnEmptyFeed)
{
    TheSettingsStore().EditGeneralSettings([](GeneralSettings& s) {
        s.DefaultFeed = 750;
        s.MinS = 0;
        s.MaxS = 24000;
    });
    // This T5 has pocket 0 and stands beside the fixture's T5 in pocket 1. It has a speed but no
    // feed of its own, so the feed field falls back to the default of 750.
    ToolRecord t = Tool(5, 0, "Mill", 1);
    t.defaultS = 18000;
    m_table.AddTool(t);
    ToolOvrFSDialog dialog(Frame());
    dialog.SetTool(m_table, 5, true, false);
    EXPECT_EQ(TextOf(dialog, "ID_TEXTCTRL2"), "750.0");
    EXPECT_EQ(TextOf(dialog, "ID_TEXTCTRL3"), "18000.0");
    EXPECT_TRUE(dialog.GetOverrideF());
    EXPECT_FALSE(dialog.GetOverrideS());
    Dialogs().Expect("Tool Settings", [](wxDialog& d) {
        Type(d, "ID_TEXTCTRL2", "");
        // The refusal appears while OK is being pressed, so its answer must be registered before
        // the press. Message box and dialog share the same title.
        Dialogs().Answer("Tool Settings", wxID_OK, [](wxDialog& box) {
            EXPECT_EQ(dynamic_cast<wxMessageDialog&>(box).GetMessage().utf8_string(),
                      "Feed rate must lie between 1.0 and 10000.0");
        });
        GuiAct::Press(d, wxID_OK);
        EXPECT_TRUE(d.IsModal()) << "OK was refused";
        SaveScreenshot(&d, "ToolOvrFSDialog_refused");
        // The refused dialog is still running; a feed within 1 to 10000 lets the second OK close
        // it and ShowModal return.
        Type(d, "ID_TEXTCTRL2", "1200");
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.GetFeed(), 1200);
}

// The speed field runs from 0, not from the spindle's lowest speed: a tool
// without a speed of its own is confirmed with only its feed ticked.
TEST_F(ToolChangeDialogTest, OverrideDialogTakesAToolWithoutSpeedAboveAMinimumSpindleSpeed)
{
    TheSettingsStore().EditGeneralSettings([](GeneralSettings& s) {
        s.DefaultFeed = 750;
        s.MinS = 1000;
        s.MaxS = 24000;
    });
    m_table.AddTool(Tool(6, 0, "Drill", 1));
    ToolOvrFSDialog dialog(Frame());
    dialog.SetTool(m_table, 6, false, false);
    // The field shows 0.0 although MinS is 1000; a field range starting at MinS would refuse OK
    // even with the speed unticked.
    ASSERT_EQ(TextOf(dialog, "ID_TEXTCTRL3"), "0.0");
    Dialogs().Expect("Tool Settings", [](wxDialog& d) {
        auto* feed = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName("ID_CHECKBOX2", &d));
        ASSERT_NE(feed, nullptr);
        // SetValue sends no click event, so the dialog has to take the tick from the box itself.
        feed->SetValue(true);
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(dialog.GetOverrideF());
    EXPECT_EQ(dialog.GetSpeed(), 0.0);
}

} // namespace
