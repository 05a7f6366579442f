/*
 * Tests the axis, feed, spindle and load read-outs of the main window through real wxWidgets
 * controls. One fixture builds the window with no machine behind it and checks layout: which rows
 * a page shows, their units, and whether the texts fit. The other opens it on a simulated machine
 * with a fake clock, so a test types an MDI line, runs the clock until a condition holds, ticks
 * the window and then reads the fields. Settings are edited before the window is built where its
 * first layout depends on them. The simulated machine state is shared by all cases of the process,
 * so the fixtures put back what the tests change.
 */
#include "mainwindow/gui/FrameCoordPanels.h"
#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "MachineConfigSteps.h"
#include "SquareMachine.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/CoordinateEntry.h"
#include "coordinates/gui/CoordDisplay.h"
#include "coordinates/gui/LoadBar.h"
#include "foundation/FakeClock.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/gui/MdiDialog.h"
#include "mainwindow/DirectMoves.h"
#include "mainwindow/FramePages.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "support/gui/FieldText.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A missing control reads as "?", so a failed lookup by name shows up as a text mismatch instead
// of a crash.
std::string Text(wxTextCtrl* field)
{
    return field ? field->GetValue().utf8_string() : "?";
}

// A panel may lack a row altogether, and that counts as hidden. IsShown() reports the field's own
// flag and not that of its parents, so the answer also holds for panels on notebook pages that are
// not selected.
bool RowShown(CoordDisplay* panel, int channel)
{
    return panel->ValueField(channel) && panel->ValueField(channel)->IsShown();
}

// X, Y, Z shown everywhere; A only where the hand-wheel serves it (Jog/Setup)
// and on the Diagnostics page, which shows every axis in use.
void UseFourAxisMachine(AppContext& context)
{
    // The parameters are edited before the mapping because Assign is given the current axis
    // parameters. The fourth name puts A on channel 3, and the zeros leave channels 4 to 8 unused,
    // which the layout test expects to be hidden.
    UseThreeAxisMachine(context);
    context.Settings().EditAxisParameters([](AxisParameters& p) {
        p.Axis[3].MaxVelocity = 100;
        p.Axis[3].HandwheelAxis = true;
    });
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
}

// The read-outs as the window builds them, without a machine behind them.
class FrameCoordLayoutTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip in the base SetUp does not leave this function by itself, so it has to return
        // here. TearDown still runs after a skip, which is why it tests m_frame for null.
        if (IsSkipped())
            return;
        UseFourAxisMachine(Context());
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->Destroy();
        // Destroy() on a top-level window only queues its deletion, so pending events are
        // processed before the base fixture is torn down.
        FlushGui();
        GuiTest::TearDown();
    }
    // Applies the settings first and builds the window afterwards, so that the first layout
    // already follows them. The rights callback grants everything. The pointer is overwritten
    // without a check: a test that calls this again must destroy the previous window first.
    void MakeFrame(const std::function<void(GeneralSettings&)>& general)
    {
        Context().Settings().EditGeneralSettings(general);
        m_frame = new Dodizor2Frame(nullptr, [](int) { return true; });
        m_frame->Show();
        FlushGui(m_frame);
    }
    CoordDisplay* Panel(int page) { return m_frame->CoordPanels().Panel(page); }

    Dodizor2Frame* m_frame = nullptr;
};

TEST_F(FrameCoordLayoutTest, EachPageShowsTheAxesItsFilterTakes)
{
    MakeFrame([](GeneralSettings&) {});
    // The flag says whether channel 3, the A axis, is expected on that page. A is a hand-wheel
    // axis without DisplayAxis set, so Jog and Diagnostics show it while Program and Custom leave
    // it out.
    const struct {
        int page;
        bool a;
    } pages[] = {{FrameCoordPanels::ProgramPage, false},
                 {FrameCoordPanels::JogPage, true},
                 {FrameCoordPanels::DiagnosticsPage, true},
                 {FrameCoordPanels::CustomPage, false}};
    for (const auto& p : pages) {
        CoordDisplay* panel = Panel(p.page);
        ASSERT_NE(panel, nullptr) << p.page;
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(RowShown(panel, c)) << "page " << p.page << " channel " << c;
        EXPECT_EQ(RowShown(panel, 3), p.a) << "page " << p.page;
        for (int c = 4; c < 9; ++c)
            EXPECT_FALSE(RowShown(panel, c)) << "page " << p.page << " channel " << c;
    }
    EXPECT_EQ(Panel(FrameCoordPanels::DiagnosticsPage)->AxisButton(0)->GetLabel(), "Home");
    EXPECT_EQ(Panel(FrameCoordPanels::ProgramPage)->AxisButton(0)->GetLabel(), "Zero");
    EXPECT_EQ(Panel(FrameCoordPanels::JogPage)->UnitLabel(3)->GetLabel(), wxString::FromUTF8("°")) << "a rotary axis";
    // The lamp captions carry the window names of the page's controls.
    const char* const captions[] = {"ID_STATICTEXT16", "ID_STATICTEXT17", "ID_STATICTEXT18", "ID_STATICTEXT19"};
    // The loop index is cast to the lamp enumeration, so the order of the names above has to match
    // the order of its first four values.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(wxWindow::FindWindowByName(captions[k], m_frame),
                  Panel(FrameCoordPanels::DiagnosticsPage)->LampCaption(static_cast<CoordDisplay::Lamp>(k)));
    // Nothing has selected a page yet: the Program page's panel is the current one from the start.
    EXPECT_EQ(m_frame->CoordPanels().Current(), Panel(FrameCoordPanels::ProgramPage));
}

