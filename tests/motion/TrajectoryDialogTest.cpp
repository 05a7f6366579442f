/*
 * Drives the trajectory settings dialog through its controls and checks what reaches the settings
 * store, the parameter file and the tool table. A test builds the dialog with Make, registers a
 * callback with Dialogs().Expect that acts on the open window, and then calls ShowModal. The
 * callback has to be registered first, since ShowModal blocks until something inside it closes the
 * dialog. The results are read afterwards from the store, from m_tools or from the files on disk.
 * The store is reached through global functions and not owned by the fixture, so SetUp writes the
 * values the tests start from.
 */
#include "motion/gui/TrajectoryDialog.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "parameters/ToolTable.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "tools/ToolFixtures.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

namespace {

// Gives a test its own folder, two parameter files in it, known settings and a small tool table.
// Tool 1 is entered with two places, so the table has four entries but only three different tools,
// and the dialog shows one row per tool.
class TrajectoryDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base class returns only from its own SetUp, so without this check the rest
        // would still run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.Create("trajdlg"));
        ASSERT_TRUE(m_parameterFile.Create(m_folder.Path() + "/ParameterTable.txt"));
        ASSERT_TRUE(m_toolFile.Create(m_folder.Path() + "/ToolTable.txt"));
        TheSettingsStore().EditGeneralSettings([](GeneralSettings& s) {
            s.MaxS = 24000;
            s.DefaultRotDia = 40;
            s.TrajectTol = 0.02;
            s.ReplaceFby = 1500;
        });
        TheSettingsStore().EditAxisParameters([](AxisParameters& a) { a.DrumAxis = 0; });
        m_tools.AddTool(MakeToolWithRates(1, 0, "Mill", 1200, 18000));
        m_tools.AddTool(MakeToolWithRates(1, 1, "Mill spare", 1200, 18000));
        m_tools.AddTool(MakeToolWithRates(2, 0, "Drill", 300, 9000));
        m_tools.AddTool(MakeToolWithRates(7, 0, "Engraver", 400, 20000));
    }
    // Without an argument the callback grants every right, so only the tests about rights need to
    // pass one.
    std::unique_ptr<TrajectoryDialog> Make(std::function<bool(int)> rights = [](int) { return true; })
    {
        return std::make_unique<TrajectoryDialog>(Frame(), m_parameterFile, m_tools, m_toolFile, std::move(rights));
    }
    // Searches top and its descendants by window name. A missing window or one of another class
    // gives null and a failure that names it. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    template <class W = wxWindow> static W* Get(wxWindow& top, const char* name)
    {
        auto* w = dynamic_cast<W*>(wxWindow::FindWindowByName(name, &top));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static wxString Value(wxWindow& top, const char* name) { return Get<wxTextCtrl>(top, name)->GetValue(); }
    static void Type(wxWindow& top, const char* name, const char* text)
    {
        GuiAct::SetText(top, Get(top, name)->GetId(), text);
    }
    // Check alone sends no event, so the event a click would cause is sent by hand. It follows the
    // change of state, so a handler that reads the row sees the new value.
    static void CheckRow(wxCheckListBox& list, unsigned row, bool on)
    {
        list.Check(row, on);
        wxCommandEvent e(wxEVT_CHECKLISTBOX, list.GetId());
        e.SetEventObject(&list);
        e.SetInt(static_cast<int>(row));
        list.ProcessWindowEvent(e);
    }
    // Opens the file anew, so the result is what was written to disk and not what m_parameterFile
    // holds in memory.
    std::string SavedValue(const char* key)
    {
        ParaFile file;
        std::string value;
        EXPECT_TRUE(file.Open(m_folder.Path() + "/ParameterTable.txt"));
        file.GetValue(key, value);
        return value;
    }

    // Declared first and therefore destroyed last, so the file objects and the table are gone
    // before the folder object is.
    TempFolder m_folder;
    ParaFile m_parameterFile;
    ParaFile m_toolFile;
    ToolTable m_tools;
};

