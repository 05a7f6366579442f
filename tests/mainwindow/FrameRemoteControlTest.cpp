#include "mainwindow/gui/FrameRemoteControl.h"
#include "../handwheel/FakeHidSystem.h"
#include "FrameSteps.h"
#include "MachineConfigSteps.h"
#include "SquareMachine.h"
#include "app/gui/UserMenus.h"
#include "config/gui/ConfigDialog.h"
#include "coordinates/gui/CoordDisplay.h"
#include "driver/DravelModule.h"
#include "foundation/FakeClock.h"
#include "foundation/FolderSettings.h"
#include "handwheel/CablePendant.h"
#include "handwheel/HandWheel.h"
#include "handwheel/RCEvent.h"
#include "handwheel/RadioHandWheel.h"
#include "handwheel/RemoteControl.h"
#include "handwheel/USB_HandWheel.h"
#include "handwheel/WirelessPendant.h"
#include "hotkeys/HandsetInputs.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/Hotkeys.h"
#include "hotkeys/KeyPhase.h"
#include "interpreter/ErrorTable.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/ActionRights.h"
#include "mainwindow/DirectMoves.h"
#include "mainwindow/FrameActivity.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/FrameTestDriver.h"
#include "mainwindow/JogSettings.h"
#include "mainwindow/OperatorCommands.h"
#include "mainwindow/PrgExecState.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/FrameHandWheelFactory.h"
#include "mainwindow/gui/FrameMachineFunctions.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "motion/SimTestSupport.h"
#include "motion/Simulation.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/HandwheelLevel.h"
#include "parameters/MachineTimer.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/gui/GuiTest.h"
#include "users/PasswordHasher.h"
#include "users/ScriptedPrompt.h"
#include "users/UserManagement.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Input signal 500 sits on a network hand-set module of variant 0.
class OneHandset final : public HandsetInputs {
public:
    DravelModule* HandsetOfInput(int sigNum) const override { return sigNum == 500 ? &m_module : nullptr; }

private:
    mutable DravelModule m_module{0};
};

constexpr const char* kData = "/dev/hidraw3";
constexpr const char* kWheel = "/dev/hidraw3w";

