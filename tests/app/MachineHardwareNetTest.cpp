// The set-up dialog from the module search against the module emulator: the
// module chosen there is the one the main window's machine then runs on.

#include "EmulatedModules.h"
#include "HardwareFrameTest.h"

#include "app/gui/ConfigDialogServices.h"
#include "config/gui/ConfigDialog.h"
#include "config/gui/IoSignalsPage.h"
#include "driver/CorvaneModule.h"
#include "foundation/ErrorCode.h"
#include "foundation/MacroFolders.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "mainwindow/ProgramSession.h"
#include "mainwindow/gui/FrameProgramView.h"
#include "modbus/gui/IoAssignDialog.h"
#include "parameters/GeneralSettings.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "realmachine/RealMachine.h"
#include "realmachine/StreamingMachine.h"
#include "realmachine/gui/EstopTestDialog.h"
#include "realmachine/gui/HardwareDialog.h"
#include "support/TempFolder.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class MachineHardwareNetTest : public HardwareFrameTest {
protected:
    void SetUp() override
    {
        HardwareFrameTest::SetUp();
        if (IsSkipped())
            return;
        const std::string why = EmulatedModules::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        // The emulator's driver; the hardware takes it over from the scratch mapping.
        IoMapping scratch;
        ASSERT_NO_FATAL_FAILURE(m_modules.Create(&scratch, "hwsetup"));
        scratch.Clear();
        scratch.DetachDriver();
        ASSERT_NO_FATAL_FAILURE(m_modules.Start());
    }
    void TearDown() override
    {
        HardwareFrameTest::TearDown(); // the hardware and its driver go first
        m_modules.Destroy(nullptr);
    }

    Clock& Time() override { return Clock::System(); }

    EmulatedModules m_modules;
};

} // namespace

TEST_F(MachineHardwareNetTest, TheModuleChosenAtFirstStartRunsTheMachine)
{
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 0; });
    // The emulator's inputs start at 0, and a 0 on the E-stop input is an open
    // contact, a pressed button: the first step could then pass on the dialog's
    // own reads before its script runs, and that script would run in the second
    // step. Every input is set first: the E-stop is released until the first
    // step presses it.
    ASSERT_NO_FATAL_FAILURE(m_modules.Command("inputs 16777215"));
    ASSERT_NO_FATAL_FAILURE(Open(std::move(m_modules.driver)));
    Dialogs().Expect("Select Controller Hardware", [](wxDialog& d) {
        auto& setup = dynamic_cast<HardwareDialog&>(d);
        setup.WaitForScan();
        setup.Pump();
        int row = -1;
        for (unsigned i = 0; i < setup.DetectedList()->GetCount(); ++i)
            if (setup.DetectedList()->GetString(i).StartsWith("Corvane"))
                row = static_cast<int>(i);
        ASSERT_GE(row, 0) << "the emulated controller is listed";
        setup.DetectedList()->SetSelection(row);
        wxCommandEvent select(wxEVT_LISTBOX, setup.DetectedList()->GetId());
        select.SetInt(row);
        setup.DetectedList()->ProcessWindowEvent(select);
        GuiAct::Press(setup, setup.Button("ID_BUTTON2")->GetId());
        ASSERT_EQ(setup.ConnectedList()->GetCount(), 1u);
        GuiAct::Press(setup, wxID_OK);
    });
    // The new primary module's E-stop is pressed and released at the emulator.
    for (const char* level : {" 0", " 1"}) {
        Dialogs().Expect("Safety Test", [this, level](wxDialog& d) {
            auto& test = dynamic_cast<EstopTestDialog&>(d);
            ASSERT_EQ(test.Counter().ExpectsPress(), std::string(level) == " 0") << "the script of the other step";
            const EstopProbe probe = m_hardware->PrimaryEstopProbe();
            ASSERT_GE(probe.inputBit, 0);
            ASSERT_NO_FATAL_FAILURE(m_modules.Command("input 0 " + std::to_string(probe.inputBit) + level));
            // Bounded by time, not by reads: a loaded machine answers some
            // reads late or not at all, and those count for nothing.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (test.IsModal() && std::chrono::steady_clock::now() < end) {
                test.Poll();
                test.WaitForRead();
            }
            EXPECT_FALSE(test.IsModal()) << "reads in a row that showed the step: " << test.Counter().Count()
                                         << "; shown: \"" << test.SilenceText()->GetLabel().utf8_string() << "\""
                                         << "; link: no-ack time-outs " << LinkCounters::Get(CNT_TO_NOACK) << ", lost "
                                         << LinkCounters::Get(CNT_CONN_LOST) << ", sent again "
                                         << LinkCounters::Get(CNT_SENT_AGAIN) << ", received "
                                         << LinkCounters::Get(CNT_RECV_ACCEPTED) << ", opened "
                                         << LinkCounters::Get(CNT_OPENED) << ", closed "
                                         << LinkCounters::Get(CNT_CLOSED);
        });
    }
    ASSERT_TRUE(m_frame->ConnectHardware(true));
    ASSERT_TRUE(SearchDecided());
    EXPECT_EQ(Dialogs().Pending(), 0u);
    EXPECT_EQ(Context().Settings().Current()->general->DemoMode, 2);
    EXPECT_NE(OnDisk(MappingTableFile).find("moduleAdr_00=" + m_modules.controllerMac.ToString()), std::string::npos);
    ASSERT_TRUE(TickUntil([this] { return m_frame->AttachedMachine().IsReal(); }));
    ASSERT_NE(m_frame->AttachedMachine().Real(), nullptr);
    EXPECT_TRUE(m_frame->AttachedMachine().Real()->IsConnected());
}

