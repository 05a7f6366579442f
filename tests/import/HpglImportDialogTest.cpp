// The plot import settings: pen rows, extremes in both plotter units, the
// pen tool settings per choice, and what OK and Cancel leave in the file.
#include "import/HPGL_Parser.h"
#include "import/HpglImportEntry.h"
#include "import/gui/GuiHpglImportUi.h"
#include "import/gui/HPGL_Import.h"
#include "import/gui/PenListCtrl.h"
#include "parameters/AxisParameters.h"
#include "support/gui/NamedControls.h"

#include "parameters/ParaFile.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using NamedControls::Find;
using NamedControls::Text;

void Click(wxWindow* w)
{
    // A checkbox and a button answer to different event types, so the type is chosen from what the
    // control really is.
    wxCommandEvent e(dynamic_cast<wxCheckBox*>(w) ? wxEVT_CHECKBOX : wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    // The event does not toggle the box, it only reports its present state. A test therefore calls
    // SetValue first and Click afterwards.
    if (auto* c = dynamic_cast<wxCheckBox*>(w))
        e.SetInt(c->GetValue() ? 1 : 0);
    w->ProcessWindowEvent(e);
}

// Every text field below a window, at any depth.
void CollectFields(wxWindow& top, std::vector<wxTextCtrl*>& fields)
{
    for (wxWindow* child : top.GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            fields.push_back(text);
        // Fields may sit inside panels or boxes, so every child is searched too, whether or not it
        // is a field itself.
        CollectFields(*child, fields);
    }
}

// A right press in each field is taken by the field, so the toolkit opens no
// cut-and-paste menu over the dialog.
void ExpectRightPressTaken(wxWindow& top)
{
    std::vector<wxTextCtrl*> fields;
    CollectFields(top, fields);
    // Without a field the loop below would check nothing and the test would pass.
    EXPECT_FALSE(fields.empty());
    for (wxTextCtrl* field : fields) {
        wxMouseEvent right(wxEVT_RIGHT_DOWN);
        right.SetId(field->GetId());
        right.SetEventObject(field);
        // Mouse events are not passed up to the parent window, so a true result means the field's
        // own handling took the press.
        EXPECT_TRUE(field->ProcessWindowEvent(right)) << field->GetName();
    }
}

class HpglImportDialog : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(m_folder.Create("hpgl-dialog-"));
        m_path = m_folder.Path() + "/GuiSettings.txt";
        // A key foreign to the plot import; saving must leave it in place.
        std::ofstream(m_path) << "Other=1\r\n";
        ASSERT_TRUE(m_file.Open(m_path));
        // Pens 1 and 3 draw; pen 7 is only named by PW.
        m_parser.ReadText("IN;SP1;PU0,0;PD400,0,400,400;SP3;PD800,800;PU;PW0.5,7;");
    }

    // A plot of one line with pen 1, as the import finds it on disc.
    std::string OnePenPlot() const
    {
        const std::string plot = m_folder.Path() + "/a.plt";
        std::ofstream(plot) << "IN;SP1;PU0,0;PD400,0;PU;";
        return plot;
    }

    // Reads the bytes as they are on disc, so that comparing two states of the file also notices
    // changed line ends.
    std::string FileText() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempFolder m_folder;
    std::string m_path;
    ParaFile m_file;
    HPGL_Parser m_parser;
    ToolTable m_tools;
};

TEST_F(HpglImportDialog, PenRowsAndExtremesInBothUnits)
{
    HPGL_Import dialog(Frame(), m_tools);
    dialog.Init(&m_parser, m_file);
    dialog.Show();
    FlushGui(&dialog);
    PenListCtrl& pens = dialog.Pens();
    // Two rows for three pens: pen 7 is named but never draws, so it is not listed.
    ASSERT_EQ(pens.GetItemCount(), 2);
    EXPECT_EQ(pens.GetItemText(0, 0).utf8_string(), "1");
    EXPECT_EQ(pens.GetItemText(1, 0).utf8_string(), "3");
    // Missing keys: the pens take the global values.
    EXPECT_EQ(pens.GetItemText(1, 3).utf8_string(), "-1.0");
    EXPECT_EQ(pens.GetItemText(1, 6).utf8_string(), "500");
    int pen = 0;
    // No row is selected when the dialog opens, so there is no pen to report.
    EXPECT_FALSE(pens.GetSelectedPen(pen));

    // Inch units (the default): 400 units are 10.16 mm. The pen goes down at
    // (0, 0), so the cut spans 0..800 in X and 0..800 in Y.
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL8"), "0.0");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL11"), "20.32");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL13"), "20.32");
    auto* metric = Find<wxCheckBox>(dialog, "ID_CHECKBOX5");
    // SetValue sends no event, so the click has to follow before the dialog works out the extremes
    // again.
    metric->SetValue(true);
    Click(metric);
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL8"), "0.0");
    // The same 800 units are now 0.025 mm each, which makes 20.0 instead of 20.32.
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL11"), "20.0");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL13"), "20.0");
    EXPECT_EQ(Text(dialog, "ID_TEXTCTRL14"), "20.0");
    const wxImage shot = SaveScreenshot(&dialog);
    EXPECT_TRUE(IsPainted(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight() / 3)));
    dialog.Hide();
}

