// The set-up dialog from the module search against the module emulator: the
// module chosen there is the one the main window's machine then runs on.

#include "EmulatedModules.h"
#include "HardwareFrameTest.h"

#include "driver/CorvaneModule.h"
#include "foundation/ErrorCode.h"
#include "interpreter/MachineState.h"
#include "mainwindow/ProgramSession.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "realmachine/RealMachine.h"
#include "realmachine/gui/EstopTestDialog.h"
#include "realmachine/gui/HardwareDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>

#include <fstream>
#include <string>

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
            const EstopProbe probe = m_hardware->PrimaryEstopProbe();
            ASSERT_GE(probe.inputBit, 0);
            ASSERT_NO_FATAL_FAILURE(m_modules.Command("input 0 " + std::to_string(probe.inputBit) + level));
            for (int i = 0; i < 200 && test.IsModal(); ++i) {
                test.Poll();
                test.WaitForRead();
            }
            EXPECT_FALSE(test.IsModal());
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
    int doorMode; // the door counts in door mode 1
    int status;   // the machine status it shows; -1: none, only its input (the limit stops motion)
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
    Context().Settings().EditGeneralSettings([&](GeneralSettings& g) {
        g.DemoMode = 2;
        g.SafetyDoorMode = c.doorMode;
    });
    ASSERT_NO_FATAL_FAILURE(WriteMapping());
    ASSERT_NO_FATAL_FAILURE(Open(std::move(m_modules.driver)));
    // As the start-up loads it: modules and signals from the table, then the search.
    m_hardware->Load(MappingTableFile, LogicArrayFile);
    ASSERT_TRUE(m_frame->ConnectHardware(true));
    ASSERT_TRUE(SearchDecided());
    ASSERT_TRUE(TickUntil([this] { return m_frame->AttachedMachine().IsReal(); }));
    ASSERT_TRUE(m_frame->AttachedMachine().Real()->IsConnected());
    ASSERT_TRUE(TickUntil([this] { return m_frame->MachineStatus() == 0; })) << m_frame->MachineStatus();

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

INSTANTIATE_TEST_SUITE_P(Inputs, SavedSafetyInputs,
                         ::testing::Values(SafetyCase{"EmergencyStop", EstopPin, 0, 1},
                                           SafetyCase{"LimitSwitch", LimitPin, 0, -1},
                                           SafetyCase{"Door", DoorPin, 1, 5}),
                         [](const auto& param) { return std::string(param.param.name); });