TEST_F(TrajectoryDialogTest, TypedRadiusGivesDiameterAndCircumferenceAndOkStoresTheDiameter)
{
    auto dialog = Make();
    Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
        // From the stored diameter of 40: the radius is 40 / 2 = 20 and the circumference 40 * pi
        // = 125.663706144.
        EXPECT_EQ(Value(d, "ID_TEXTCTRL4"), "40.0");
        EXPECT_EQ(Value(d, "ID_TEXTCTRL5"), "20.0");
        EXPECT_EQ(Value(d, "ID_TEXTCTRL6"), "125.663706144");
        EXPECT_FALSE(dialog->NeedsRebuild()) << "opening alone changes nothing";
        // A radius of 10 gives a diameter of 2 * 10 = 20 and a circumference of 20 * pi =
        // 62.831853072.
        Type(d, "ID_TEXTCTRL5", "10");
        EXPECT_EQ(Value(d, "ID_TEXTCTRL4"), "20.0");
        EXPECT_EQ(Value(d, "ID_TEXTCTRL6"), "62.831853072");
        EXPECT_TRUE(dialog->NeedsRebuild());
        Type(d, "ID_TEXTCTRL6", "abc");
        EXPECT_EQ(Value(d, "ID_TEXTCTRL4"), "20.0") << "a text that is no number leaves the others";
        GuiAct::Check(*Get(d, "ID_CHECKBOX5"), true);
        // SetUp chose drum axis 0, for which the note names Y and A.
        EXPECT_EQ(Get<wxStaticText>(d, "ID_STATICTEXT10")->GetLabel(), "(Y is mapped to A)");
        // Brings the drum's page to the front for the screenshot.
        Get<wxNotebook>(d, "ID_NOTEBOOK1")->SetSelection(1);
        SaveScreenshot(&d, "trajectory_dialog_drum");
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(TheGeneralSettings()->DefaultRotDia, 20);
    EXPECT_TRUE(TheAxisParameters()->DrumEngraving);
    EXPECT_EQ(SavedValue("DefaultRotDia"), "20.0");
}