TEST_F(FrameCoordLayoutTest, ValueRowsFollowTheDisplayOptionsAndTheMachineKind)
{
    // Machine type, displayF, displayS and forcedF go into the settings; feed, spindle and torch
    // are the rows expected from them. In the third case F is on and S off, so the feed field
    // shows, the speed field does not, and the fixed feed turns its background from (0, 0, 160) to
    // (32, 32, 255).
    struct Case {
        int machineType;
        bool displayF, displayS;
        bool feed, spindle, torch;
        bool forcedF;
    } cases[] = {
        {0, true, true, true, true, false, false},
        {0, false, true, false, true, false, false},
        {0, true, false, true, false, false, true},
        {5, true, true, true, false, true, false}, // plasma: the torch value instead of the speed
    };
    for (const Case& c : cases) {
        // All four settings are written in each pass, because the settings outlive the window and
        // a value left out would carry over from the case before.
        MakeFrame([&](GeneralSettings& g) {
            g.MachineType = c.machineType;
            g.DisplayF = c.displayF;
            g.DisplayS = c.displayS;
            g.DoReplaceF = c.forcedF;
        });
        for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage}) {
            CoordDisplay* panel = Panel(page);
            EXPECT_EQ(panel->FeedField()->IsShown(), c.feed) << c.machineType << " page " << page;
            EXPECT_EQ(panel->SpindleField()->IsShown(), c.spindle) << c.machineType << " page " << page;
            EXPECT_EQ(panel->AuxField()->IsShown(), c.torch) << c.machineType << " page " << page;
            EXPECT_FALSE(panel->LoadGauge()->IsShown()) << "no spindle load input";
            EXPECT_EQ(panel->FeedField()->GetBackgroundColour(),
                      c.forcedF ? wxColour(32, 32, 255) : wxColour(0, 0, 160))
                << "a fixed feed is marked";
        }
        // The Custom panel never creates these fields, so the accessor gives null here and not a
        // hidden control. Code that goes over all panels has to allow for that.
        EXPECT_EQ(Panel(FrameCoordPanels::CustomPage)->FeedField(), nullptr) << "no value rows on Custom";
        // The pointer is cleared along with the window, otherwise TearDown would destroy the same
        // window a second time after the last case.
        m_frame->Destroy();
        m_frame = nullptr;
        FlushGui();
    }
}