namespace {

// Controller pins of the saved mapping: emergency stop, X's minus limit, door.
constexpr int EstopPin = 15, LimitPin = 10, DoorPin = 30;
constexpr int EstopInput = 1, LimitInput = 20, DoorInput = 58;

struct SafetyCase {
    const char* name;
    int pin;
    int doorMode;       // the door counts in door mode 1
    int status;         // the machine status it shows; -1: none, only its input (the limit stops motion)
    const char* reason; // what the operator reads when it stops a run
};

class SavedSafetyInputs : public MachineHardwareNetTest, public ::testing::WithParamInterface<SafetyCase> {
protected:
    // The mapping table as the operator saved it: both modules and the three inputs.
    void WriteMapping()
    {
        std::ofstream out(MappingTableFile.GetName());
        out << "moduleNum=2\nmoduleAdr_00=" << m_modules.controllerMac.ToString()
            << "\nmoduleAdr_01=" << m_modules.extMac.ToString() << "\nNumInputs=3\nNumOutputs=0\n";
        const int signals[3] = {EstopInput, LimitInput, DoorInput};
        const int pins[3] = {EstopPin, LimitPin, DoorPin};
        for (int i = 0; i < 3; ++i)
            out << "inSignal_0" << i << "=" << signals[i] << "\ninName_0" << i << "=input " << signals[i]
                << "\ninHasRange_0" << i << "=0\ninSigType_0" << i << "=1\ninPin_0" << i << "=" << pins[i]
                << "\ninInvert_0" << i << "=0\n";
        out.close();
        ASSERT_TRUE(MappingTableFile.Open(MappingTableFile.GetName()));
    }

    // The saved mapping, loaded as the start-up loads it (modules and signals
    // from the table, then the search), up to a connected, ready machine.
    void FreshStart(const SafetyCase& c)
    {
        Context().Settings().EditGeneralSettings([&](GeneralSettings& g) {
            g.DemoMode = 2;
            g.SafetyDoorMode = c.doorMode;
        });
        ASSERT_NO_FATAL_FAILURE(WriteMapping());
        ASSERT_NO_FATAL_FAILURE(Open(std::move(m_modules.driver)));
        m_hardware->Load(MappingTableFile, LogicArrayFile);
        ASSERT_TRUE(m_frame->ConnectHardware(true));
        ASSERT_TRUE(SearchDecided());
        ASSERT_TRUE(TickUntil([this] { return m_frame->AttachedMachine().IsReal(); }));
        ASSERT_TRUE(m_frame->AttachedMachine().Real()->IsConnected());
        ASSERT_TRUE(TickUntil([this] { return m_frame->MachineStatus() == 0; })) << m_frame->MachineStatus();
    }