// Every field shows its whole value, and the headings are plain English.
TEST_F(HpglImportDialog, FieldsShowTheirWholeValues)
{
    HPGL_Import dialog(Frame(), m_tools);
    dialog.Init(&m_parser, m_file);
    dialog.Show();
    // A long value is put in to test the width; ChangeValue sends no event, so no handler can
    // alter it before it is measured.
    Find<wxTextCtrl>(dialog, "ID_TEXTCTRL6")->ChangeValue("-9999.9");
    FlushGui(&dialog);
    int fields = 0;
    // Held in a std::function because a lambda cannot call itself by its own name otherwise.
    std::function<void(wxWindow*)> visit = [&](wxWindow* w) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
            ++fields;
            const wxString value = text->GetValue();
            // Compares the real width with the one the control would need for its text, borders
            // included.
            EXPECT_GE(text->GetSize().x, text->GetSizeFromTextSize(text->GetTextExtent(value).x).x)
                << text->GetName() << " cuts " << value;
        }
        if (auto* box = dynamic_cast<wxStaticBox*>(w)) {
            EXPECT_EQ(box->GetLabel().Find("extremas"), wxNOT_FOUND) << box->GetLabel();
        }
        for (wxWindow* child : w->GetChildren())
            visit(child);
    };
    visit(&dialog);
    // Makes sure the walk really reached the fields, since the width check runs only on those it
    // finds.
    EXPECT_GE(fields, 12);
    SaveScreenshot(&dialog);
    dialog.Hide();
}

// Each value field names its unit beside it: lengths in mm (the program is
// written in mm), feeds per minute, the spindle in turns per minute.
TEST_F(HpglImportDialog, EachFieldNamesItsUnit)
{
    HPGL_Import dialog(Frame(), m_tools);
    dialog.Init(&m_parser, m_file);
    const struct {
        const char* field;
        const char* unit;
    } rows[] = {{"ID_TEXTCTRL1", "mm"},      {"ID_TEXTCTRL2", "1/min"}, {"ID_TEXTCTRL3", "mm/min"},
                {"ID_TEXTCTRL12", "mm/min"}, {"ID_TEXTCTRL5", "mm"},    {"ID_TEXTCTRL6", "mm"},
                {"ID_TEXTCTRL8", "mm"},      {"ID_TEXTCTRL11", "mm"},   {"ID_TEXTCTRL13", "mm"},
                {"ID_TEXTCTRL14", "mm"}};
    for (const auto& row : rows) {
        // The label is found by the field's name with _unit added. Giving the dialog as parent
        // keeps the search within this window.
        const wxWindow* unit = wxWindow::FindWindowByName(wxString(row.field) + "_unit", &dialog);
        ASSERT_NE(unit, nullptr) << row.field;
        EXPECT_EQ(unit->GetLabel(), row.unit) << row.field;
    }
}