// One speed and one step list serve X, Y, Z and A, and A takes their numbers
// as degrees: each entry and the jog speed name the degrees as well.
TEST_F(FrameCoordLayoutTest, TheJogListsNameTheRotaryUnitBesideTheLinearOne)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        p.JogSpeed[0] = 60;
        p.JogSpeed[1] = 1000;
        p.JogStep[0] = 0.1;
        p.JogStep[1] = 10;
        p.JogRapid = true;
        p.MaxFeed = 100;
    });
    // Speeds and steps are listed from the largest down, after "rapid" or "continuous". In inch
    // display only the linear figure is converted: 1000 / 25.4 gives 39.37008 and 0.1 / 25.4 gives
    // 0.00394, while the degrees keep 1000.0 and 0.1. The separate speed field rounds to three
    // decimals, so 60 mm/min reads 2.362 there and 2.3622 in the list.
    const struct {
        bool inch;
        std::vector<std::string> speeds, steps;
        std::string speed; // the first entry's, as the jog page shows it
    } cases[] = {
        {false,
         {"rapid", "1000.0 mm/min | °/min", "60.0 mm/min | °/min"},
         {"continuous", "10.0 mm | °", "0.1 mm | °"},
         "60 mm/min | °/min"},
        {true,
         {"rapid", "39.37008 inch/min | 1000.0 °/min", "2.3622 inch/min | 60.0 °/min"},
         {"continuous", "0.3937 inch | 10.0 °", "0.00394 inch | 0.1 °"},
         "2.362 inch/min | 60 °/min"},
    };
    // If the list box is not found the result is empty, which fails the comparison with the
    // expected rows instead of dereferencing null.
    const auto rows = [this](const char* name) {
        std::vector<std::string> texts;
        if (auto* list = dynamic_cast<wxListBox*>(wxWindow::FindWindowByName(name, m_frame)))
            for (const wxString& row : list->GetStrings())
                texts.push_back(row.utf8_string());
        return texts;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inch ? "inch" : "mm");
        Context().Settings().EditGeneralSettings([&](GeneralSettings& g) { g.DisplayInch = c.inch; });
        // The lists are filled once the window drives a machine.
        FakeClock clock;
        m_frame = FrameSteps::OpenDemoFrame(Context(), clock, [](int) { return true; });
        FlushGui(m_frame);
        EXPECT_EQ(rows("ID_LISTBOX1"), c.speeds);
        EXPECT_EQ(rows("ID_LISTBOX2"), c.steps);
        for (const char* field : {"ID_TEXTCTRL7", "ID_TEXTCTRL6"})
            EXPECT_EQ(Text(dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(field, m_frame))), c.speed) << field;
        // On a 1024 x 768 screen the jog page still fits and shows every entry whole.
        m_frame->SetSize(wxSize(1024, 768));
        wxNotebook* book = m_frame->Notebook();
        book->SetSelection(FrameCoordPanels::JogPage);
        FlushGui(m_frame);
        wxWindow* page = book->GetPage(FrameCoordPanels::JogPage);
        // The sizer's minimum width is what its controls ask for. If it exceeds the client width,
        // the controls at the right edge no longer fit on the page.
        EXPECT_LE(page->GetSizer()->GetMinSize().x, page->GetClientSize().x);
        {
            // The program page's narrow speed field shows its text whole.
            book->SetSelection(FrameCoordPanels::ProgramPage);
            FlushGui(m_frame);
            auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL6", m_frame));
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->IsShownOnScreen());
            // The overflow is measured with the Program page selected and the field really on
            // screen, since its width is only meaningful once that page has been laid out.
            EXPECT_EQ(TextOverflow(*field), 0)
                << Text(field) << ": cut in a field " << field->GetSize().x << " px wide";
            book->SetSelection(FrameCoordPanels::JogPage);
            FlushGui(m_frame);
        }
        for (const char* name : {"ID_LISTBOX1", "ID_LISTBOX2"}) {
            auto* list = dynamic_cast<wxListBox*>(wxWindow::FindWindowByName(name, m_frame));
            ASSERT_NE(list, nullptr) << name;
            int widest = 0;
            for (const wxString& row : list->GetStrings())
                widest = std::max(widest, list->GetTextExtent(row).x);
            // The widest entry is measured in the list's own font and must leave 8 pixels of the
            // client width free, so a text that only just fits already fails.
            EXPECT_LE(widest + 8, list->GetClientSize().x) << name << ": an entry is cut";
        }
        // The window is destroyed and flushed while the clock of this pass still exists, because
        // the clock is local to the loop body and the window's machine was opened with it.
        m_frame->Destroy();
        m_frame = nullptr;
        FlushGui();
    }
}

TEST_F(FrameCoordLayoutTest, AConfigurationChangeReshowsTheRows)
{
    MakeFrame([](GeneralSettings&) {});
    ASSERT_FALSE(RowShown(Panel(FrameCoordPanels::ProgramPage), 3));
    // DisplayAxis is what brings A onto the Program and Custom pages. The mapping is assigned
    // again afterwards so that it is built from the changed parameters, and ApplyLayout then runs
    // on the window that is already open, without rebuilding it.
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[3].DisplayAxis = true; });
    const int names[AxisMapping::NumSlots] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    Context().Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names, 0, *TheAxisParameters()); });
    m_frame->CoordPanels().ApplyLayout(*TheAxisMapping(), *TheAxisParameters(), *TheGeneralSettings(), false);
    EXPECT_TRUE(RowShown(Panel(FrameCoordPanels::ProgramPage), 3));
    EXPECT_TRUE(RowShown(Panel(FrameCoordPanels::CustomPage), 3));
}

// Every page fits a 1024 x 768 screen: no sizer asks for more than its page has.
TEST_F(FrameCoordLayoutTest, EveryPageFitsAt1024x768)
{
    // Both value rows are switched on so that the pages are measured with the feed and speed
    // fields taking up their room.
    MakeFrame([](GeneralSettings& g) {
        g.DisplayF = true;
        g.DisplayS = true;
    });
    m_frame->SetSize(wxSize(1024, 768));
    wxNotebook* book = m_frame->Notebook();
    const char* names[] = {"mainwindow_1024_program", "mainwindow_1024_jog", "mainwindow_1024_diagnostics",
                           "mainwindow_1024_custom"};
    // The page index also picks the screenshot name, so the names must stay in notebook order, and
    // a page added to the notebook needs a name added to the list above.
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        book->SetSelection(i);
        FlushGui(m_frame);
        wxWindow* page = book->GetPage(i);
        const wxSize wanted = page->GetSizer()->GetMinSize();
        const wxSize has = page->GetClientSize();
        EXPECT_LE(wanted.x, has.x) << names[i];
        EXPECT_LE(wanted.y, has.y) << names[i];
        EXPECT_TRUE(SaveScreenshot(m_frame, names[i]).IsOk());
    }
}