// The main window on the simulated machine with USB devices on fake HID
// interfaces; the devices' time is a fake clock of its own.
class FrameRemoteControlTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        ErrorTable::Register();
        UseThreeAxisMachine(Context());
        // Demo mode: the hand-wheel mode needs no homing question.
        m_frame = FrameSteps::OpenDemoFrame(Context(), m_clock, FrameRights());
        FlushGui(m_frame);
    }
    // Every right unless a fixture has a user manager.
    virtual std::function<bool(int)> FrameRights()
    {
        return [](int) { return true; };
    }
    void TearDown() override
    {
        if (m_frame && m_frame->Machine())
            FailIfLeftRunning(*m_frame->Machine(), m_clock);
        if (m_frame) {
            // The device's readers end at their next read time-out on the fake clock.
            std::atomic<bool> gone{false};
            std::thread ticker([&] {
                while (!gone) {
                    m_hidClock.AdvanceMicros(10000);
                    std::this_thread::yield();
                }
            });
            m_frame->Destroy();
            FlushGuiUntil([this] {
                wxTheApp->ProcessIdle();
                return !wxTheApp->IsScheduledForDestruction(m_frame);
            });
            gone = true;
            ticker.join();
        }
        GuiTest::TearDown();
    }

    FrameRemoteControl& Remote() { return *m_frame->RemoteControl(); }
    Simulation& Machine() { return *m_frame->Machine(); }
    double X() { return Machine().GetActualPosition()[0]; }
    std::string LastMessage()
    {
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
        const int n = list ? list->GetItemCount() : 0;
        return n > 0 ? list->GetItemText(n - 1).utf8_string() : "";
    }
    // Runs the GUI and the devices' clock until done or a generous number of
    // rounds (not device time: a loaded machine may run the readers late).
    bool RunUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 200000; ++round) {
            FlushGui(m_frame);
            if (done())
                return true;
            std::this_thread::yield();
            const int64_t next = m_hidClock.EarliestDeadline();
            const int64_t now = m_hidClock.NowMicros();
            m_hidClock.AdvanceMicros(next != INT64_MAX && next > now ? next - now : 1000);
        }
        return false;
    }
    // Detection on its worker, then the main timer takes the result.
    void Detect()
    {
        m_frame->DetectRemoteControl(m_hid, m_hidClock);
        // The searches need no device time: the fake clock stands still meanwhile.
        for (int i = 0; i < 20000 && Remote().IsDetecting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(Remote().IsDetecting());
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }
    void AddRadioHandWheel()
    {
        m_hid.AddInterface(kData, RadioHandWheel::kVendorId, RadioHandWheel::kProductId, 0);
        m_hid.AddInterface(kWheel, RadioHandWheel::kVendorId, RadioHandWheel::kProductId, 1);
    }
    // A wheel report: counts of the jog wheel and the feed wheel.
    static std::string WheelReport(int counts, int feed = 0, int atMs = 0)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%d %s 00 %02X %02X 00 00 00 00 00 00\n", atMs, kWheel, counts & 0xFF,
                      feed & 0xFF);
        return line;
    }
    // Axis byte: 0x10 X, 0x08 Y; byte 6: step mode with the third selector position (step 1).
    static std::string DataReport(int axisBits)
    {
        char line[96];
        std::snprintf(line, sizeof line, "0 %s 00 00 00 00 00 00 48 %02X 00\n", kData, axisBits);
        return line;
    }
    bool WheelJogOn() { return Machine().IsHandwheelJogActive(); }
    // Selects G54 with machine X 0 at work X `x`; returns the offset that was selected.
    int SelectG54ReadingX(double x)
    {
        MachineState& state = MachineState::Sim();
        const int selected = state.GetCurrTransNum();
        state.SetCurrOffsetFromFile(1);
        AxisVector offset;
        offset[0] = -x;
        state.SetCurrOffsetVec(offset);
        return selected;
    }
    // The network hand-set on input 500, X in its first jog slot; null when none was made.
    HandWheel* CreateHandSet()
    {
        Context().Settings().EditAxisParameters([](AxisParameters& p) { p.Axis[0].HandwheelAxis = true; });
        m_frame->UseHandsetInputs(m_handsetInputs);
        m_frame->HotkeyTable().CreateHandWheel(500);
        return m_frame->HandWheels()->Wheel();
    }
    // A radio hand-wheel found with X selected and its wheel jog on; the
    // machine has its reference count, so the next counts move X.
    void StartWheelJogOnX()
    {
        AddRadioHandWheel();
        Detect();
        ASSERT_NE(nullptr, Remote().Device());
        // The axis first: the two interfaces are read on threads of their own.
        m_hid.Load(DataReport(0x10));
        ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
        m_hid.Load(WheelReport(1));
        ASSERT_TRUE(RunUntil([&] { return WheelJogOn() && m_frame->Activity() == FrameActivity::Handwheel; }));
        m_hid.Load(WheelReport(1));
        ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    }

    // Closes the device while its readers run on the device clock, which
    // stands still as long as holdClock is true.
    void CloseWhileReading(const std::function<bool()>& holdClock = [] { return false; })
    {
        std::atomic<bool> closed{false};
        std::thread ticker([&] {
            while (!closed && holdClock())
                std::this_thread::yield();
            while (!closed) {
                m_hidClock.AdvanceMicros(10000);
                std::this_thread::yield();
            }
        });
        Remote().Close();
        closed = true;
        ticker.join();
    }

    // The pendant frame of the window's next display update: the last reports
    // sent, seven bytes each after the report id.
    std::vector<uint8_t> ShownFrame(size_t reports)
    {
        m_frame->OnTimer1();
        FlushGui(m_frame);
        const std::vector<std::vector<uint8_t>> sent = m_hid.FeatureReports();
        std::vector<uint8_t> frame;
        for (size_t i = sent.size() < reports ? 0 : sent.size() - reports; i < sent.size(); ++i)
            frame.insert(frame.end(), sent[i].begin() + 1, sent[i].end());
        EXPECT_EQ(frame.size(), 7 * reports);
        frame.resize(7 * reports);
        return frame;
    }
    // A coordinate as the pendants encode it: whole units, then tenths of thousandths with the sign.
    static double Coordinate(const std::vector<uint8_t>& f, int at)
    {
        const int fraction = f[at + 2] | (f[at + 3] & 0x7F) << 8;
        const double value = (f[at] | f[at + 1] << 8) + fraction / 10000.0;
        return (f[at + 3] & 0x80) != 0 ? -value : value;
    }

    OneHandset m_handsetInputs;
    FakeClock m_clock;
    FakeClock m_hidClock;
    FakeHidSystem m_hid{m_hidClock};
    Dodizor2Frame* m_frame = nullptr;
};

} // namespace

TEST_F(FrameRemoteControlTest, ARadioHandWheelJogsTheSimulatedMachine)
{
    AddRadioHandWheel();
    Detect();
    ASSERT_NE(nullptr, Remote().Device());
    EXPECT_EQ("Radio hand-wheel", Remote().DeviceName());
    EXPECT_EQ("Radio hand-wheel connected via USB", LastMessage());

    // X selected; the feed wheel turns the feed override up by 3 % a count.
    m_hid.Load(DataReport(0x10));
    ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    m_hid.Load(WheelReport(0, 5));
    ASSERT_TRUE(RunUntil([&] { return m_frame->Overrides().GetFeedOverride() == 115; }));
    EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());

    // The first counts switch the wheel jog on (with the device's own step 1).
    m_hid.Load(WheelReport(1));
    ASSERT_TRUE(RunUntil([&] { return WheelJogOn() && m_frame->Activity() == FrameActivity::Handwheel; }));
    const double start = X();
    // The machine takes the next count as its reference, then follows the wheel.
    m_hid.Load(WheelReport(1));
    ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    m_hid.Load(WheelReport(3));
    ASSERT_TRUE(RunUntil([&] { return X() > start + 2.5; }));
    EXPECT_NEAR(start + 3.0, X(), 1e-6);
    m_hid.Load(WheelReport(-2));
    ASSERT_TRUE(RunUntil([&] { return X() < start + 1.5; }));
    EXPECT_NEAR(start + 1.0, X(), 1e-6);

    // Another axis on the selector ends the wheel jog and the hand-wheel mode.
    m_hid.Load(DataReport(0x08));
    ASSERT_TRUE(RunUntil([&] { return !WheelJogOn() && m_frame->Activity() == FrameActivity::Idle; }));
    m_hid.Load(WheelReport(4));
    ASSERT_TRUE(RunUntil([&] { return WheelJogOn(); }));
    EXPECT_NEAR(start + 1.0, X(), 1e-6);
}

