/*
 * Checks how a main window shows and switches machine inputs and outputs, alarm lamps, torch
 * height toggles, a part count and a look-ahead gauge. Most tests open a whole demo window on a
 * fake clock, bind an I/O mapping, set signal states in a test double, run the window's timer
 * handler by hand and then read the widgets. One derived fixture removes the double, so that
 * states come from the mapping published to the simulated machine. The last fixture builds only
 * the diagnostics part on a bare panel with a back-end whose buffer level is set directly.
 */
#include "mainwindow/gui/FrameDiagnostics.h"
#include "FrameSteps.h"
#include "FrameTestDriver.h"
#include "RecordingWidgets.h"
#include "SquareMachine.h"
#include "TestSignals.h"
#include "foundation/FakeClock.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/ThcState.h"
#include "io/BackEndSignals.h"
#include "io/IoMapping.h"
#include "io/IoPin.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "motion/BackEnd.h"
#include "motion/SignalStates.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/SysVar.h"
#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"
#include "widgets/gui/wxLed.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fixture around a complete window. The window and its machine hold pointers to the mapping and
// signals that live in this object, so TearDown has to unhook both before the fixture goes away.
class FrameDiagnosticsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be asked for
        // here. The pointers then stay null, which TearDown allows for.
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        // The rights callback reads m_rights at each call, so a test can withdraw the right in the
        // middle of its run by changing the member.
        m_frame = FrameSteps::OpenDemoFrame(Context(), m_clock, [this](int) { return m_rights; });
        // From here on the machine's input and output states are the ones a test writes into
        // m_signals.
        m_frame->Machine()->SetSignals(&m_signals);
        m_inputs = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("ID_CHECKLISTBOX2", m_frame));
        m_outputs = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("ID_CHECKLISTBOX1", m_frame));
        ASSERT_NE(m_inputs, nullptr);
        ASSERT_NE(m_outputs, nullptr);
        FlushGui(m_frame);
    }
    void TearDown() override
    {
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame) {
            // wxWidgets deletes a top-level window some time after Destroy, so the mapping and the
            // signals are detached first. The flush further down lets pending events run while the
            // fixture still exists.
            m_frame->BindIoMapping(nullptr);
            m_frame->Machine()->SetSignals(nullptr);
            m_frame->Destroy();
        }
        // This state is reached through a static accessor and outlives the fixture, so a part
        // count left behind would show up in the next test.
        MachineState::Sim().SetVar(SysVar::PartCount, 0.0);
        FlushGui();
        GuiTest::TearDown();
    }
    // Input n sits on the net pin of the same number. A failed assertion leaves only this helper;
    // the calling test goes on.
    void Input(int n, const std::string& name) { ASSERT_TRUE(m_map.AssignInput(n, IoPin::NetPin(n), false, name)); }
    // Calling this again with the same output number and another net pin adds a pin to that
    // output. It does not add a row to the list.
    void Output(int n, const std::string& name, int net)
    {
        ASSERT_TRUE(m_map.AssignOutput(n, IoPin::NetPin(net), name));
    }
    // Two alarm inputs, a door switch and two outputs, one on two pins.
    void BindSmallMapping()
    {
        Input(2, "Coolant low");
        Input(3, "Drive fault");
        Input(150, "Door");
        Output(120, "Lamp", 20);
        Output(120, "Lamp", 21);
        Output(130, "Horn", 22);
        // As loading or editing the mapping leaves it: published to the machine.
        m_map.Publish();
        // Binding fills the lists in order of number: input rows 0, 1 and 2 are inputs 2, 3 and
        // 150, and output rows 0 and 1 are outputs 120 and 130. The tests address rows by these
        // positions.
        m_frame->BindIoMapping(&m_map);
    }
    // Calls the timer handler directly, so a test decides how many refreshes happen. The first
    // flush delivers events still waiting, the second those the refresh caused.
    void Tick()
    {
        FlushGui(m_frame);
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }
    void ShowPage(int page)
    {
        m_frame->Notebook()->SetSelection(static_cast<size_t>(page));
        FlushGui(m_frame);
    }
    static std::vector<std::string> Texts(wxCheckListBox* list)
    {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            texts.push_back(list->GetString(i).utf8_string());
        return texts;
    }
    // A missing window yields "?", so a wrong name shows up as a failed comparison and not as a
    // crash.
    std::string Label(const char* name)
    {
        auto* w = wxWindow::FindWindowByName(name, m_frame);
        return w ? w->GetLabel().utf8_string() : "?";
    }
    // The lamp's window name is the caption's name with a suffix, for example ID_STATICTEXT6_LAMP.
    // A missing lamp reads as off.
    bool LampOn(const char* caption)
    {
        auto* led = dynamic_cast<wxLed*>(wxWindow::FindWindowByName(std::string(caption) + "_LAMP", m_frame));
        return led && led->IsOn();
    }
    // Imitates a click on a check box. Check() changes the mark but sends no event, so the event
    // is built by hand and sent after the mark has changed. Its handlers have run by the time this
    // returns, so a test can look at the result at once.
    void TickRow(wxCheckListBox* list, unsigned row, bool on)
    {
        list->Check(row, on);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
        event.SetInt(static_cast<int>(row));
        event.SetEventObject(list);
        list->ProcessWindowEvent(event);
    }

    bool m_rights = true;
    FakeClock m_clock;
    TestSignals m_signals;
    IoMapping m_map;
    // Belongs to wxWidgets and is released with Destroy, not delete. The two list pointers below
    // are children of it and end with it.
    Dodizor2Frame* m_frame = nullptr;
    wxCheckListBox* m_inputs = nullptr;
    wxCheckListBox* m_outputs = nullptr;
};

