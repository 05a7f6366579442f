// Editing the model with the exchange switched off: the dialog's frame and a
// parameter archive's Modbus section.

#include "modbus/ModbusEditSession.h"
#include "modbus/ModbusArchiveSection.h"

#include "foundation/FakeClock.h"
#include "modbus/Modbus.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Used only to show the table's text when a check on the written file fails.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Device 1 with a read and a write register at 19200 Bd, saved in a table
// file; every switch of the exchange is noted with the device count the
// model had at that moment.
class ModbusEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("dz_modbusedit_"));
        m_path = m_folder.Path() + "/ModbusTable.txt";
        ASSERT_TRUE(m_table.Create(m_path));
        m_modbus.SetBaudrate(19200);
        ASSERT_TRUE(m_modbus.AddRegister(1, "Drive", 16, "status", 200, false, false));
        ASSERT_TRUE(m_modbus.AddRegister(1, "Drive", 17, "control", 0, true, false));
        // Cancel restores the model from this file, so it must match the model before a session
        // starts.
        ASSERT_TRUE(m_modbus.SaveTable(m_table));
    }

    // Stands in for the real exchange: each call notes the requested state and the device count at
    // that moment. The counts let a test see whether the model was changed before or after the
    // switch. The function captures this, so it must not outlive the fixture.
    ModbusExchangeOff::Switch Exchange()
    {
        return [this](bool on) { m_switches.push_back({on, m_modbus.GetNumDevices()}); };
    }

    struct Switch {
        bool on;
        int devices;
        // Needed to compare whole vectors of switches with EXPECT_EQ.
        bool operator==(const Switch& o) const { return on == o.on && devices == o.devices; }
    };

    FakeClock m_clock;
    Modbus m_modbus{m_clock};
    TempFolder m_folder;
    std::string m_path;
    ParaFile m_table;
    std::vector<Switch> m_switches;
};

TEST_F(ModbusEditTest, CancelReloadsTheTableAndOkKeepsTheDialogsChanges)
{
    struct Case {
        const char* what;
        bool confirm;
        int devices;
        int baud;
    };
    // The cancel case must come first. The ok case saves its changed model at the end of its pass,
    // and the cancel row expects the single device and 19200 from SetUp.
    for (const Case c : {Case{"cancel", false, 1, 19200}, Case{"ok", true, 2, 57600}}) {
        SCOPED_TRACE(c.what);
        m_switches.clear();
        bool offDuringDialog = false;
        const bool confirmed = ModbusEditSession(m_modbus, m_table).Run(Exchange(), [&] {
            // Exactly one switch, to off, must have been noted when the dialog body starts. The
            // exchange may come on again only after the body has returned.
            offDuringDialog = m_switches.size() == 1 && !m_switches[0].on;
            m_modbus.SetBaudrate(57600);
            EXPECT_TRUE(m_modbus.AddRegister(9, "Pump", 3, "speed", 100, true, true));
            // Device 1 keeps register 17, so the edited model has two devices, 1 and 9. Cancel
            // must bring register 16 back and drop device 9.
            m_modbus.RemoveRegister(1, 16, false);
            return c.confirm;
        });
        EXPECT_EQ(confirmed, c.confirm);
        EXPECT_TRUE(offDuringDialog) << "the model changes only while no poll runs";
        EXPECT_EQ(m_modbus.GetNumDevices(), c.devices);
        EXPECT_EQ(m_modbus.GetBaudrate(), c.baud);
        EXPECT_EQ(m_modbus.HasRegister(1, 16, 0), !c.confirm);
        EXPECT_EQ(m_modbus.HasRegister(9, 3, 1), c.confirm);
        // Switched on again after the reload, so the schedule is built from the table's model.
        EXPECT_EQ(m_switches, (std::vector<Switch>{{false, 1}, {true, c.devices}}));
        ASSERT_TRUE(m_modbus.SaveTable(m_table)); // the next case starts from this model
        m_modbus.Load(m_table);
    }
}

TEST_F(ModbusEditTest, AThrowingDialogStillSwitchesTheExchangeOnAgain)
{
    // The exception must reach the caller, yet the exchange has to be on again by then; otherwise
    // a failing dialog would leave polling stopped.
    EXPECT_THROW(ModbusEditSession(m_modbus, m_table).Run(Exchange(), []() -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    ASSERT_EQ(m_switches.size(), 2u);
    EXPECT_FALSE(m_switches[0].on);
    EXPECT_TRUE(m_switches[1].on);
}

TEST_F(ModbusEditTest, ArchiveImportLoadsTheModelWithTheExchangeOffAndRewritesTheTable)
{
    ParameterArchive archive;
    ModbusArchiveSection section(m_modbus, m_table, Exchange());
    // The archive is given only the section's address, so the section has to live until the last
    // export or import.
    archive.Register(ParameterSections::Modbus, &section);
    const std::string path = m_folder.Path() + "/machine.ini";
    ASSERT_TRUE(archive.Export(path, ParameterSections::Modbus)) << archive.GetLastError();
    EXPECT_TRUE(m_switches.empty()) << "export leaves the exchange alone";

    // The live model drifts away from the archive; the import brings it back.
    m_modbus.Clear();
    m_modbus.SetBaudrate(9600);
    ASSERT_TRUE(m_modbus.AddRegister(5, "Other", 1, "x", 100, false, false));
    ASSERT_TRUE(m_modbus.AddRegister(6, "More", 1, "y", 100, false, false));
    ASSERT_TRUE(m_modbus.SaveTable(m_table));

    ASSERT_TRUE(archive.Import(path, ParameterSections::Modbus));
    // The count of 2 at the switch to off shows that devices 5 and 6 were still loaded then. The 1
    // at the switch to on shows that the archive's model was complete before the exchange started
    // again.
    EXPECT_EQ(m_switches, (std::vector<Switch>{{false, 2}, {true, 1}}));
    EXPECT_EQ(m_modbus.GetBaudrate(), 19200);
    EXPECT_TRUE(m_modbus.HasRegister(1, 16, 0));
    EXPECT_TRUE(m_modbus.HasRegister(1, 17, 1));
    EXPECT_FALSE(m_modbus.HasRegister(5, 1, 0));

    // A second model reads the file from disk, which shows what was written and not just what is
    // in memory. The table saved before the import also held two registers, so the rate tells them
    // apart: 9600 before, 19200 after.
    Modbus reread(m_clock);
    ParaFile written;
    ASSERT_TRUE(written.Open(m_path));
    reread.Load(written);
    EXPECT_EQ(reread.GetNumRegisters(), 2) << ReadText(m_path);
    EXPECT_EQ(reread.GetBaudrate(), 19200);
}

} // namespace