// A zero button leaves hand-wheel mode as the zero hot key does.
TEST_F(FrameRemoteControlTest, AZeroButtonEndsTheHandWheelMode)
{
    MachineState& state = MachineState::Sim();
    const int selected = state.GetCurrTransNum();
    state.SetCurrOffsetFromFile(1);
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());
    ASSERT_TRUE(FrameTestDriver::ClickButton(m_frame, "ID_RESALL1"));
    EXPECT_TRUE(RunUntil([&] { return !WheelJogOn(); }));
    EXPECT_EQ(m_frame->Activity(), FrameActivity::Idle);
    state.SetCurrOffsetFromFile(selected);
}

TEST_F(FrameRemoteControlTest, AFoundWheelIsKeptAcrossASwitchOfTheMachineWhileItsReadersRun)
{
    AddRadioHandWheel();
    Detect();
    ASSERT_NE(nullptr, Remote().Device());
    // The machine reads the wheel's counts as a USB hand-wheel's.
    EXPECT_EQ(BackEnd::UsbHandwheel, Machine().GetHandwheelKind());
    m_hid.Load(DataReport(0x10));
    ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));

    // Wheel reports every millisecond, each handed to the machine on a reader thread.
    std::string script;
    for (int ms = 0; ms < 300; ++ms) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %s 00 %02X 00 00 00 00 00 00 00\n", ms, kWheel, ms % 2 ? 0x01 : 0xFF);
        script += line;
    }
    m_hid.Load(script);
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) {
            m_hidClock.AdvanceMicros(200);
            std::this_thread::yield();
        }
    });
    // The window switches its machine meanwhile (its events wait: no jog starts).
    int switches = 0;
    for (int round = 0; round < 100000 && (!m_hid.ScriptDone() || switches < 3); ++round)
        if (m_frame->AttachDemoMachine())
            ++switches;
    stop = true;
    ticker.join();
    EXPECT_GE(switches, 3);
    EXPECT_EQ(BackEnd::UsbHandwheel, Machine().GetHandwheelKind());
    // The wheel now jogs the machine the window has.
    FlushGui(m_frame);
    Machine().StartHandwheelJog(false, 0, 0.0, 0.0, true);
    m_hid.Load(WheelReport(1));
    ASSERT_TRUE(RunUntil([&] { return WheelJogOn(); }));
}

// The cable pendant's display as the window's timer sends it: work
// coordinates of the active offset, "all homed" from the machine state and,
// in inch display, X, Y and Z in inch with the unit byte.
TEST_F(FrameRemoteControlTest, TheCablePendantShowsTheWindowsWorkPositionHomingAndUnit)
{
    m_hid.AddInterface(kData, CablePendant::kVendorId, CablePendant::kProductId, 0);
    ASSERT_NO_FATAL_FAILURE(Detect());
    ASSERT_NE(nullptr, Remote().Device());
    MachineState& state = MachineState::Sim();
    const int selected = state.GetCurrTransNum();
    const bool homed = state.GetModeBit(MsbAllHomed);
    state.SetCurrOffsetFromFile(1);
    AxisVector offset;
    offset[0] = -25.4; // machine X 0 reads work X 25.4
    offset[1] = 50.8;
    state.SetCurrOffsetVec(offset);
    for (const bool inch : {false, true}) {
        SCOPED_TRACE(inch ? "inch" : "mm");
        state.SetModeBit(MsbAllHomed, inch);
        Context().Settings().EditGeneralSettings([inch](GeneralSettings& g) { g.DisplayInch = inch; });
        const std::vector<uint8_t> f = ShownFrame(6);
        const double unit = inch ? 25.4 : 1.0;
        EXPECT_NEAR(Coordinate(f, 3), 25.4 / unit, 1e-3) << "work X";
        EXPECT_NEAR(Coordinate(f, 7), -50.8 / unit, 1e-3) << "work Y";
        EXPECT_NEAR(Coordinate(f, 15), 0.0, 1e-3) << "machine X";
        EXPECT_EQ(f[35] >> 4, inch ? 5 : 0) << "all homed";
        EXPECT_EQ(f[36], inch ? 0x80 : 0) << "unit byte";
    }
    state.SetCurrOffsetFromFile(selected);
    state.SetModeBit(MsbAllHomed, homed);
}

// The wireless pendant the same: work coordinates while an offset is active
// (machine coordinates and bit 7 under G53), in the window's unit.
TEST_F(FrameRemoteControlTest, TheWirelessPendantShowsTheWindowsWorkPositionAndUnit)
{
    m_hid.AddInterface(kData, WirelessPendant::kVendorId, WirelessPendant::kProductId, 0, 2);
    ASSERT_NO_FATAL_FAILURE(Detect());
    ASSERT_NE(nullptr, Remote().Device());
    MachineState& state = MachineState::Sim();
    const int selected = state.GetCurrTransNum();
    AxisVector offset;
    offset[0] = -25.4;
    const struct {
        int transNum;
        bool inch;
        double x;
    } cases[] = {{1, false, 25.4}, {1, true, 1.0}, {0, false, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transNum);
        SCOPED_TRACE(c.inch ? "inch" : "mm");
        state.SetCurrOffsetFromFile(c.transNum);
        if (c.transNum != 0)
            state.SetCurrOffsetVec(offset);
        Context().Settings().EditGeneralSettings([&c](GeneralSettings& g) { g.DisplayInch = c.inch; });
        const std::vector<uint8_t> f = ShownFrame(3);
        EXPECT_NEAR(Coordinate(f, 4), c.x, 1e-3) << "X";
        EXPECT_EQ(f[3] & 0x80, c.transNum == 0 ? 0x80 : 0) << "machine coordinates flagged";
    }
    state.SetCurrOffsetFromFile(selected);
}