// Captions that take the name of input 2; the second array holds those of input 3. A lamp belongs
// to each of them.
const char* const Alarm1Captions[] = {"ID_STATICTEXT6", "ID_STATICTEXT21", "ID_STATICTEXT7", "ID_STATICTEXT23"};
const char* const Alarm2Captions[] = {"ID_STATICTEXT20", "ID_STATICTEXT22", "ID_STATICTEXT8", "ID_STATICTEXT24"};

TEST_F(FrameDiagnosticsTest, ListsAndAlarmCaptionsFollowTheMapping)
{
    EXPECT_EQ(m_inputs->GetCount(), 0u);
    BindSmallMapping();
    const AxisMapping& axes = *TheAxisMapping();
    ASSERT_EQ(m_inputs->GetCount(), 3u);
    EXPECT_EQ(Texts(m_inputs)[2], "#I150 Door");
    EXPECT_EQ(Texts(m_outputs), (std::vector<std::string>{"#O120 Lamp", "#O130 Horn"}));
    for (const char* caption : Alarm1Captions)
        EXPECT_EQ(Label(caption), m_map.GetInput(2)->GetName(axes)) << caption;
    for (const char* caption : Alarm2Captions)
        EXPECT_EQ(Label(caption), m_map.GetInput(3)->GetName(axes)) << caption;

    // Unbinding has to empty both lists and bring back the default captions, not leave the names
    // of the old mapping.
    m_frame->BindIoMapping(nullptr);
    EXPECT_EQ(m_inputs->GetCount(), 0u);
    EXPECT_EQ(m_outputs->GetCount(), 0u);
    EXPECT_EQ(Label("ID_STATICTEXT6"), "Alarm 1");
    EXPECT_EQ(Label("ID_STATICTEXT24"), "Alarm 2");
}

TEST_F(FrameDiagnosticsTest, MarksFollowTheMachineOnlyWhileTheDiagnosticsPageIsShown)
{
    BindSmallMapping();
    // Input 150 is row 2 of its list and output 130 is row 1, hence the row numbers checked below.
    m_signals.inputs[150] = true;
    m_signals.outputs[130] = true;
    Tick();
    EXPECT_FALSE(m_inputs->IsChecked(2)) << "lists are refreshed on their own page only";
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), 0);

    ShowPage(FrameCoordPanels::DiagnosticsPage);
    Tick();
    EXPECT_TRUE(m_inputs->IsChecked(2));
    EXPECT_FALSE(m_inputs->IsChecked(0));
    EXPECT_TRUE(m_outputs->IsChecked(1));
    EXPECT_FALSE(m_outputs->IsChecked(0));
    // The counter runs on over all ticks. Two rows went from off to on, and the rows that were
    // already off cost no write; clearing input 150 later makes it three.
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), 2);

    Tick();
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), 2) << "an unchanged tick writes no mark";

    m_signals.inputs[150] = false;
    Tick();
    EXPECT_FALSE(m_inputs->IsChecked(2));
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), 3);
}