TEST_F(HpglImportDialog, PenDialogEnablingFollowsTheChoices)
{
    // Selections of the three radio boxes, followed by the fields that must then be open. The
    // choices 1, 1, 1 lock everything; 2, 2, 0 open the depth, both feeds and the tool.
    struct Row {
        int z, feed, tool;
        bool depth, feeds, toolField;
    } rows[] = {{0, 0, 0, false, false, true}, {1, 1, 1, false, false, false}, {2, 2, 0, true, true, true}};
    HPGL_Import dialog(Frame(), m_tools);
    dialog.Init(&m_parser, m_file);
    dialog.Show();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.z);
        Find<wxRadioBox>(dialog, "ID_RADIOBOX2")->SetSelection(r.z);
        Find<wxRadioBox>(dialog, "ID_RADIOBOX3")->SetSelection(r.feed);
        Find<wxRadioBox>(dialog, "ID_RADIOBOX4")->SetSelection(r.tool);
        // Row 1 is pen 3, the second pen that draws.
        dialog.Pens().SetSelectedRow(1);
        // The answer is registered before the right click below, because that click opens the
        // dialog and returns only after it is closed.
        Dialogs().Expect("Tool Settings", [&](wxDialog& d) {
            EXPECT_EQ(Find<wxTextCtrl>(d, "ID_TEXTCTRL2")->IsEnabled(), r.depth);
            EXPECT_EQ(Find<wxTextCtrl>(d, "ID_TEXTCTRL4")->IsEnabled(), r.feeds);
            EXPECT_EQ(Find<wxTextCtrl>(d, "ID_TEXTCTRL5")->IsEnabled(), r.feeds);
            EXPECT_EQ(Find<wxTextCtrl>(d, "ID_TEXTCTRL1")->IsEnabled(), r.toolField);
            EXPECT_EQ(Find<wxButton>(d, "ID_BUTTON1")->IsEnabled(), r.toolField);
            // Only this round opens the depth field, and it is the last one, so no later round
            // overwrites what it stores.
            if (r.z == 2) {
                SaveScreenshot(&d, "HpglImportDialog_pen_dialog");
                Find<wxTextCtrl>(d, "ID_TEXTCTRL2")->ChangeValue("-2.5");
                Find<wxCheckBox>(d, "ID_CHECKBOX1")->SetValue(false);
            }
            GuiAct::Press(d, wxID_OK);
        });
        wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, dialog.Pens().GetId());
        right.SetEventObject(&dialog.Pens());
        dialog.Pens().ProcessWindowEvent(right);
    }
    // The last OK stored the edited depth and the inactive flag into pen 3.
    const HpglPen& pen3 = m_parser.Pens()[static_cast<std::size_t>(m_parser.FindPen(3))];
    EXPECT_EQ(pen3.zDepth, -2.5);
    EXPECT_FALSE(pen3.active);
    // The list has to show the change as well as the parser's pen: the active column now reads 0.
    EXPECT_EQ(dialog.Pens().GetItemText(1, 8).utf8_string(), "0");
    dialog.Hide();
}

TEST_F(HpglImportDialog, SaveOnlyWhenTickedCancelWritesNothing)
{
    const std::string before = FileText();
    // A button of 0 stands for the dialog's start button, which is clicked by name; other values
    // are pressed as standard ids.
    struct Row {
        const char* name;
        bool save;
        int button;
        int result;
        bool written;
    } rows[] = {{"unticked", false, 0, wxID_OK, false},
                {"cancel", true, wxID_CANCEL, wxID_CANCEL, false},
                {"ticked", true, 0, wxID_OK, true}};
    // The round that writes comes last, because the two before it compare the file with its first
    // state.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new dialog in each round, so a ticked box or an earlier result cannot carry over.
        HPGL_Import dialog(Frame(), m_tools);
        dialog.Init(&m_parser, m_file);
        Find<wxCheckBox>(dialog, "ID_CHECKBOX3")->SetValue(r.save);
        // Registered first, since ShowModal does not return until something closes the dialog.
        Dialogs().Expect("Dodizor2 HPGL Import", [&](wxDialog& d) {
            if (r.button != 0)
                GuiAct::Press(d, r.button);
            else
                Click(Find<wxButton>(d, "ID_BUTTON3"));
        });
        EXPECT_EQ(dialog.ShowModal(), r.result);
        const std::string after = FileText();
        if (r.written) {
            // The key was not in the file before, so its presence shows that the settings were
            // saved; the next lines show the same for a pen and that foreign keys survive.
            EXPECT_NE(after.find("HPGL_ZSel=1"), std::string::npos) << after;
            EXPECT_NE(after.find("HPGL_Speed_03=500"), std::string::npos) << after;
            EXPECT_NE(after.find("Other=1"), std::string::npos) << after;
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// Types a value into a field as the operator does and moves on to the next field.
std::string TypeAndLeave(wxTextCtrl& field, const std::string& text)
{
    field.SetFocus();
    field.SelectAll();
    field.Clear();
    // Sent one key at a time, so that whatever the field does on typing happens as it would for
    // the operator.
    for (char c : text)
        GuiAct::Type(field, static_cast<wchar_t>(c));
    // The loss of focus is sent by hand, so the field's handling on leaving has run before the
    // value is read back.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field.GetId());
    lost.SetEventObject(&field);
    field.ProcessWindowEvent(lost);
    return field.GetValue().utf8_string();
}

TEST_F(HpglImportDialog, FeedsStayAsTypedWhenNoAxisHasAMaximumVelocity)
{
    // With a maximum velocity of 0 on every axis there is no limit to apply. Were the 0 taken as a
    // limit, the typed feeds would not stay as they are.
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        for (auto& a : p.Axis)
            a.MaxVelocity = 0;
    });
    HPGL_Import dialog(Frame(), m_tools);
    dialog.Init(&m_parser, m_file);
    dialog.Show();
    for (const char* name : {"ID_TEXTCTRL3", "ID_TEXTCTRL12"})
        EXPECT_EQ(TypeAndLeave(*Find<wxTextCtrl>(dialog, name), "1500"), "1500") << name;
    // The pen's own feeds in the tool settings.
    Find<wxRadioBox>(dialog, "ID_RADIOBOX3")->SetSelection(2);
    dialog.Pens().SetSelectedRow(0);
    Dialogs().Expect("Tool Settings", [&](wxDialog& d) {
        for (const char* name : {"ID_TEXTCTRL4", "ID_TEXTCTRL5"})
            EXPECT_EQ(TypeAndLeave(*Find<wxTextCtrl>(d, name), "750"), "750") << name;
        GuiAct::Press(d, wxID_CANCEL);
    });
    wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, dialog.Pens().GetId());
    right.SetEventObject(&dialog.Pens());
    dialog.Pens().ProcessWindowEvent(right);
    // The checks on the pen's feeds run inside the expected dialog. If it never opened, they would
    // be skipped in silence, and only this line would tell.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    dialog.Hide();
}