// The remote control's display the same: the work position of X in the unit
// the configuration dialog set for the display.
TEST_F(FrameRemoteControlTest, TheRemoteControlsDisplayShowsTheWorkPositionInTheConfiguredUnit)
{
    const PrivateTables tables;
    m_hid.AddInterface(kData, RemoteControl::kVendorId, RemoteControl::kProductId, 0);
    ASSERT_NO_FATAL_FAILURE(Detect());
    ASSERT_NE(nullptr, Remote().Device());
    const int selected = SelectG54ReadingX(25.4);
    const struct {
        bool inch;
        const char* x;
    } cases[] = {{false, "X:  25.400"}, {true, "X:  1.0000"}, {false, "X:  25.400"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inch ? "inch" : "mm");
        if (TheGeneralSettings()->DisplayInch != c.inch)
            SaveMachineConfiguration(*m_frame, [&c](wxDialog& d) {
                wxChoice* unit = static_cast<ConfigDialog&>(d).DisplayUnitChoice();
                unit->SetSelection(c.inch ? 1 : 0);
                wxCommandEvent pick(wxEVT_CHOICE, unit->GetId());
                pick.SetEventObject(unit);
                pick.SetInt(unit->GetSelection());
                unit->ProcessWindowEvent(pick);
            });
        ASSERT_EQ(TheGeneralSettings()->DisplayInch, c.inch);
        m_frame->OnTimer1();
        FlushGui(m_frame);
        // The last first line sent: report id 0, line number 1, sixteen characters.
        std::string line;
        for (const std::vector<uint8_t>& r : m_hid.FeatureReports())
            if (r.size() >= 18 && r[1] == 1)
                line.assign(r.begin() + 2, r.begin() + 18);
        EXPECT_EQ(line.substr(0, 10), c.x) << line;
    }
    MachineState::Sim().SetCurrOffsetFromFile(selected);
}

TEST_F(FrameRemoteControlTest, WithoutADeviceBothMessagesAppear)
{
    Dialogs().Answer("Important information", wxID_OK);
    Dialogs().Answer("Warning", wxID_OK);
    Detect();
    EXPECT_EQ(nullptr, Remote().Device());
    EXPECT_EQ(0u, Dialogs().Pending());
    EXPECT_EQ(0, m_hid.OpenHandles());
}

TEST_F(FrameRemoteControlTest, EventsWaitForNoModalSectionAndHandOverToTheGuiThread)
{
    RCEvent feed;
    feed.flags = RCEvent::FlagFeedOverride;
    feed.feedOverride = 80;
    {
        // A modal dialog of the window is open: the device is not heard.
        m_frame->Inputs().Suspend();
        Remote().Sink().QueueRCEvent(feed);
        FlushGui(m_frame);
        EXPECT_EQ(100, m_frame->Overrides().GetFeedOverride());
        m_frame->Inputs().Resume();
    }
    // From a reader thread the event runs on the GUI thread.
    std::thread reader([&] { Remote().Sink().QueueRCEvent(feed); });
    reader.join();
    EXPECT_EQ(100, m_frame->Overrides().GetFeedOverride());
    FlushGui(m_frame);
    EXPECT_EQ(80, m_frame->Overrides().GetFeedOverride());
}

// A modal window of the main window ends the wheel jog and the hand-wheel
// mode, and the wheel is not heard while it is open: its counts move nothing
// then. After it, the wheel asks for its jog again and follows from there.
TEST_F(FrameRemoteControlTest, AModalWindowEndsTheWheelJogAndTheWheelMovesNothingMeanwhile)
{
    const int selected = SelectG54ReadingX(0); // a coordinate is entered in a work offset
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());
    const double x = X();
    wxTextCtrl* readout = m_frame->CoordPanels().Current()->ValueField(0);
    ASSERT_NE(readout, nullptr);
    bool opened = false;
    Dialogs().Expect("Enter Coordinate", [&](wxDialog& d) {
        opened = true;
        EXPECT_FALSE(WheelJogOn()) << "the wheel jog ended with the window's opening";
        EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());
        for (int counts : {3, 5}) {
            m_hid.Load(WheelReport(counts));
            ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
        }
        m_frame->OnTimer1();
        FlushGui(m_frame);
        EXPECT_FALSE(WheelJogOn()) << "not switched on again behind the window";
        EXPECT_DOUBLE_EQ(x, X()) << "counts behind the window move nothing";
        d.EndModal(wxID_CANCEL); // closed without a number
    });
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(readout);
    readout->GetEventHandler()->ProcessEvent(click);
    FlushGui(m_frame);
    ASSERT_TRUE(opened);
    EXPECT_DOUBLE_EQ(x, X());

    // Turned again, the wheel asks for its jog; the machine follows the counts after that.
    m_hid.Load(WheelReport(1));
    ASSERT_TRUE(RunUntil([&] { return WheelJogOn() && m_frame->Activity() == FrameActivity::Handwheel; }));
    m_hid.Load(WheelReport(1));
    ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    const double start = X();
    EXPECT_DOUBLE_EQ(x, start) << "nothing the wheel counted behind the window is made up";
    m_hid.Load(WheelReport(2));
    ASSERT_TRUE(RunUntil([&] { return X() > start + 1.5; }));
    EXPECT_NEAR(start + 2.0, X(), 1e-6);
    MachineState::Sim().SetCurrOffsetFromFile(selected);
}