TEST_F(TrajectoryDialogTest, AnEntryThatIsNoNumberKeepsTheDialogOpenAndIsNamed)
{
    // Keyed by pointer, so the order of the passes is not fixed. That does no harm, because each
    // pass ends with Cancel and leaves the stored diameter and tolerance as they were.
    const std::map<const char*, const char*> fields = {{"ID_TEXTCTRL1", "CV mode corner tolerance"},
                                                       {"ID_TEXTCTRL2", "globally replace feed rate F by"},
                                                       {"ID_TEXTCTRL3", "globally replace speed/power S by"},
                                                       {"ID_TEXTCTRL4", "Drum diameter"}};
    for (const auto& [field, name] : fields) {
        auto dialog = Make();
        // The names are captured with initialisers because C++17 does not let a lambda capture
        // structured bindings directly.
        Dialogs().Expect("Trajectory Settings", [&, field = field, name = name](wxDialog& d) {
            Type(d, field, "");
            // Registered before OK is pressed, because the message box opens and has to be
            // answered inside that Press. It carries the same title as the settings dialog, so the
            // cast confirms that it is the message.
            Dialogs().Answer("Trajectory Settings", wxID_OK, [&](wxDialog& box) {
                auto* message = dynamic_cast<wxMessageDialog*>(&box);
                ASSERT_NE(message, nullptr);
                EXPECT_NE(message->GetMessage().Find(name), wxNOT_FOUND) << field;
            });
            GuiAct::Press(d, wxID_OK);
            EXPECT_TRUE(d.IsModal()) << field;
            // The refused OK has left the dialog open; without this ShowModal would not return.
            GuiAct::Press(d, wxID_CANCEL);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_EQ(TheGeneralSettings()->DefaultRotDia, 40) << field;
        EXPECT_EQ(TheGeneralSettings()->TrajectTol, 0.02) << field;
    }
}

// The shipped sets have no drum: their diameter of 0 does not stop OK, which
// stores the other pages' entries. Switching drum engraving on with it is
// refused on the drum's page, naming the entry's range.
TEST_F(TrajectoryDialogTest, ADrumDiameterOfZeroStopsOkOnlyWithDrumEngravingOn)
{
    for (const char* set : {"Mill/Mill 3-axis.ini", "Plasma/Plasma cutter with torch height control.ini"}) {
        SCOPED_TRACE(set);
        ParaFile shipped;
        ASSERT_TRUE(shipped.OpenSection(std::string(DZ_SHIPPED_SETS) + "/" + set, "MachineParameters"));
        // Replaces the diameter of 40 from SetUp. The two assertions after it make sure that the
        // set really provides the case under test, a diameter of 0 with drum engraving off.
        TheSettingsStore().Load(shipped, false);
        ASSERT_EQ(TheGeneralSettings()->DefaultRotDia, 0);
        ASSERT_FALSE(TheAxisParameters()->DrumEngraving);

        auto dialog = Make();
        Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
            Type(d, "ID_TEXTCTRL1", "0.05");
            GuiAct::Press(d, wxID_OK);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        EXPECT_EQ(TheGeneralSettings()->TrajectTol, 0.05);

        // The new dialog starts from the settings just stored, still with a diameter of 0, and
        // this time drum engraving is switched on.
        dialog = Make();
        Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
            auto* notebook = Get<wxNotebook>(d, "ID_NOTEBOOK1");
            // Starting on page 0 is required, or finding page 1 after the refusal would prove
            // nothing.
            ASSERT_EQ(notebook->GetSelection(), 0);
            GuiAct::Check(*Get(d, "ID_CHECKBOX5"), true);
            // Filled by the callback while OK is being handled and compared afterwards, so a box
            // that never appeared fails the comparison.
            wxString shown;
            Dialogs().Answer("Trajectory Settings", wxID_OK, [&](wxDialog& box) {
                auto* message = dynamic_cast<wxMessageDialog*>(&box);
                ASSERT_NE(message, nullptr);
                shown = message->GetMessage();
            });
            GuiAct::Press(d, wxID_OK);
            EXPECT_TRUE(d.IsModal());
            EXPECT_EQ(shown, "\"Drum diameter\" must lie between 0.2 and 10000");
            EXPECT_EQ(notebook->GetSelection(), 1) << "the drum's page is shown";
            // The same dialog accepts OK once the entry lies in its range, so a refusal is not
            // final.
            Type(d, "ID_TEXTCTRL4", "80");
            GuiAct::Press(d, wxID_OK);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        EXPECT_EQ(TheGeneralSettings()->DefaultRotDia, 80);
        EXPECT_TRUE(TheAxisParameters()->DrumEngraving);
    }
}

TEST_F(TrajectoryDialogTest, OkStoresTheValuesAndTheToolSelection)
{
    auto dialog = Make();
    Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
        auto* list = Get<wxCheckListBox>(d, "ID_CHECKLISTBOX1");
        ASSERT_EQ(list->GetCount(), 3u) << "two places of tool 1 in one row";
        // A space follows the name and another the place of the feed override. With neither
        // override set, both spaces remain at the end.
        EXPECT_EQ(list->GetString(1), "T2 Drill  ");
        EXPECT_TRUE(Get<wxCheckBox>(d, "ID_CHECKBOX4")->GetValue());
        // Entry 1 is shown while the replacement is not permanent; choosing entry 0 further down
        // is what makes ReplacePerm true.
        EXPECT_EQ(Get<wxChoice>(d, "ID_CHOICE1")->GetSelection(), 1);
        GuiAct::Check(*Get(d, "ID_CHECKBOX1"), true);
        Type(d, "ID_TEXTCTRL1", "0.05");
        GuiAct::Check(*Get(d, "ID_CHECKBOX2"), true);
        Type(d, "ID_TEXTCTRL2", "800");
        // Above the MaxS of 24000 that SetUp stored, which is the upper end of the range named in
        // the message.
        Type(d, "ID_TEXTCTRL3", "99999");
        Get<wxTextCtrl>(d, "ID_TEXTCTRL3")->MarkDirty(); // as typed
        // SetSelection sends no event, so the dialog has to read the choice itself when OK is
        // pressed.
        Get<wxChoice>(d, "ID_CHOICE1")->SetSelection(0);
        CheckRow(*list, 1, false);
        EXPECT_TRUE(Get<wxCheckBox>(d, "ID_CHECKBOX4")->GetValue()) << "single rows leave select all";
        EXPECT_FALSE(dialog->NeedsRebuild()) << "single rows need no rebuild";
        SaveScreenshot(&d, "trajectory_dialog");
        std::string told;
        Dialogs().Answer("Trajectory Settings", wxID_OK, [&told](wxDialog& box) {
            told = dynamic_cast<wxMessageDialogBase&>(box).GetMessage().utf8_string();
        });
        GuiAct::Press(d, wxID_OK);
        EXPECT_TRUE(d.IsModal()) << "a speed above the maximum is refused, not cut";
        EXPECT_NE(told.find("\"99999\" is outside the range 0.0 to 24000.0."), std::string::npos) << told;
        // The upper end belongs to the range, so exactly 24000 is accepted.
        Type(d, "ID_TEXTCTRL3", "24000");
        GuiAct::Press(d, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    const auto g = TheGeneralSettings();
    EXPECT_TRUE(g->DefaultCv);
    EXPECT_EQ(g->TrajectTol, 0.05);
    EXPECT_TRUE(g->DoReplaceF);
    EXPECT_EQ(g->ReplaceFby, 800);
    EXPECT_EQ(g->ReplaceSby, 24000) << "as corrected";
    EXPECT_TRUE(g->ReplacePerm);
    EXPECT_TRUE(m_tools.IsToolEnabled(2)) << "the job flag marks the tool left out";
    EXPECT_FALSE(m_tools.IsToolEnabled(7));
    EXPECT_EQ(SavedValue("DoReplaceF"), "1");

    // Reading the saved file into a fresh table gives all four places: showing tool 1 as one row
    // must not cost its spare place.
    ToolTable reloaded;
    ParaFile toolFile;
    ASSERT_TRUE(toolFile.Open(m_folder.Path() + "/ToolTable.txt"));
    reloaded.Load(toolFile);
    EXPECT_EQ(reloaded.GetCount(), 4);
}

TEST_F(TrajectoryDialogTest, CancelSwitchesTheReplacementOffAndLeavesTheToolTable)
{
    // With ReplacePerm set the choice starts at entry 0, and all three switches are on so that
    // Cancel has something to switch off.
    TheSettingsStore().EditGeneralSettings(
        [](GeneralSettings& s) { s.DoReplaceF = s.DoReplaceS = s.ReplacePerm = true; });
    auto dialog = Make();
    Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
        EXPECT_EQ(Get<wxChoice>(d, "ID_CHOICE1")->GetSelection(), 0);
        // Row 2 is tool 7, the third different tool.
        CheckRow(*Get<wxCheckListBox>(d, "ID_CHECKLISTBOX1"), 2, false);
        Type(d, "ID_TEXTCTRL1", "0.5");
        // Closing the window has to count as Cancel, which the result of ShowModal confirms.
        d.Close();
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    const auto g = TheGeneralSettings();
    EXPECT_FALSE(g->DoReplaceF || g->DoReplaceS || g->ReplacePerm);
    EXPECT_EQ(g->ReplaceFby, 1500);
    EXPECT_EQ(g->TrajectTol, 0.02);
    EXPECT_EQ(SavedValue("DoReplaceF"), "0") << "saved after Cancel too";
    // The flag is true for a tool left out, so false means that the unticked row did not reach the
    // table.
    EXPECT_FALSE(m_tools.IsToolEnabled(7));
    std::map<int, bool> shown;
    // The dialog keeps its rows after Cancel, and the callback receives them by tool number. Tool
    // 7 is therefore reported as not visible although the table still includes it.
    dialog->ApplyToolSelection([&](int tool, bool visible) { shown[tool] = visible; });
    EXPECT_EQ(shown, (std::map<int, bool>{{1, true}, {2, true}, {7, false}}));
}

TEST_F(TrajectoryDialogTest, SelectAllSetsEveryRowAndAnEmptyTableCountsAsAllSelected)
{
    // True leaves tool 2 out of the job, so its row 1 starts unticked and select all starts off.
    m_tools.SetToolEnabled(2, true);
    auto dialog = Make();
    Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
        auto* all = Get<wxCheckBox>(d, "ID_CHECKBOX4");
        auto* list = Get<wxCheckListBox>(d, "ID_CHECKLISTBOX1");
        EXPECT_FALSE(all->GetValue());
        EXPECT_FALSE(list->IsChecked(1));
        GuiAct::Check(*all, true);
        for (unsigned i = 0; i < list->GetCount(); ++i)
            EXPECT_TRUE(list->IsChecked(i)) << i;
        // Select all asks for a rebuild, unlike ticking a single row.
        EXPECT_TRUE(dialog->NeedsRebuild());
        GuiAct::Check(*all, false);
        for (unsigned i = 0; i < list->GetCount(); ++i)
            EXPECT_FALSE(list->IsChecked(i)) << i;
        GuiAct::Press(d, wxID_CANCEL);
    });
    dialog->ShowModal();

    // With no rows there is none that is unticked, so select all has to show as ticked.
    m_tools.Clear();
    auto empty = Make();
    Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
        EXPECT_EQ(Get<wxCheckListBox>(d, "ID_CHECKLISTBOX1")->GetCount(), 0u);
        EXPECT_TRUE(Get<wxCheckBox>(d, "ID_CHECKBOX4")->GetValue());
        GuiAct::Press(d, wxID_CANCEL);
    });
    empty->ShowModal();
}