    // Loads the program, starts it with the window's Start and sets the
    // input while the module's time stands still at X count; returns once
    // the run has ended.
    void RunWithInputAt(const std::string& text, int count, int pin)
    {
        // Homed, so that the start asks no homing question; Start itself only
        // waits for a loaded program.
        m_frame->AttachedMachine().State().SetModeBit(MsbAllHomed, true);
        const std::string program = m_folder.Path() + "/program.nc";
        std::ofstream(program) << text;
        m_frame->LoadNcFile(program);
        ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->Owner().IsBusy(); }));
        auto* start = dynamic_cast<wxToggleButton*>(wxWindow::FindWindowByName("ID_TOGGLEBUTTON1", m_frame));
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(TickUntil([&] { return start->IsEnabled(); }))
            << "Start stays greyed; the messages: " << ::testing::PrintToString(MessageLines());
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("hold-at 0 " + std::to_string(count)));
        start->SetValue(true);
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, start->GetId());
        click.SetEventObject(start);
        click.SetInt(1);
        start->ProcessWindowEvent(click);
        ASSERT_TRUE(TickUntil([&] { return m_modules.Stat("held") == 1; })) << "the module reached X count " << count;
        ASSERT_TRUE(m_frame->Session()->IsRunning());
        ASSERT_NO_FATAL_FAILURE(Input(pin, true));
        ASSERT_NO_FATAL_FAILURE(m_modules.Command("release"));
        ASSERT_TRUE(TickUntil([&] { return !m_frame->Session()->IsRunning() && !m_frame->IsMachineBusy(); }))
            << "the run goes on";
    }

    // The texts of the message list, oldest first.
    std::vector<std::string> MessageLines()
    {
        std::vector<std::string> lines;
        auto* list = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("ID_LISTCTRL2", m_frame));
        for (int row = 0; list && row < list->GetItemCount(); ++row)
            lines.push_back(list->GetItemText(row).utf8_string());
        return lines;
    }

    // The reason is in the message list and the status bar's error field;
    // nothing says the run completed.
    void ExpectToldWithoutCompletion(const std::string& reason)
    {
        const std::vector<std::string> lines = MessageLines();
        const bool told = std::any_of(lines.begin(), lines.end(),
                                      [&](const std::string& l) { return l.find(reason) != std::string::npos; });
        EXPECT_TRUE(told) << "the message list says \"" << reason
                          << "\"; last: " << (lines.empty() ? "" : lines.back());
        for (const std::string& l : lines)
            EXPECT_EQ(l.find("Completed at"), std::string::npos) << l;
        const std::string status = m_frame->GetStatusBar()->GetStatusText(FrameProgramView::ErrorField).utf8_string();
        EXPECT_NE(status.find(reason), std::string::npos) << "the status bar says: " << status;
    }

    void Input(int pin, bool on)
    {
        const CorvaneModule controller;
        ASSERT_NO_FATAL_FAILURE(
            m_modules.Command("input 0 " + std::to_string(controller.InputBitOfPin(pin)) + (on ? " 1" : " 0")));
    }
};

} // namespace