TEST_F(FrameRemoteControlTest, ClosingWithTheWheelJogOnAsksForTheSwitchAndEndsTheJog)
{
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());

    std::string asked;
    Dialogs().Answer("wxMessageDialog", wxID_OK, [&](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(&d))
            asked = box->GetMessage().utf8_string();
    });
    CloseWhileReading();
    EXPECT_EQ(nullptr, Remote().Device());
    EXPECT_FALSE(WheelJogOn());
    EXPECT_EQ(0u, Dialogs().Pending());
    EXPECT_NE(std::string::npos, asked.find("rotary switch")) << asked;
}

// Closing the window with the wheel's switch on and a maintenance due: the
// switch reminder comes first, then the maintenance question.
TEST_F(FrameRemoteControlTest, ClosingRemindsOfTheRotarySwitchBeforeTheMaintenanceQuestion)
{
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());
    TempFolder folder;
    ASSERT_TRUE(folder.Create("closereminders"));
    ParaFile storage{ParaFile::WholeFile};
    storage.Load(folder.Path() + "/storage.txt");
    GeneralSettings limits;
    limits.MaintTotDays = 30; // no maintenance was ever recorded
    m_frame->BindMachineTimer(std::make_unique<MachineTimer>(
        storage, limits, [] { return int64_t{1765000000}; }, folder.Path() + "/operating-hours.txt"));

    std::vector<std::string> asked;
    const auto record = [&asked](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(&d))
            asked.push_back(box->GetMessage().utf8_string());
    };
    Dialogs().Answer("wxMessageDialog", wxID_OK, record);
    Dialogs().Answer("wxMessageDialog", wxID_NO, record);
    // The device's readers end at their read time-outs on its own clock.
    std::atomic<bool> closed{false};
    std::thread ticker([&] {
        while (!closed) {
            m_hidClock.AdvanceMicros(10000);
            std::this_thread::yield();
        }
    });
    const bool gone = FrameTestDriver::CloseByTheCloseBox(*m_frame, m_clock);
    closed = true;
    ticker.join();
    ASSERT_TRUE(gone);
    m_frame = nullptr;
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("rotary switch"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("maintenance"), std::string::npos) << asked[1];
}

// The window leaves the hand-wheel mode with the jog, as when the wheel
// jog ends at the device: other activities may start again.
TEST_F(FrameRemoteControlTest, ClosingWithTheWheelJogOnLeavesTheHandWheelMode)
{
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());
    ASSERT_EQ(FrameActivity::Handwheel, m_frame->Activity());
    Dialogs().Answer("wxMessageDialog", wxID_OK);
    CloseWhileReading();
    EXPECT_FALSE(WheelJogOn());
    EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());
}

// Counts the reader takes while the device is being closed come after the
// close has ended the wheel jog: they must neither move the machine nor
// switch the jog on again.
TEST_F(FrameRemoteControlTest, CountsReadWhileClosingNeitherMoveNorRestartTheJog)
{
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());
    const double x = X();
    Dialogs().Answer("wxMessageDialog", wxID_OK);
    m_hid.AwaitQuiet();
    m_hid.Load(WheelReport(3, 0, 20));

    // The device time stands still until the close has ended the jog.
    CloseWhileReading([this] { return WheelJogOn(); });
    EXPECT_TRUE(m_hid.ScriptDone());
    for (int i = 0; i < 5; ++i) {
        m_frame->OnTimer1();
        FlushGui(m_frame);
    }

    EXPECT_FALSE(WheelJogOn());
    EXPECT_DOUBLE_EQ(x, X());
}

// The same window with the real user manager and its menus.
class FrameRemoteControlUserTest : public FrameRemoteControlTest {
protected:
    void SetUp() override
    {
        FrameRemoteControlTest::SetUp();
        if (IsSkipped())
            return;
        m_menus = std::make_unique<UserMenus>(*m_frame, *m_users);
    }
    void TearDown() override
    {
        m_menus.reset();
        FrameRemoteControlTest::TearDown();
    }
    std::function<bool(int)> FrameRights() override
    {
        EXPECT_TRUE(m_folder.Create("dz_remote_users_"));
        m_users = std::make_unique<UserManagement>(m_clock, PasswordHasher(1));
        m_users->SetPrompt(&m_prompt);
        m_users->Open(m_folder.Path());
        return [this](int right) { return m_users->CheckRight(right, true); };
    }
    void Choose(MainMenuBar::Item item)
    {
        wxCommandEvent event(wxEVT_MENU, m_frame->Menus().IdOf(item));
        m_frame->ProcessWindowEvent(event);
        FlushGui(m_frame);
    }
    int Refusals() { return FrameSteps::Refusals(m_frame); }

    TempFolder m_folder;
    ScriptedPrompt m_prompt;
    std::unique_ptr<UserManagement> m_users;
    std::unique_ptr<UserMenus> m_menus;
};