// The panels on a bare window: the value caches and which rows take values.
TEST_F(FrameCoordLayoutTest, ValuesAreWrittenOnceAndOnlyToRowsThatExist)
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "panels");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // No Diagnostics panel is made on this window, and no machine or notebook is involved: the
    // test hands the layout and the values to the panels directly.
    FrameCoordPanels panels({});
    for (auto page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage, FrameCoordPanels::CustomPage})
        panels.Make(page, window, sizer);
    window->SetSizer(sizer);
    GeneralSettings plasma;
    plasma.MachineType = 5;
    // The plasma settings are passed straight in and never enter the settings store. Machine type
    // 5 brings up the torch value, and the last argument says that there is a spindle load input,
    // so both rows take values in the first half of the test.
    panels.ApplyLayout(*TheAxisMapping(), *TheAxisParameters(), plasma, true);
    window->Show();
    FlushGui(window);

    FrameCoordPanels::Values values;
    values.work[0] = 12.5;
    values.feed = 1000;
    values.aux = 118.3;
    values.load = 42;
    // Refresh returns true when it wrote something. Feed, torch value and load go to the Program
    // and the Jog panel alike, while positions go to the current panel only, which is the Program
    // page as long as SelectPage has not been called.
    EXPECT_TRUE(panels.Refresh(values));
    for (auto page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage}) {
        EXPECT_EQ(Text(panels.Panel(page)->FeedField()), "1000.0") << page;
        EXPECT_EQ(Text(panels.Panel(page)->AuxField()), "118.3") << page;
        EXPECT_EQ(panels.Panel(page)->LoadText()->GetLabel(), "42%") << page;
    }
    EXPECT_EQ(Text(panels.Panel(FrameCoordPanels::ProgramPage)->ValueField(0)), "12.500");
    EXPECT_EQ(Text(panels.Panel(FrameCoordPanels::CustomPage)->ValueField(0)), "0.000") << "not the visible page";

    // The same values again: nothing is written.
    for (wxTextCtrl* field :
         {panels.Panel(0)->FeedField(), panels.Panel(0)->AuxField(), panels.Panel(0)->ValueField(0)})
        field->ChangeValue("kept");
    // The values are compared with those of the last refresh and not with the text in the fields.
    // The text put in by hand therefore survives, which shows that no field was written again.
    EXPECT_FALSE(panels.Refresh(values));
    for (wxTextCtrl* field :
         {panels.Panel(0)->FeedField(), panels.Panel(0)->AuxField(), panels.Panel(0)->ValueField(0)})
        EXPECT_EQ(Text(field), "kept");

    // Not a plasma cutter, no load input: the torch value and load are left alone.
    panels.ApplyLayout(*TheAxisMapping(), *TheAxisParameters(), GeneralSettings(), false);
    // Both values differ from the ones last written, so an unchanged cache cannot explain the old
    // texts. They stay because the new layout has no torch value and no load row in use.
    values.aux = 1;
    values.load = 7;
    panels.Refresh(values);
    EXPECT_EQ(Text(panels.Panel(0)->AuxField()), "kept");
    EXPECT_EQ(panels.Panel(0)->LoadText()->GetLabel(), "42%");

    // No panel belongs to page 7, so there is no current one. The position changed just below
    // would otherwise count as something to write, yet Refresh returns false.
    panels.SelectPage(7);
    EXPECT_EQ(panels.Current(), nullptr);
    values.work[0] = 1;
    EXPECT_FALSE(panels.Refresh(values)) << "no visible panel, nothing to refresh";
    window->Destroy();
}

// The read-outs on a simulated machine whose time only the test moves.
class FrameCoordRefreshTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        // Inch() is virtual and is called from SetUp, when the object is fully constructed, so a
        // derived fixture can choose the unit before the window opens.
        Context().Settings().EditGeneralSettings([this](GeneralSettings& g) {
            g.DisplayF = true;
            g.DisplayS = true;
            g.DisplayInch = Inch();
        });
        // An earlier case of this process may have changed tools.
        MachineState::Sim().SetCurrTool(0, 0, 0.0);
        // The callback reads m_rights and m_denied each time it is asked, so a test can take
        // rights away or give them back while the window is open. Clearing m_rights refuses
        // everything; m_denied refuses single rights.
        m_frame = FrameSteps::OpenDemoFrame(Context(), m_clock,
                                            [this](int right) { return m_rights && !m_denied.contains(right); });
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        // The check for a machine left running needs both the window and its machine, so it comes
        // before anything is destroyed. A test that starts a move has to run it to its end.
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        // Offset 0 is G53, and mode bit 0 is the one the spindle toggle follows. Both live in the
        // shared machine state and would otherwise reach the next case.
        MachineState::Sim().SetCurrOffsetFromFile(0);
        MachineState::Sim().SetModeBit(0, false);
        if (m_frame)
            m_frame->Destroy();
        FlushGui();
        GuiTest::TearDown();
    }
    virtual bool Inch() const { return false; }
    // Changes made directly in MachineState are followed by a tick before the fields are read.
    void Tick() { FrameSteps::Tick(m_frame); }
    // A line typed into the MDI window.
    void Mdi(const char* line) { FrameSteps::TypeMdi(m_frame, line); }
    // Simulated time stands still unless the clock is run, so the move is driven here until the
    // machine is no longer busy. The tick at the end brings the final position into the visible
    // fields.
    void MoveTo(const char* line)
    {
        Mdi(line);
        m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
        Tick();
    }
    // The event is handed straight to the button's handlers, which would run even on a disabled
    // button, hence the check first. A failed ASSERT leaves only this helper and not the test that
    // called it.
    void Click(wxButton* button)
    {
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        Tick();
    }
    CoordDisplay* Panel(int page) { return m_frame->CoordPanels().Panel(page); }
    std::string Shown(int page, int channel) { return Text(Panel(page)->ValueField(channel)); }

    bool m_rights = true;
    std::set<int> m_denied;
    FakeClock m_clock;
    Dodizor2Frame* m_frame = nullptr;
};

