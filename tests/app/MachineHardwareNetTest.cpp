// The set-up dialog from the module search against the module emulator: the
// module chosen there is the one the main window's machine then runs on.

#include "EmulatedModules.h"
#include "HardwareFrameTest.h"

#include "parameters/GeneralSettings.h"
#include "parameters/SettingsStore.h"
#include "realmachine/RealMachine.h"
#include "realmachine/gui/EstopTestDialog.h"
#include "realmachine/gui/HardwareDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>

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