// A log-out ends the USB wheel's jog and its mode; the wheel turned
// afterwards asks the rights of the user now logged in and moves nothing.
TEST_F(FrameRemoteControlUserTest, ALogoutEndsTheUsbWheelJogAndTheNextCountsMoveNothing)
{
    ASSERT_EQ(m_users->Current().level, 3) << "the default user may jog";
    ASSERT_NO_FATAL_FAILURE(StartWheelJogOnX());
    const double start = X();
    m_hid.Load(WheelReport(2));
    ASSERT_TRUE(RunUntil([&] { return X() > start + 1.5; }));

    Choose(MainMenuBar::Item::Logout);
    ASSERT_EQ(m_users->Current().level, 4);
    EXPECT_FALSE(WheelJogOn());
    EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());
    const double held = X();
    const int refusals = Refusals();
    for (int counts : {1, 5}) {
        m_hid.Load(WheelReport(counts));
        ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    }
    FlushGui(m_frame);
    EXPECT_EQ(held, X());
    EXPECT_FALSE(WheelJogOn());
    EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());
    EXPECT_EQ(Refusals(), refusals + 1) << "the operator learns why the wheel does nothing, once";
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// The cable pendant asks for its jog once per selector position. After a
// log-out and a new login with the selector left on X, the wheel asks again
// with the new user's rights; logged out, it was refused.
TEST_F(FrameRemoteControlUserTest, AfterANewLoginThePendantsSelectorJogsAgain)
{
    m_hid.AddInterface(kData, CablePendant::kVendorId, CablePendant::kProductId, 0);
    ASSERT_NO_FATAL_FAILURE(Detect());
    ASSERT_NE(nullptr, Remote().Device());
    const auto turn = [this](int counts) {
        char line[64];
        std::snprintf(line, sizeof line, "0 %s 04 00 00 11 %02X 00\n", kData, counts & 0xFF);
        m_hid.Load(line);
    };
    turn(0); // the selector on X
    ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    turn(1);
    ASSERT_TRUE(RunUntil([&] { return WheelJogOn(); }));

    Choose(MainMenuBar::Item::Logout);
    ASSERT_EQ(m_users->Current().level, 4);
    const int refusals = Refusals();
    for (int counts : {1, 5}) {
        turn(counts);
        ASSERT_TRUE(RunUntil([&] { return m_hid.ScriptDone(); }));
    }
    FlushGui(m_frame);
    EXPECT_FALSE(WheelJogOn());
    EXPECT_EQ(Refusals(), refusals + 1) << "the operator learns why the wheel does nothing, once";

    m_prompt.passwords.push_back("admin-pw"); // the first login sets one
    m_prompt.logins.push_back({"Administrator", ""});
    Choose(MainMenuBar::Item::Login);
    ASSERT_EQ(m_users->Current().level, 2);
    turn(1);
    EXPECT_TRUE(RunUntil([&] { return WheelJogOn() && m_frame->Activity() == FrameActivity::Handwheel; }))
        << "the wheel stays dead until the selector is turned";
    EXPECT_EQ(m_prompt.unexpected, 0);
}

// The network hand-set's wheel jog and jog mode end with the log-out; its
// enable button then starts nothing.
TEST_F(FrameRemoteControlUserTest, ALogoutEndsTheHandSetsWheelJogAndItsMode)
{
    HandWheel* wheel = CreateHandSet();
    ASSERT_NE(nullptr, wheel);
    wheel->OnAxisKey();
    wheel->OnEnableKey(true);
    ASSERT_EQ(HandWheel::Mode::Jog, wheel->GetMode());
    ASSERT_TRUE(WheelJogOn());
    ASSERT_EQ(FrameActivity::Handwheel, m_frame->Activity());

    Choose(MainMenuBar::Item::Logout);
    ASSERT_EQ(m_users->Current().level, 4);
    EXPECT_FALSE(WheelJogOn());
    EXPECT_FALSE(wheel->IsWheelJog());
    EXPECT_EQ(HandWheel::Mode::Idle, wheel->GetMode());
    EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());

    const int refusals = Refusals();
    wheel->OnEnableKey(false);
    wheel->OnAxisKey();
    wheel->OnEnableKey(true);
    EXPECT_FALSE(WheelJogOn());
    EXPECT_EQ(FrameActivity::Idle, m_frame->Activity());
    EXPECT_EQ(Refusals(), refusals + 1);
}

// In inch display the hand-set's axis page and jog step are in inch, as their
// unit says; the wheel still steps the machine in millimetres.
TEST_F(FrameRemoteControlTest, TheNetworkHandSetShowsPositionsAndStepInTheWindowsUnit)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DisplayInch = true; });
    Context().Settings().EditAxisParameters([](AxisParameters& p) {
        for (HandwheelLevel& level : p.WheelLevels) {
            level.StepIndex = -1;
            level.Step = 2.54;
        }
    });
    m_frame->Jog().SetParameters(TheAxisParameters()); // as a saved configuration refills the jog lists
    const int selected = SelectG54ReadingX(25.4);
    HandWheel* wheel = CreateHandSet();
    ASSERT_NE(nullptr, wheel);
    wheel->OnAxisKey();
    ASSERT_EQ(HandWheel::Mode::Jog, wheel->GetMode());
    m_frame->OnTimer1();
    EXPECT_EQ(wheel->AxisPage().substr(0, 16), "X:     1.0000 in") << wheel->AxisPage();
    EXPECT_NE(std::string::npos, wheel->OverridePage().find("Step=0.1in")) << wheel->OverridePage();
    MachineState::Sim().SetCurrOffsetFromFile(selected);
}