TEST_F(FrameDiagnosticsTest, OnlyTheVisibleRowsAreRefreshed)
{
    // Eighty rows, where row r is input 100 + r, so row 79 is input 179. All of them are switched
    // on, which means an unmarked row can only be one that was not refreshed.
    for (int n = 100; n < 180; ++n)
        Input(n, "Input " + std::to_string(n));
    m_frame->BindIoMapping(&m_map);
    ShowPage(FrameCoordPanels::DiagnosticsPage);
    for (int n = 100; n < 180; ++n)
        m_signals.inputs[n] = true;
    Tick();
    const int perPage = m_inputs->GetCountPerPage();
    ASSERT_GT(perPage, 0);
    // With fewer than 70 rows on a page, at least 11 of the 80 lie below the view, so the row at
    // index perPage exists and is hidden.
    ASSERT_LT(perPage, 70) << "the list must be shorter than its rows for this test";
    EXPECT_TRUE(m_inputs->IsChecked(0));
    EXPECT_TRUE(m_inputs->IsChecked(static_cast<unsigned>(perPage - 1)));
    EXPECT_FALSE(m_inputs->IsChecked(static_cast<unsigned>(perPage))) << "below the view";
    EXPECT_FALSE(m_inputs->IsChecked(79));
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), perPage);

    // The scrolled view is not driven here: the toolkit animates scrolling
    // in real time; the model's tests cover a range further down the list.
    Tick();
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), perPage) << "an unchanged view writes nothing";
}

// No page is selected here: the lamps have to follow the inputs on the page the window opens with,
// unlike the marks in the lists.
TEST_F(FrameDiagnosticsTest, AlarmLampsShowInputsTwoAndThreeOnEveryPage)
{
    BindSmallMapping();
    m_signals.inputs[2] = true;
    Tick();
    for (const char* caption : Alarm1Captions)
        EXPECT_TRUE(LampOn(caption)) << caption;
    for (const char* caption : Alarm2Captions)
        EXPECT_FALSE(LampOn(caption)) << caption;
    m_signals.inputs[2] = false;
    m_signals.inputs[3] = true;
    Tick();
    EXPECT_FALSE(LampOn("ID_STATICTEXT6"));
    EXPECT_TRUE(LampOn("ID_STATICTEXT24"));
}

TEST_F(FrameDiagnosticsTest, TickingAnOutputSwitchesItAndInputsCannotBeTicked)
{
    BindSmallMapping();
    ShowPage(FrameCoordPanels::DiagnosticsPage);
    // Works out again which controls are enabled, using the rights callback. A change of m_rights
    // reaches the output list only through this call.
    m_frame->EnableJogging();
    ASSERT_TRUE(m_outputs->IsEnabled());
    TickRow(m_outputs, 1, true);
    EXPECT_TRUE(m_signals.outputs[130]);
    // Taken after the operator's click and before the tick. The tick finds output 130 on and its
    // row already marked, so the count must not move.
    const int marks = m_frame->Diagnostics().MarksWritten();
    Tick();
    EXPECT_TRUE(m_outputs->IsChecked(1));
    EXPECT_EQ(m_frame->Diagnostics().MarksWritten(), marks) << "the operator's mark counts as shown";
    TickRow(m_outputs, 1, false);
    EXPECT_FALSE(m_signals.outputs[130]);

    // TickRow has set the mark itself, so finding it cleared without a tick in between shows that
    // the event handler took it back.
    TickRow(m_inputs, 2, true);
    EXPECT_FALSE(m_inputs->IsChecked(2));
    EXPECT_FALSE(m_signals.inputs[150]);

    m_rights = false;
    m_frame->EnableJogging();
    EXPECT_FALSE(m_outputs->IsEnabled()) << "changing outputs is a right";
}