TEST_F(FrameCoordRefreshTest, OnlyTheVisiblePagesPositionsAreWritten)
{
    MoveTo("G0 X7 Y3 Z-2");
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "7.000");
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 2), "-2.000");
    EXPECT_EQ(Shown(FrameCoordPanels::JogPage, 0), "0.000") << "not shown, not written";

    m_frame->Notebook()->SetSelection(FrameCoordPanels::JogPage);
    FlushGui(m_frame);
    EXPECT_EQ(m_frame->CoordPanels().Current(), Panel(FrameCoordPanels::JogPage));
    EXPECT_EQ(Shown(FrameCoordPanels::JogPage, 0), "7.000") << "the page change refreshes at once";

    // The move is made with the Jog page selected, so the two pages now differ: Jog reads 1.000
    // and Program still shows the 7.000 from before the page change.
    MoveTo("G0 X1");
    EXPECT_EQ(Shown(FrameCoordPanels::JogPage, 0), "1.000");
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "7.000") << "the hidden page keeps its last values";
}

TEST_F(FrameCoordRefreshTest, FeedAndSpeedGoToBothPanelsOnlyWhenTheyChange)
{
    Tick();
    // Nothing moves: both stay as created, and a changed field is not written over.
    Panel(FrameCoordPanels::ProgramPage)->FeedField()->ChangeValue("untouched");
    Tick();
    EXPECT_EQ(Text(Panel(FrameCoordPanels::ProgramPage)->FeedField()), "untouched");

    Mdi("G1 X50 F600");
    // The clock stops in the middle of the move, because the feed read-out has to be read while
    // the axes are moving. Afterwards the move is run to its end, as TearDown requires.
    m_clock.RunUntil([&] { return m_frame->Machine()->GetActualFeed() > 0; });
    Tick();
    EXPECT_EQ(Text(Panel(FrameCoordPanels::ProgramPage)->FeedField()), "600.0");
    EXPECT_EQ(Text(Panel(FrameCoordPanels::JogPage)->FeedField()), "600.0") << "the hidden Jog/Setup panel too";
    m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
    Tick();
}

class FrameCoordRefreshInchTest : public FrameCoordRefreshTest {
protected:
    bool Inch() const override { return true; }
};

// In inch display the feed reads per minute in inch, like the positions beside it.
TEST_F(FrameCoordRefreshInchTest, TheFeedReadsInInchPerMinuteLikeThePositions)
{
    // The MDI line is still taken in millimetres, only the display is in inch: F254 / 25.4 reads
    // 10.0 and X50.8 / 25.4 reads 2.00000, with five decimals instead of three.
    Mdi("G1 X50.8 F254");
    m_clock.RunUntil([&] { return m_frame->Machine()->GetActualFeed() > 0; });
    Tick();
    EXPECT_EQ(Text(Panel(FrameCoordPanels::ProgramPage)->FeedField()), "10.0");
    EXPECT_EQ(Text(Panel(FrameCoordPanels::JogPage)->FeedField()), "10.0");
    m_clock.RunUntil([&] { return !m_frame->Machine()->IsBusy(); });
    Tick();
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "2.00000");
}