TEST_F(FrameRemoteControlTest, TheNetworkHandSetRunsOnTheWindowsTimerAndOverrides)
{
    OneHandset inputs;
    m_frame->UseHandsetInputs(inputs);
    m_frame->HotkeyTable().CreateHandWheel(12);
    EXPECT_EQ(nullptr, m_frame->HandWheels()->Wheel());
    m_frame->HotkeyTable().CreateHandWheel(500);
    HandWheel* wheel = m_frame->HandWheels()->Wheel();
    ASSERT_NE(nullptr, wheel);
    EXPECT_EQ(wheel, m_frame->HotkeyTable().GetHandWheel());
    // The machine reads its wheel from the hand-set now.
    EXPECT_EQ(BackEnd::NetworkHandset, Machine().GetHandwheelKind());

    // The main timer refreshes its page from the window's values.
    m_frame->Overrides().SetFeedOverride(120);
    wheel->OnFeedKey();
    ASSERT_EQ(HandWheel::Mode::FeedOverride, wheel->GetMode());
    m_frame->OnTimer1();
    EXPECT_NE(std::string::npos, wheel->LastText().find("120")) << wheel->LastText();
    EXPECT_EQ(wheel->OverridePage(), wheel->LastText());

    // Closing resets it and clears its display.
    m_frame->HandWheels()->Close();
    EXPECT_EQ(HandWheel::Mode::Idle, wheel->GetMode());
    EXPECT_EQ("", wheel->LastText());
}

// With the overrides in the shown values, the hand-set's override page shows
// the spindle speed and feed the window's read-outs show.
TEST_F(FrameRemoteControlTest, TheNetworkHandSetShowsTheWindowsSpindleSpeedAndFeed)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) {
        g.DisplayOvr = true;
        g.MinS = 0;
        g.MaxS = 24000;
    });
    HandWheel* wheel = CreateHandSet();
    ASSERT_NE(nullptr, wheel);
    // The line runs to its end and the main timer notices it.
    const auto finish = [&](double speed) {
        return FrameTestDriver::TickUntilOr(
            m_clock, 5000000, 10000,
            [&] {
                m_frame->OnTimer1();
                FlushGui(m_frame);
                return Machine().GetSpindleSpeed() == speed && !m_frame->Session()->IsMdiActive();
            },
            [&] { return Machine().IsBusy(); });
    };
    const auto mdi = [&](const char* line, double speed) {
        ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, line));
        EXPECT_TRUE(finish(speed)) << line;
    };
    mdi("S8000 M3", 8000.0);
    m_frame->Overrides().SetSpindleOverride(50);
    m_frame->OnTimer1();
    FlushGui(m_frame);
    const std::string shown =
        m_frame->CoordPanels().Panel(FrameCoordPanels::ProgramPage)->SpindleField()->GetValue().utf8_string();
    ASSERT_EQ(shown, "4000.0") << "the window's read-out";
    EXPECT_EQ(wheel->OverridePage().substr(0, 12), "S:    4000  ") << wheel->OverridePage();
    mdi("M5", 0.0);

    // Half the feed on the way along X: the machine stands still while both are read.
    m_frame->Overrides().SetFeedOverride(50);
    ASSERT_NO_FATAL_FAILURE(FrameSteps::TypeMdi(m_frame, "G1 X20 F1200"));
    m_clock.RunUntil([&] { return X() > 10.0; });
    m_frame->OnTimer1();
    FlushGui(m_frame);
    const std::string feed =
        m_frame->CoordPanels().Panel(FrameCoordPanels::ProgramPage)->FeedField()->GetValue().utf8_string();
    ASSERT_GT(std::stod(feed), 0.0) << feed;
    const std::string page = wheel->OverridePage();
    const size_t f = page.find("F:");
    ASSERT_NE(f, std::string::npos) << page;
    EXPECT_EQ(std::stoi(page.substr(f + 2, 8)), static_cast<int>(std::lround(std::stod(feed))))
        << page << " / " << feed;
    EXPECT_TRUE(finish(0.0));
}

// Y made a hand-wheel axis in the machine configuration: the hand-set that
// served X alone shows and jogs Y as well, without a restart.
TEST_F(FrameRemoteControlTest, ASavedConfigurationGivesTheHandSetItsNewAxes)
{
    const PrivateTables tables;
    HandWheel* wheel = CreateHandSet();
    ASSERT_NE(nullptr, wheel);
    ASSERT_EQ(std::string::npos, wheel->AxisPage().find("Y:")) << wheel->AxisPage();

    SaveMachineConfiguration(*m_frame, [](wxDialog& d) {
        auto& config = static_cast<ConfigDialog&>(d);
        wxChoice* axis = config.AxisSelector();
        const int y = axis->FindString("Y");
        ASSERT_NE(y, wxNOT_FOUND);
        axis->SetSelection(y);
        wxCommandEvent pick(wxEVT_CHOICE, axis->GetId());
        pick.SetEventObject(axis);
        pick.SetInt(y);
        axis->ProcessWindowEvent(pick);
        GuiAct::Check(*config.AxisBox(ConfigDialog::HandwheelBox), true);
    });
    ASSERT_TRUE(TheAxisParameters()->Axis[1].HandwheelAxis);

    const std::string page = wheel->AxisPage();
    EXPECT_EQ(0u, page.find("X:")) << page;
    EXPECT_NE(std::string::npos, page.find("Y:")) << page;
    // The axis key goes on from X to Y.
    wheel->OnAxisKey();
    wheel->OnAxisKey();
    EXPECT_EQ(1, wheel->GetSlot());
    m_frame->HandWheels()->EndJog();
}