TEST_F(TrajectoryDialogTest, RightsDisableTheirControls)
{
    // The ids granted in one pass and the controls that must then be enabled. A control in the
    // list all that is not named in enabled must be disabled.
    struct Row {
        std::set<int> held;
        std::set<std::string> enabled;
    };
    // These stay enabled whatever is held, even with no right at all.
    const std::set<std::string> always = {"ID_CHOICE1", "ID_TEXTCTRL4", "ID_TEXTCTRL5", "ID_TEXTCTRL6"};
    const char* const all[] = {"ID_CHECKBOX5", "ID_CHECKBOX1", "ID_TEXTCTRL1",     "ID_CHECKBOX2", "ID_TEXTCTRL2",
                               "ID_CHECKBOX3", "ID_TEXTCTRL3", "ID_CHECKLISTBOX1", "ID_CHECKBOX4"};
    // The first id alone enables the whole list. Ids 11040300 and 11040400 are granted together,
    // so this table does not show which of them opens which pair of controls.
    const Row rows[] = {{{11040000}, {std::begin(all), std::end(all)}},
                        {{}, {}},
                        {{11040100}, {"ID_CHECKBOX5"}},
                        {{11040200}, {"ID_CHECKBOX1", "ID_TEXTCTRL1"}},
                        {{11040300, 11040400}, {"ID_CHECKBOX2", "ID_TEXTCTRL2", "ID_CHECKBOX3", "ID_TEXTCTRL3"}},
                        {{11040500}, {"ID_CHECKLISTBOX1", "ID_CHECKBOX4"}}};
    for (const Row& r : rows) {
        // The dialog is not shown here, so the rights must already have been applied when the
        // constructor returns.
        auto dialog = Make([&](int id) { return r.held.count(id) > 0; });
        for (const char* name : all)
            EXPECT_EQ(Get(*dialog, name)->IsEnabled(), r.enabled.count(name) > 0) << name;
        for (const std::string& name : always)
            EXPECT_TRUE(Get(*dialog, name.c_str())->IsEnabled()) << name;
    }
}