// Inch chosen in the machine configuration while the axes stand still:
// every read-out, unit and jog text is in inch as soon as the dialog is
// saved, on the page shown and on the others, and the Program page's jog
// speed field holds its whole longer text.
TEST_F(FrameCoordRefreshTest, InchChosenInTheConfigurationShowsAtOnceWithoutAMove)
{
    const PrivateTables tables;
    // 3000 mm/min becomes 118.11024 inch/min, which makes the longest jog speed text for the width
    // check at the end.
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.JogSpeed[1] = 3000; });
    MoveTo("G0 X-60 Y25.4");
    ASSERT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "-60.000");
    // The Custom page is visited while the display is still in millimetres, so that it holds a
    // written "-60.000". The change to inch then has to replace an old text there, although the
    // position behind it stays the same.
    m_frame->Notebook()->SetSelection(FrameCoordPanels::CustomPage);
    FlushGui(m_frame);
    ASSERT_EQ(Shown(FrameCoordPanels::CustomPage, 0), "-60.000");
    m_frame->Notebook()->SetSelection(FrameCoordPanels::ProgramPage);
    FlushGui(m_frame);

    // SetSelection on a wxChoice sends no event, so the choice event is built and sent by hand for
    // the dialog to learn of the new unit before it is saved.
    SaveMachineConfiguration(*m_frame, [](wxDialog& d) {
        wxChoice* unit = static_cast<ConfigDialog&>(d).DisplayUnitChoice();
        unit->SetSelection(unit->FindString("inch"));
        wxCommandEvent picked(wxEVT_CHOICE, unit->GetId());
        picked.SetEventObject(unit);
        picked.SetInt(unit->GetSelection());
        unit->ProcessWindowEvent(picked);
    });
    FlushGui(m_frame);
    ASSERT_TRUE(TheGeneralSettings()->DisplayInch);
    for (int page : {FrameCoordPanels::ProgramPage, FrameCoordPanels::JogPage, FrameCoordPanels::CustomPage}) {
        SCOPED_TRACE(page);
        m_frame->Notebook()->SetSelection(page);
        FlushGui(m_frame);
        Tick();
        // -60 / 25.4 gives -2.36220 and 25.4 / 25.4 gives 1.00000. No axis has moved since the
        // millimetre texts were written, so a refresh that looked for changed positions alone
        // would leave the old numbers standing.
        EXPECT_EQ(Shown(page, 0), "-2.36220");
        EXPECT_EQ(Shown(page, 1), "1.00000");
        EXPECT_EQ(Panel(page)->UnitLabel(0)->GetLabel(), "inch");
    }
    // The fastest jog speed, picked in the Jog page's list, is the Program page's longest text.
    auto& speeds = FrameTestDriver::Get<wxListBox>(m_frame, "ID_LISTBOX1");
    // FindString compares whole entries. The entry has no degree part because this machine has
    // three linear axes, and it carries five decimals where the speed field shows three.
    const int fastest = speeds.FindString("118.11024 inch/min");
    ASSERT_NE(fastest, wxNOT_FOUND) << speeds.GetString(0);
    // As with the choice above, selecting a row in code raises no event, so the list box event is
    // sent separately to make the window take over the speed.
    speeds.SetSelection(fastest);
    wxCommandEvent picked(wxEVT_LISTBOX, speeds.GetId());
    picked.SetEventObject(&speeds);
    picked.SetInt(fastest);
    speeds.ProcessWindowEvent(picked);
    m_frame->Notebook()->SetSelection(FrameCoordPanels::ProgramPage);
    FlushGui(m_frame);
    auto& jogSpeed = FrameTestDriver::Get<wxTextCtrl>(m_frame, "ID_TEXTCTRL6");
    const std::string text = jogSpeed.GetValue().utf8_string();
    EXPECT_EQ(text, "118.110 inch/min");
    EXPECT_EQ(TextOverflow(jogSpeed), 0) << "cut: " << text;
}

TEST_F(FrameCoordRefreshTest, ZeroButtonsSetTheWorkOffsetWhereTheMachineStands)
{
    MoveTo("G0 X7 Y3 Z-2");
    // Under G53 there is no offset to change.
    Click(Panel(FrameCoordPanels::ProgramPage)->AxisButton(0));
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "7.000");

    MachineState::Sim().SetCurrOffsetFromFile(1);
    Tick();
    // Taken after the offset is selected and before the click, so that Y can be compared on both
    // sides of the zeroing. It goes through the transformation and not the displayed text, which
    // would hide a shift smaller than its three decimals.
    const AxisVector before =
        MachineState::Sim().GetActiveTrans()->MachineToWork(m_frame->Machine()->GetActualPosition());
    Click(Panel(FrameCoordPanels::ProgramPage)->AxisButton(0));
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "0.000");
    EXPECT_NEAR(MachineState::Sim().GetActiveTrans()->MachineToWork(m_frame->Machine()->GetActualPosition())[1],
                before[1], 1e-9)
        << "Y keeps reading what it read";

    Click(dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_RESALL1", m_frame)));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, c), "0.000") << c;
    // The same button position on the Diagnostics page is labelled "Home" and acts on the axis
    // itself, so it does not depend on a work offset.
    EXPECT_TRUE(Panel(FrameCoordPanels::DiagnosticsPage)->AxisButton(0)->IsEnabled()) << "it homes its axis";
}

TEST_F(FrameCoordRefreshTest, WithoutTheRightZeroingChangesNothing)
{
    MoveTo("G0 X7");
    MachineState::Sim().SetCurrOffsetFromFile(1);
    Tick();
    const std::string before = Shown(FrameCoordPanels::ProgramPage, 0);
    // The right is withdrawn while the window is open. Click requires an enabled button, so the
    // refusal must come from the handler and not from a greyed button.
    m_rights = false;
    Click(Panel(FrameCoordPanels::ProgramPage)->AxisButton(0));
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), before);
}