namespace {

// A start outside a program run, the mode the network hand-set is in before
// it and the mode it is left in.
struct HandSetStart {
    const char* name;
    HandWheel::Mode before;
    std::function<void(Dodizor2Frame&)> start;
    HandWheel::Mode after;
};

void PrintTo(const HandSetStart& c, std::ostream* out)
{
    *out << c.name;
}

class HandSetResetTest : public FrameRemoteControlTest, public ::testing::WithParamInterface<HandSetStart> {};

TEST_P(HandSetResetTest, AStartOutsideAProgramTakesTheHandSetOutOfItsMode)
{
    const HandSetStart& c = GetParam();
    // The user macro started is the test's own: a short move that asks nothing,
    // whatever the shipped macros ask the operator.
    TempFolder macros;
    ASSERT_TRUE(macros.Create("handsetmacro"));
    std::ofstream(macros.Path() + "/User02.txt") << "#LABEL Short move\n%\nG91 G0 X1\nM99\nSimulation\nG91 G0 X1\n";
    const std::string macroDir = FolderSettings::Active().GetMacroDir();
    FolderSettings::Active().SetMacroDir(macros.Path());
    struct Restore {
        std::string dir;
        ~Restore() { FolderSettings::Active().SetMacroDir(dir); }
    } restore{macroDir};
    HandWheel* wheel = CreateHandSet();
    ASSERT_NE(nullptr, wheel);
    if (c.before == HandWheel::Mode::Jog)
        wheel->OnAxisKey();
    else
        wheel->OnFeedKey();
    ASSERT_EQ(c.before, wheel->GetMode());
    c.start(*m_frame);
    EXPECT_EQ(c.after, wheel->GetMode());
    // Let what started end before the window goes.
    m_clock.RunUntil([&] { return !Machine().IsBusy(); });
}

using Mode = HandWheel::Mode;
const auto kMdi = [](Dodizor2Frame& f) { ASSERT_TRUE(f.Session()->ExecuteMdi("G91 G0 X1", ActionRights::Mdi)); };
const auto kMacro = [](Dodizor2Frame& f) { f.MachineFunctionControls().Commands().InvokeUserMacro(2); };
const auto kHoming = [](Dodizor2Frame& f) { f.MachineFunctionControls().Commands().Homing(-1); };
const auto kPark = [](Dodizor2Frame& f) { f.Moves().ParkPosition(); };

INSTANTIATE_TEST_SUITE_P(
    Starts, HandSetResetTest,
    ::testing::Values(HandSetStart{"MdiFromJog", Mode::Jog, kMdi, Mode::Idle},
                      HandSetStart{"MdiKeepsFeed", Mode::FeedOverride, kMdi, Mode::FeedOverride},
                      HandSetStart{"MacroFromJog", Mode::Jog, kMacro, Mode::Idle},
                      HandSetStart{"MacroKeepsFeed", Mode::FeedOverride, kMacro, Mode::FeedOverride},
                      HandSetStart{"HomingFromJog", Mode::Jog, kHoming, Mode::Idle},
                      HandSetStart{"HomingLeavesFeed", Mode::FeedOverride, kHoming, Mode::Idle},
                      HandSetStart{"ParkFromJog", Mode::Jog, kPark, Mode::Idle},
                      HandSetStart{"ParkKeepsFeed", Mode::FeedOverride, kPark, Mode::FeedOverride}),
    [](const ::testing::TestParamInfo<HandSetStart>& p) { return p.param.name; });

} // namespace

namespace {

// A way to stop the machine that the operator has besides the window's start toggle.
struct StopRoute {
    const char* name;
    std::function<void(Dodizor2Frame&, HandWheel&)> stop;
};

void PrintTo(const StopRoute& c, std::ostream* out)
{
    *out << c.name;
}

class StopRouteTest : public FrameRemoteControlTest, public ::testing::WithParamInterface<StopRoute> {};

// A move that is no program run (here the move to the park position) stops
// like a program: the stop key and the hand-set's start key act on the busy machine.
TEST_P(StopRouteTest, StopsAMoveThatIsNoProgramRun)
{
    Context().Settings().EditAxisParameters([](AxisParameters& p) { p.ParkPos[0] = 50.0; });
    HandWheel* wheel = CreateHandSet();
    ASSERT_NE(nullptr, wheel);
    m_frame->Moves().ParkPosition();
    m_clock.RunUntil([&] { return X() > 1.0; });
    ASSERT_TRUE(Machine().IsBusy());
    ASSERT_FALSE(m_frame->ExecState().IsRunning());
    m_frame->OnTimer1(); // the hand-set sees the busy machine
    // The stop waits for the machine's answer: the time runs meanwhile.
    FrameTestDriver::WhileTimePassesFromCommand(m_clock, Machine(), [&] { GetParam().stop(*m_frame, *wheel); });
    FrameTestDriver::RunUntilOr(
        m_clock, 60000000, [&] { return !Machine().IsBusy(); }, [&] { return Machine().IsBusy(); });
    EXPECT_FALSE(Machine().IsBusy());
    EXPECT_LT(X(), 40.0) << "the move ran on to its end";
}

const auto kStopKey = [](Dodizor2Frame& f, HandWheel&) {
    Hotkeys& table = f.HotkeyTable();
    int action = -1;
    for (int i = 0; i < table.GetActionCount(); ++i)
        if (table.GetActionName(i) == "Stop program")
            action = i;
    ASSERT_TRUE(table.AssignKey(action, HotkeyBinding::Keyboard('S', 0)));
    EXPECT_TRUE(table.DispatchKey('S', 0, KeyPhase::Pressed));
};
const auto kHandSetStartKey = [](Dodizor2Frame&, HandWheel& wheel) { wheel.OnStartKey(); };

INSTANTIATE_TEST_SUITE_P(Routes, StopRouteTest,
                         ::testing::Values(StopRoute{"StopProgramHotkey", kStopKey},
                                           StopRoute{"HandSetStartKey", kHandSetStartKey}),
                         [](const ::testing::TestParamInfo<StopRoute>& p) { return p.param.name; });

} // namespace