// The simulated machine on the states of the mapping the window is bound to,
// as the program starts it: no states handed in by the test.
class FrameDiagnosticsMappedTest : public FrameDiagnosticsTest {
protected:
    void SetUp() override
    {
        FrameDiagnosticsTest::SetUp();
        if (IsSkipped())
            return;
        // Removes the signals the base fixture attached. Output states now come from the mapping,
        // which is why BindSmallMapping publishes it before binding.
        m_frame->Machine()->SetSignals(nullptr);
    }
};

TEST_F(FrameDiagnosticsMappedTest, TickingAnOutputSwitchesTheSimulatedMachinesMappedOutput)
{
    BindSmallMapping();
    ShowPage(FrameCoordPanels::DiagnosticsPage);
    m_frame->EnableJogging();
    BackEnd& machine = *m_frame->Machine();
    TickRow(m_outputs, 1, true);
    EXPECT_TRUE(machine.GetOutputState(130));
    EXPECT_FALSE(machine.GetOutputState(120)) << "only the ticked output";
    // Output 140 is not in the mapping, while 120 and 130 have pins of their own, so switching it
    // on must leave it reading off.
    machine.SetSignal(140, true);
    EXPECT_FALSE(machine.GetOutputState(140)) << "an output without a pin has no state";
    Tick();
    EXPECT_TRUE(m_outputs->IsChecked(1)) << "the list shows the machine's state";
    TickRow(m_outputs, 1, false);
    EXPECT_FALSE(machine.GetOutputState(130));
    Tick();
    EXPECT_FALSE(m_outputs->IsChecked(1));
}

TEST_F(FrameDiagnosticsTest, DoubleClickOnThePwmOutputOpensItsTestOverTheList)
{
    Output(5, "PWM", 30);
    Output(120, "Lamp", 20);
    m_frame->BindIoMapping(&m_map);
    ShowPage(FrameCoordPanels::DiagnosticsPage);
    auto doubleClick = [this](int row) {
        wxCommandEvent event(wxEVT_LISTBOX_DCLICK, m_outputs->GetId());
        event.SetInt(row);
        event.SetEventObject(m_outputs);
        m_outputs->ProcessWindowEvent(event);
    };
    // The number is padded to three places: "5" takes two extra blanks before the separating one,
    // and "120" takes none.
    ASSERT_EQ(Texts(m_outputs)[0], "#O5   PWM");
    wxRect over;
    // The reply is queued before the double click, because the event is handled inside that call.
    // The rectangle is copied while the dialog is open, as it is gone afterwards.
    Dialogs().Answer("Test PWM output", wxID_CANCEL, [&over](wxDialog& d) { over = d.GetScreenRect(); });
    doubleClick(0);
    // Nothing pending means the queued reply was used, so the dialog did open.
    EXPECT_EQ(Dialogs().Pending(), 0u);
    const wxRect list = m_outputs->GetScreenRect();
    // Compares the horizontal centres only. The two pixels leave room for the halves lost in
    // integer division.
    EXPECT_NEAR(over.GetLeft() + over.GetWidth() / 2, list.GetLeft() + list.GetWidth() / 2, 2);

    doubleClick(1); // any other output: nothing opens
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

TEST_F(FrameDiagnosticsTest, ThcTogglesShowTheArcOfAPlasmaCutter)
{
    auto pressed = [this](const char* name) {
        auto* toggle = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName(name, m_frame));
        return toggle && toggle->GetValue();
    };
    const char* const thc[] = {"ID_TOGGLEBUTTON16", "ID_TOGGLEBUTTON17", "ID_TOGGLEBUTTON19", "ID_TOGGLEBUTTON18"};
    ThcState& stage = m_frame->Machine()->Thc();
    stage.SetArcOk(true);
    Tick();
    EXPECT_FALSE(pressed(thc[0])) << "a milling machine has no torch";

    // The arc has been on since before the first tick, so the machine type is the only thing that
    // changes between the two expectations.
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.MachineType = 5; });
    m_frame->BindIoMapping(&m_map); // the configuration is applied with the mapping
    Tick();
    for (const char* name : thc)
        EXPECT_TRUE(pressed(name)) << name;
    stage.SetArcOk(false);
    Tick();
    for (const char* name : thc)
        EXPECT_FALSE(pressed(name)) << name;
}