// A fresh start reads the saved mapping before the modules are opened, and
// opening them replaces the module objects: the mapping is read again, so
// the machine reads the saved emergency stop, limit switch and door, and
// the emergency stop and the door take it out of "ready".
TEST_P(SavedSafetyInputs, StopTheMachineAfterAFreshStart)
{
    const SafetyCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(FreshStart(c));

    ASSERT_NO_FATAL_FAILURE(Input(c.pin, true));
    const int signal = c.pin == EstopPin ? EstopInput : c.pin == LimitPin ? LimitInput : DoorInput;
    EXPECT_TRUE(TickUntil([&] { return m_frame->AttachedMachine().Back().GetInput(signal); }))
        << "the machine reads the input";
    if (c.status < 0) {
        ASSERT_NO_FATAL_FAILURE(Input(c.pin, false));
        return;
    }
    EXPECT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == c.status; }))
        << "machine status " << m_frame->MachineStatus();
    ASSERT_NO_FATAL_FAILURE(Input(c.pin, false));
    EXPECT_TRUE(TickUntil([&] { return m_frame->MachineStatus() == 0; })) << "released, ready again";
}

// After the same fresh start a program started with the window's Start runs
// along X; the input set at the emulator mid-move stops the module where it
// is, the run ends, and the operator reads why.
TEST_P(SavedSafetyInputs, StopAProgramStartedFromTheWindow)
{
    const SafetyCase c = GetParam();
    StreamingMachine::Configure(Context(), -1000, 1000, false, false);
    ASSERT_NO_FATAL_FAILURE(FreshStart(c));
    // The module's time stands still 10 mm into the move while the input is set.
    ASSERT_NO_FATAL_FAILURE(RunWithInputAt("%\nG90 G61 G1 X100 F1200\nM30\n", 10000, c.pin));

    const AxisVector halted = m_frame->AttachedMachine().Back().GetActualPosition();
    EXPECT_GE(halted[0], 10.0);
    EXPECT_LT(halted[0], 15.0) << "the module stopped soon after the input";
    // Standing: forty main-timer ticks later, each reading the module, it
    // reports the same place.
    int ticks = 0;
    TickUntil([&] { return ++ticks > 40; });
    EXPECT_EQ(m_frame->AttachedMachine().Back().GetActualPosition()[0], halted[0]);
    ExpectToldWithoutCompletion(c.reason);
    ASSERT_NO_FATAL_FAILURE(Input(c.pin, false));
}

INSTANTIATE_TEST_SUITE_P(Inputs, SavedSafetyInputs,
                         ::testing::Values(SafetyCase{"EmergencyStop", EstopPin, 0, 1,
                                                      "emergency stop switch triggered"},
                                           SafetyCase{"LimitSwitch", LimitPin, 0, -1, "limit or home switch triggered"},
                                           SafetyCase{"Door", DoorPin, 1, 5, "safety door is open"}),
                         [](const auto& param) { return std::string(param.param.name); });

namespace {

// The same start with an end macro that moves on and dwells.
class EndMacroInputs : public SavedSafetyInputs {
protected:
    void SetUp() override
    {
        SavedSafetyInputs::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousMacros = Utils::GetMacroFolder();
        ASSERT_TRUE(m_macros.Create("dz-end-macro-inputs-"));
        Utils::SetMacroFolder(m_macros.Path());
        // The machine's part ends before the preview's label, which it would read as a word.
        std::ofstream(m_macros.Path() + "/PrgEnd.txt") << "%\nG91 G1 X20 F1200\nG4 P5\nM2\nSimulation\nM2\n";
    }
    void TearDown() override
    {
        if (!m_previousMacros.empty())
            Utils::SetMacroFolder(m_previousMacros);
        SavedSafetyInputs::TearDown();
    }

    TempFolder m_macros;
    std::string m_previousMacros;
};

} // namespace