TEST_F(TrajectoryDialogTest, DoubleClickEditsTheToolsOverridesWhenTheRightIsHeld)
{
    // The pass without the right has to come first: the other one changes the feed in m_tools from
    // 300 to 900, and the first still expects 300.
    for (bool right : {false, true}) {
        auto dialog = Make([right](int id) { return right && id == 11040500; });
        Dialogs().Expect("Trajectory Settings", [&](wxDialog& d) {
            auto* list = Get<wxCheckListBox>(d, "ID_CHECKLISTBOX1");
            // Unticked first, so that the tick seen after the override can only come from the
            // override.
            CheckRow(*list, 1, false);
            list->SetSelection(1);
            // Without the right no tool dialog is expected, and the row must stay as it was.
            if (right)
                Dialogs().Expect("Tool Settings", [](wxDialog& t) {
                    GuiAct::Check(*Get(t, "ID_CHECKBOX2"), true);
                    Type(t, "ID_TEXTCTRL2", "900");
                    GuiAct::Press(t, wxID_OK);
                });
            wxCommandEvent click(wxEVT_LISTBOX_DCLICK, list->GetId());
            click.SetEventObject(list);
            click.SetInt(1);
            // The handler runs inside this call, so the tool's dialog has been opened and closed
            // before the row is checked.
            list->ProcessWindowEvent(click);
            EXPECT_EQ(list->GetString(1), right ? "T2 Drill F=900 " : "T2 Drill  ");
            EXPECT_EQ(list->IsChecked(1), right) << "an override selects the tool";
            // Cancelling the outer dialog separates the two kinds of change: the new feed is
            // already in the table, while the override flag is dropped.
            GuiAct::Press(d, wxID_CANCEL);
        });
        dialog->ShowModal();
        ToolRecord drill;
        ASSERT_TRUE(m_tools.GetTool(drill, 2, -1));
        EXPECT_EQ(drill.defaultF, right ? 900 : 300) << "feed belongs to the tool at once";
        EXPECT_FALSE(m_tools.GetOverrideF(2)) << "flags wait for OK";
    }
}

} // namespace