TEST_F(FrameCoordRefreshTest, FieldColoursFollowTheWorkOffset)
{
    Tick();
    // The field belongs to a page that is not selected. Unlike the positions, its background
    // colour follows the work offset on hidden pages as well.
    wxTextCtrl* x = Panel(FrameCoordPanels::CustomPage)->ValueField(0);
    EXPECT_EQ(x->GetBackgroundColour(), wxColour(0, 96, 0)) << "G53: machine coordinates";
    MachineState::Sim().SetCurrOffsetFromFile(1);
    Tick();
    EXPECT_EQ(x->GetBackgroundColour(), wxColour(0, 0, 160)) << "a work offset, on every page";
}

TEST_F(FrameCoordRefreshTest, TheToolFieldShowsTheCurrentTool)
{
    Tick();
    auto* tool = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL1", m_frame));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(Text(tool), "-");
    MachineState::Sim().SetCurrTool(7, 0, 0.0);
    Tick();
    EXPECT_EQ(Text(tool), "T7");
    EXPECT_EQ(tool->GetToolTipText(), "Tool number 7") << "a tool the table does not know";
    // Tool 0 means no tool: the field shows "-" and the tooltip reads "none".
    MachineState::Sim().SetCurrTool(0, 0, 0.0);
    Tick();
    EXPECT_EQ(Text(tool), "-");
    EXPECT_EQ(tool->GetToolTipText(), "none");
}

TEST_F(FrameCoordRefreshTest, TheSpindleTogglesFollowTheModeBits)
{
    // This toggle sits on the Jog/Setup page while the Program page is the one shown, so the test
    // also covers updating a hidden copy.
    auto* cw = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON12", m_frame));
    ASSERT_NE(cw, nullptr);
    Tick();
    EXPECT_FALSE(cw->GetValue());
    MachineState::Sim().SetModeBit(0, true);
    Tick();
    EXPECT_TRUE(cw->GetValue()) << "M3 on the Jog/Setup copy too";
    MachineState::Sim().SetModeBit(0, false);
    Tick();
    EXPECT_FALSE(cw->GetValue());
}

// Work offsets and page rights set from the main window.
class FrameOffsetsTest : public FrameCoordRefreshTest {
protected:
    void SetUp() override
    {
        FrameCoordRefreshTest::SetUp();
        if (IsSkipped())
            return;
        // Room for X 130.
        Context().Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[0].MaxPosition = 200; });
        // G53 for its line only: with G53 modal a line that joins it with G0 is refused.
        Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.ModalG53 = 2; });
        // The switch is part of the shared machine state, so its value is kept and put back in
        // TearDown. After a skipped SetUp the member's default, true, is what gets restored.
        m_softLimits = MachineState::Sim().SoftLimitsEnabled();
    }
    void TearDown() override
    {
        MachineState::Sim().EnableSoftLimits(m_softLimits);
        FrameCoordRefreshTest::TearDown();
    }
    // G55 with its X offset at 100.
    void UseG55()
    {
        // The offset is selected first, since SetCurrOffsetVec writes to whichever one is current.
        // Only X is set: with the machine at X130 Y20 the display then reads 30 and 20.
        MachineState& state = MachineState::Sim();
        state.SetCurrOffsetFromFile(2);
        AxisVector offset;
        offset[0] = 100;
        state.SetCurrOffsetVec(offset);
        Tick();
    }
    double OffsetX() const { return MachineState::Sim().GetCurrAxisOffset(0); }
    wxCheckBox* Box(const char* name) { return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(name, m_frame)); }
    void Show(int page)
    {
        m_frame->Notebook()->SetSelection(page);
        FlushGui(m_frame);
    }
    // SetValue changes the tick without sending an event, so the click is sent by hand, with 0 as
    // the new state for the handler. The box must be enabled, because a disabled one would not
    // stop an event sent this way.
    void Untick(const char* name)
    {
        wxCheckBox* box = Box(name);
        ASSERT_TRUE(box->IsEnabled()) << name;
        box->SetValue(false);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(0);
        box->ProcessWindowEvent(click);
    }

    bool m_softLimits = true;
};

TEST_F(FrameOffsetsTest, ZeroingXUnderG55MakesTheMachinePositionTheOffset)
{
    // The move is made in machine coordinates before G55 is selected. The display reads 130 - 100
    // = 30, and zeroing has to raise the X offset from 100 to 130, the machine position itself.
    MoveTo("G53 G0 X130 Y20");
    UseG55();
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "30.000");
    Click(Panel(FrameCoordPanels::ProgramPage)->AxisButton(0));
    EXPECT_DOUBLE_EQ(OffsetX(), 130);
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "0.000");
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 1), "20.000") << "Y keeps its offset";
}