// The input set while the end macro moves (after the program's last line)
// still ends the run with its error: the operator reads why, and the window
// does not say the program completed.
TEST_P(EndMacroInputs, StopTheEndMacroOfAProgram)
{
    const SafetyCase c = GetParam();
    StreamingMachine::Configure(Context(), -1000, 1000, false, false);
    ASSERT_NO_FATAL_FAILURE(FreshStart(c));
    // The program ends at X10; the macro goes on to X30.
    ASSERT_NO_FATAL_FAILURE(RunWithInputAt("%\nG90 G61 G1 X10 F1200\nM30\n", 20000, c.pin));
    EXPECT_LT(m_frame->AttachedMachine().Back().GetActualPosition()[0], 25.0) << "the macro's move was cut short";
    ExpectToldWithoutCompletion(c.reason);
    ASSERT_NO_FATAL_FAILURE(Input(c.pin, false));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndMacroInputs,
    ::testing::Values(SafetyCase{"EmergencyStop", EstopPin, 0, 1, "emergency stop switch triggered"},
                      SafetyCase{"LimitSwitch", LimitPin, 0, -1, "limit or home switch triggered"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MachineHardwareNetTest, ADemoFallBackAfterModulesAnsweredKeepsTheFilesSignalsOnSave)
{
    // Both modules answer; the controller is opened, the extension's maker
    // is refused: the operator picks demo mode, then saves the configuration.
    IoModule::SetVendorNames("Nobody", "Resale", "Acme");
    std::ofstream(MappingTableFile.GetName())
        << "moduleNum=2\nmoduleAdr_00=" << m_modules.controllerMac.ToString()
        << "\nmoduleAdr_01=" << m_modules.extMac.ToString()
        << "\ninSignal_00=100\ninName_00=lid\ninSigType_00=1\ninPin_00=12\ninInvert_00=0\nNumInputs=1\n"
           "outSignal_00=200\noutName_00=lamp\noutSigType_00=1\noutPin_00=22\noutHasRange_00=0\n"
           "outSafetyLevel_00=0\nNumOutputs=1\n";
    ASSERT_TRUE(MappingTableFile.Open(MappingTableFile.GetName()));
    ParaFile logic;
    ASSERT_TRUE(logic.Create(m_folder.Path() + "/LogicArray.txt"));
    Context().Settings().EditGeneralSettings([](GeneralSettings& g) { g.DemoMode = 2; });
    ASSERT_NO_FATAL_FAILURE(Open(std::move(m_modules.driver)));
    m_hardware->Load(MappingTableFile, logic);
    // As the start-up binds it once the tables are loaded.
    m_prompts->BindMappingReader(m_hardware->MappingReader());

    Dialogs().Answer("Hardware problem", wxID_NO); // demo mode
    ASSERT_TRUE(m_frame->ConnectHardware(true));
    ASSERT_TRUE(SearchDecided());
    EXPECT_EQ(Dialogs().Pending(), 0u) << "the search asked";
    ASSERT_TRUE(Context().Settings().Current()->general->IsDemoMode());

    LanguageLoader language(m_folder.Path());
    m_frame->BindConfigDialog(ConfigDialogServices::Make(*m_hardware, language));
    AddInputThroughConfiguration("Lpt1 pin13");

    // The file's assignments and the one made in the session are all stored.
    const std::string table = OnDisk(MappingTableFile);
    ParaFile stored;
    ASSERT_TRUE(stored.Open(MappingTableFile.GetName()));
    const auto records = [&stored](bool output) {
        std::vector<std::pair<int32_t, int32_t>> found;
        int32_t count = 0;
        Parameters::GetInt(stored, output ? "NumOutputs" : "NumInputs", count);
        for (int i = 0; i < count; ++i) {
            int32_t signal = 0, pin = 0;
            if (Parameters::GetIoInt(stored, output, "Signal", i, signal) &&
                Parameters::GetIoInt(stored, output, "Pin", i, pin))
                found.emplace_back(signal, pin);
        }
        return found;
    };
    const auto inputs = records(false);
    const auto outputs = records(true);
    for (const auto& [signal, pin] : {std::pair{100, 12}, std::pair{101, 13}})
        EXPECT_NE(std::find(inputs.begin(), inputs.end(), std::pair<int32_t, int32_t>{signal, pin}), inputs.end())
            << "input " << signal << " lost:\n"
            << table;
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), std::pair<int32_t, int32_t>{200, 22}), outputs.end())
        << "output lost:\n"
        << table;
}