TEST_F(HpglImportDialog, ImportEntryShowsTheDialogAndWritesOnStart)
{
    const std::string plot = OnePenPlot();
    GuiHpglImportUi ui(m_tools, m_file);
    HpglImportEntry entry(plot, &ui);
    // The entry is checked before the import, as in the tests for the hole jobs; 100 means the
    // plot is accepted.
    ASSERT_EQ(entry.CheckFile(), 100);
    Dialogs().Expect("Dodizor2 HPGL Import", [&](wxDialog& d) {
        EXPECT_EQ(dynamic_cast<HPGL_Import&>(d).Pens().GetItemCount(), 1);
        Click(Find<wxButton>(d, "ID_BUTTON3"));
    });
    ASSERT_TRUE(entry.Import(Frame())) << entry.LastError();
    // The plot's own ending is kept, so a.plt gives a.plt.nc.
    EXPECT_EQ(entry.GetOutputFileName(), plot + ".nc");
    std::ifstream in(plot + ".nc");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "(Dodizor2 HPGL Import Filter)");
}

// The fields of the plot import and of its pen dialog, as the import opens them.
TEST_F(HpglImportDialog, RightPressInAFieldOpensNoToolkitMenu)
{
    GuiHpglImportUi ui(m_tools, m_file);
    HpglImportEntry entry(OnePenPlot(), &ui);
    ASSERT_EQ(entry.CheckFile(), 100);
    // Set inside the inner answer, to prove at the end that the pen dialog really opened and its
    // fields were tested.
    bool penDialogSeen = false;
    Dialogs().Expect("Dodizor2 HPGL Import", [&](wxDialog& d) {
        ExpectRightPressTaken(d);
        auto& pens = dynamic_cast<HPGL_Import&>(d).Pens();
        pens.SetSelectedRow(0);
        // Registered from within the outer answer, while the import dialog is still open, and
        // before the right click that brings up the pen dialog.
        Dialogs().Expect("Tool Settings", [&](wxDialog& pen) {
            penDialogSeen = true;
            ExpectRightPressTaken(pen);
            GuiAct::Press(pen, wxID_CANCEL);
        });
        wxListEvent rightClick(wxEVT_LIST_ITEM_RIGHT_CLICK, pens.GetId());
        rightClick.SetEventObject(&pens);
        pens.ProcessWindowEvent(rightClick);
        Click(Find<wxButton>(d, "ID_BUTTON4"));
    });
    // The dialog was left with its other button, so Import reports that nothing was imported.
    EXPECT_FALSE(entry.Import(Frame()));
    EXPECT_TRUE(penDialogSeen);
}

} // namespace