TEST_F(FrameDiagnosticsTest, EachThcToggleSwitchesTheTorchHeightControlAndShowsItsState)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.MachineType = 5; });
    m_frame->BindIoMapping(&m_map);
    Tick();
    ThcState& stage = m_frame->Machine()->Thc();
    ASSERT_FALSE(stage.GetArcOk());
    // All four toggles act on one stage, so the clicks take it on, off, on and off again. The tick
    // ending each round brings the other toggles into step before the next one is clicked.
    for (const char* name : {"ID_TOGGLEBUTTON16", "ID_TOGGLEBUTTON17", "ID_TOGGLEBUTTON19", "ID_TOGGLEBUTTON18"}) {
        SCOPED_TRACE(name);
        auto* toggle = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName(name, m_frame));
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(toggle->IsEnabled());
        const bool was = stage.GetArcOk();
        toggle->SetValue(!toggle->GetValue()); // as the toolkit does before the event
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, toggle->GetId());
        click.SetEventObject(toggle);
        toggle->ProcessWindowEvent(click);
        // The click does not switch the stage at once; the fake clock has to run until the state
        // differs from the one noted before the click.
        m_clock.RunUntil([&] { return stage.GetArcOk() != was; });
        Tick();
        EXPECT_EQ(toggle->GetValue(), !was) << "the toggle shows the stage's new state";
    }
}

// A machine attached anew (a reconnect, the connection given up) keeps the
// torch height control the operator switched on.
TEST_F(FrameDiagnosticsTest, AMachineAttachedAnewKeepsTheTorchHeightControlOn)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.MachineType = 5; });
    m_frame->BindIoMapping(&m_map);
    Tick();
    auto* toggle = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON17", m_frame));
    ASSERT_NE(toggle, nullptr);
    toggle->SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, toggle->GetId());
    click.SetEventObject(toggle);
    toggle->ProcessWindowEvent(click);
    m_clock.RunUntil([&] { return m_frame->Machine()->Thc().GetArcOk(); });
    Tick();
    ASSERT_TRUE(toggle->GetValue());

    // The signals are taken off the old machine and given to its successor. The machine is fetched
    // from the window each time, since a pointer kept from before the attach would mean the old
    // one.
    m_frame->Machine()->SetSignals(nullptr);
    ASSERT_TRUE(m_frame->AttachDemoMachine());
    m_frame->Machine()->SetSignals(&m_signals);
    // The new machine's worker takes the state up: a second of machine time at most.
    FrameTestDriver::RunUntilOr(
        m_clock, 1000000, [&] { return m_frame->Machine()->Thc().GetArcOk(); },
        [&] { return m_frame->Machine()->IsBusy(); });
    Tick();
    EXPECT_TRUE(m_frame->Machine()->Thc().GetArcOk());
    for (const char* name : {"ID_TOGGLEBUTTON16", "ID_TOGGLEBUTTON17", "ID_TOGGLEBUTTON19", "ID_TOGGLEBUTTON18"})
        EXPECT_TRUE(dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName(name, m_frame))->GetValue()) << name;
}

TEST_F(FrameDiagnosticsTest, PartCountShownOnThePageAndResetByRight)
{
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("ID_TEXTCTRL4", m_frame));
    auto* reset = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("ID_BUTTON11", m_frame));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(reset, nullptr);
    // The fraction tells cutting off from rounding: 41.7 must be shown as 41, not 42, while the
    // stored value keeps its fraction.
    MachineState::Sim().SetVar(SysVar::PartCount, 41.7);
    ShowPage(FrameCoordPanels::DiagnosticsPage);
    EXPECT_EQ(field->GetValue(), "41");

    auto click = [reset] {
        wxCommandEvent event(wxEVT_BUTTON, reset->GetId());
        event.SetEventObject(reset);
        reset->ProcessWindowEvent(event);
    };
    ASSERT_TRUE(reset->IsEnabled());
    // The right is withdrawn without refreshing the controls, so the button stays enabled and the
    // click reaches its handler. The handler has to ask for the right itself and leave both field
    // and count alone.
    m_rights = false;
    click();
    EXPECT_EQ(field->GetValue(), "41");
    EXPECT_EQ(MachineState::Sim().GetVar(SysVar::PartCount), 41.7);
    m_rights = true;
    click();
    EXPECT_EQ(field->GetValue(), "0");
    EXPECT_EQ(MachineState::Sim().GetVar(SysVar::PartCount), 0.0);
}