TEST_F(FrameOffsetsTest, TheCrosshairBecomesTheOriginOnlyWithTheRight)
{
    MoveTo("G53 G0 X130 Y20");
    UseG55();
    MachineState::Sim().SetVar(DirectMoves::CameraOffsetX, 12);
    MachineState::Sim().SetVar(DirectMoves::CameraOffsetY, -5);
    // Only the right to change offsets is refused, and the first call must leave the offset at 100
    // even though the camera offsets are already set.
    m_denied = {CoordinateEntry::RequiredRight};
    m_frame->SetOffsetToCamera();
    Tick();
    EXPECT_DOUBLE_EQ(OffsetX(), 100) << "refused without the right to change offsets";

    m_denied.clear();
    m_frame->SetOffsetToCamera();
    Tick();
    // The new origin is the machine position plus the camera offset: 130 + 12 = 142 in X and 20 -
    // 5 = 15 in Y. The tool itself then stands at 130 - 142 = -12 and 20 - 15 = 5.
    EXPECT_DOUBLE_EQ(OffsetX(), 142);
    EXPECT_DOUBLE_EQ(MachineState::Sim().GetCurrAxisOffset(1), 15);
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 0), "-12.000");
    EXPECT_EQ(Shown(FrameCoordPanels::ProgramPage, 1), "5.000");
    // The camera offsets are variables of the shared machine state, and the fixture's TearDown
    // does not reset them, so the test does it here.
    MachineState::Sim().SetVar(DirectMoves::CameraOffsetX, 0);
    MachineState::Sim().SetVar(DirectMoves::CameraOffsetY, 0);
}

TEST_F(FrameOffsetsTest, APageWithoutItsRightIsRefusedWithAMessage)
{
    m_denied = {FramePages::RightScreenSetup};
    // The answer is queued before the page change, because the message appears while the change is
    // being handled. A pending count of zero afterwards proves that the dialog came up and used
    // it.
    Dialogs().Answer("User Management", wxID_OK);
    Show(FrameCoordPanels::JogPage);
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the refusal is told";
    EXPECT_EQ(m_frame->Notebook()->GetSelection(), FrameCoordPanels::ProgramPage);
    EXPECT_EQ(m_frame->CoordPanels().Current(), Panel(FrameCoordPanels::ProgramPage));

    Show(FrameCoordPanels::DiagnosticsPage);
    EXPECT_EQ(m_frame->Notebook()->GetSelection(), FrameCoordPanels::DiagnosticsPage) << "its right is held";
}

TEST_F(FrameOffsetsTest, LeavingTheSetupPagesSwitchesSoftLimitsBackOn)
{
    EXPECT_TRUE(MachineState::Sim().SoftLimitsEnabled());
    // Each pass starts from limits that are on, because going back in the pass before has switched
    // them on again. Only the Jog page's box is clicked, and the second box has to follow it in
    // both directions.
    for (int back : {FrameCoordPanels::ProgramPage, FrameCoordPanels::CustomPage}) {
        SCOPED_TRACE(back);
        Show(FrameCoordPanels::JogPage);
        Untick("ID_CHECKBOX5");
        EXPECT_FALSE(MachineState::Sim().SoftLimitsEnabled());
        EXPECT_FALSE(Box("ID_CHECKBOX2")->GetValue()) << "both boxes show the switch";
        Show(back);
        EXPECT_TRUE(MachineState::Sim().SoftLimitsEnabled());
        EXPECT_TRUE(Box("ID_CHECKBOX5")->GetValue());
        EXPECT_TRUE(Box("ID_CHECKBOX2")->GetValue());
    }
}

TEST_F(FrameOffsetsTest, SoftLimitsStayOnWhenEnforcedOrWithoutTheRight)
{
    struct Case {
        const char* what;
        bool enforced;
        bool right;
    } cases[] = {{"enforced by the settings", true, true}, {"without the right", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Context().Settings().EditGeneralSettings([&](GeneralSettings& g) { g.EnforceSoftLimits = c.enforced; });
        m_denied = c.right ? std::set<int>{} : std::set<int>{FramePages::RightSoftLimits};
        // Both cases must refuse the same call. The boxes are read directly after it, without a
        // tick, so SetSoftLimits itself has to leave them ticked and greyed.
        m_frame->SetSoftLimits(false);
        EXPECT_TRUE(MachineState::Sim().SoftLimitsEnabled());
        for (const char* name : {"ID_CHECKBOX5", "ID_CHECKBOX2"}) {
            EXPECT_FALSE(Box(name)->IsEnabled()) << name;
            EXPECT_TRUE(Box(name)->GetValue()) << name;
        }
    }
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.EnforceSoftLimits = false; });
    m_denied.clear();
    // With neither the setting nor a missing right in the way, the same call takes effect and the
    // box is enabled again. The limits stay off at the end of the test, and TearDown restores
    // them.
    m_frame->SetSoftLimits(false);
    EXPECT_FALSE(MachineState::Sim().SoftLimitsEnabled()) << "the operator may switch them off";
    EXPECT_TRUE(Box("ID_CHECKBOX5")->IsEnabled());
}

} // namespace