TEST_F(FrameDiagnosticsTest, Screenshot)
{
    BindSmallMapping();
    // Inputs 160 to 169 become "Sensor 1" to "Sensor 10"; input 163, switched on below, is "Sensor
    // 4".
    for (int n = 160; n < 170; ++n)
        Input(n, "Sensor " + std::to_string(n - 159));
    // The sensors were added after BindSmallMapping had bound the mapping, so it is bound again to
    // bring them into the list.
    m_frame->BindIoMapping(&m_map);
    m_signals.inputs[2] = true;
    m_signals.inputs[150] = true;
    m_signals.inputs[163] = true;
    m_signals.outputs[120] = true;
    MachineState::Sim().SetVar(SysVar::PartCount, 12);
    ShowPage(FrameCoordPanels::DiagnosticsPage);
    Tick();
    EXPECT_TRUE(SaveScreenshot(m_frame, "mainwindow_diagnostics_io").IsOk());
}

// The page's parts alone, on a back-end whose look-ahead buffer the test fills.
class DiagnosticsPartsTest : public GuiTest {
protected:
    // Reports every signal as off and drops writes, so the buffer level is the only thing that
    // varies in these tests.
    class FakeSignals final : public BackEndSignals {
    public:
        bool GetInput(int) const override { return false; }
        bool GetOutputState(int) const override { return false; }
        void SetOutputUnbuffered(int, bool) override {}
    };
    class BufferBackEnd final : public BackEnd {
    public:
        int GetBufferLevel() const override { return level; }
        int level = 0;
    };
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        // The panel owns the gauge. The parts are not handed it and can reach it only through the
        // panel, so its name matters. Its range of 500 is the upper limit the test relies on.
        m_gauge = new wxGauge(Panel(), wxID_ANY, 500, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                              wxDefaultValidator, "ID_GAUGE1");
        // The back-end and signals are passed as functions returning pointers to members of this
        // fixture, so the members have to outlive the parts.
        m_parts = std::make_unique<FrameDiagnostics>(
            *Panel(), m_handler,
            FrameDiagnostics::Sources{
                [this] { return &m_backEnd; }, [this] { return &m_signals; }, [] { return nullptr; }, {}, {}});
    }

    BufferBackEnd m_backEnd;
    FakeSignals m_signals;
    RecordingWidgets m_widgets;
    // Takes m_widgets by name in its initialiser, so that member has to stay declared before it.
    GUI_Handler m_handler{m_widgets, nullptr, nullptr};
    wxGauge* m_gauge = nullptr;
    // Declared last and therefore destroyed first, before the handler, signals and back-end it was
    // built on.
    std::unique_ptr<FrameDiagnostics> m_parts;
};

// The argument of Tick tells whether the page is shown. A level of 120 passes through unchanged,
// 900 is held at the gauge's 500 and -3 at 0; with false the gauge keeps its old value.
TEST_F(DiagnosticsPartsTest, BufferGaugeFollowsTheLookAheadOnlyOnItsPageWithinItsRange)
{
    m_backEnd.level = 120;
    m_parts->Tick(false);
    EXPECT_EQ(m_gauge->GetValue(), 0) << "not on its page";
    m_parts->Tick(true);
    EXPECT_EQ(m_gauge->GetValue(), 120);
    m_backEnd.level = 900;
    m_parts->Tick(true);
    EXPECT_EQ(m_gauge->GetValue(), 500);
    m_backEnd.level = -3;
    m_parts->Tick(true);
    EXPECT_EQ(m_gauge->GetValue(), 0);
}

} // namespace
