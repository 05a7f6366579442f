/*
 * Checks how parameter sections travel between the table files on disk, the live Modbus model and
 * a single archive file. The fixture works in a parameter folder of its own, opens the parameter
 * files there and builds the backup on a fresh context and variable set. The tests follow one
 * path: set known values, export, change them, import again, then compare. Results are read back
 * from the files or the model, so a section that was skipped shows up as well as one that was
 * wrongly carried along.
 */
#include "app/ParameterBackup.h"
#include "app/AppContext.h"
#include "import/DXF_Settings.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterSections.h"
#include "parameters/Parameters.h"
#include "parameters/PredefinedSetTree.h"
#include "parameters/TableFiles.h"

#include "parameters/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace PS = ParameterSections;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

class ParameterBackupTest : public paramtest::ParameterFolderTest {
protected:
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        Parameters::OpenParameterFiles();
        m_context = std::make_unique<AppContext>();
        m_variables = std::make_unique<Parameters>();
        m_backup = std::make_unique<ParameterBackup>(*m_context, *m_variables);
    }
    void TearDown() override
    {
        // The backup was built on references to the other two objects, so it is destroyed before
        // them, and all three go before the base fixture's own teardown.
        m_backup.reset();
        m_variables.reset();
        m_context.reset();
        ParameterFolderTest::TearDown();
    }
    // Sets the DXF feed and one GUI key in the GUI settings file on disk.
    void WriteGuiSettings(double zFeed, const std::string& guiValue)
    {
        DXF_Settings dxf;
        dxf.ZFeed = zFeed;
        dxf.Store(GuiSettingsFile);
        GuiSettingsFile.SetValue("ShowMachine", guiValue);
        ASSERT_TRUE(GuiSettingsFile.Write());
    }
    double StoredZFeed()
    {
        // Opened afresh from the path instead of through GuiSettingsFile, so the check sees what
        // an import left on disk and not values held in memory.
        ParaFile file;
        EXPECT_TRUE(file.Open(Path("GuiSettings.txt")));
        DXF_Settings dxf;
        dxf.Load(file);
        return dxf.ZFeed;
    }
    std::string StoredGuiValue()
    {
        ParaFile file;
        std::string value;
        EXPECT_TRUE(file.Open(Path("GuiSettings.txt")));
        file.GetValue("ShowMachine", value);
        return value;
    }

    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<Parameters> m_variables;
    std::unique_ptr<ParameterBackup> m_backup;
};

TEST_F(ParameterBackupTest, ImportFilterTravelsWithoutTouchingTheGuiKeys)
{
    WriteGuiSettings(321, "1");
    const std::string archive = m_root + "/backup.ini"; // outside the parameter folder
    ASSERT_TRUE(m_backup->Archive().Export(archive, PS::All)) << m_backup->Archive().GetLastError();
    const std::string text = ReadBytes(archive);
    EXPECT_NE(text.find("[Importfilter]"), std::string::npos);
    EXPECT_NE(text.find("DXF_ZFeed=321"), std::string::npos);
    // Before the main window uses the GUI record its section stays out.
    EXPECT_EQ(text.find("[GuiParameters]"), std::string::npos);

    // Both values now differ from the archived ones. Importing only the filter section must bring
    // the feed back from 77 to 321, while ShowMachine keeps its new 0 although it sits in the same
    // file.
    WriteGuiSettings(77, "0");
    ASSERT_TRUE(m_backup->Archive().Import(archive, PS::ImportFilter));
    EXPECT_DOUBLE_EQ(StoredZFeed(), 321);
    EXPECT_EQ(StoredGuiValue(), "0");
}

TEST_F(ParameterBackupTest, GuiSettingsTakePartOnlyWhileIncluded)
{
    const std::string archive = m_root + "/backup.ini"; // outside the parameter folder
    m_backup->IncludeGuiSettings(true);
    ASSERT_TRUE(m_backup->Archive().Export(archive, PS::All));
    EXPECT_NE(ReadBytes(archive).find("[GuiParameters]"), std::string::npos);
    m_backup->IncludeGuiSettings(false);
    // The same path is written again, so the check below also needs the second export to replace
    // the first one's content.
    ASSERT_TRUE(m_backup->Archive().Export(archive, PS::All));
    EXPECT_EQ(ReadBytes(archive).find("[GuiParameters]"), std::string::npos);
}

TEST_F(ParameterBackupTest, FirstStartImportsTheChosenSetIntoTheTableFiles)
{
    const std::string defaults = Path("defaults/Maker");
    std::filesystem::create_directories(defaults);
    WriteBytes(defaults + "/Router.ini", "[MachineParameters]\nMachineDescr=Router 600\n\n[Importfilter]\n"
                                         "DXF_ZFeed=444\n");
    std::string offered;
    EXPECT_TRUE(m_backup->RunFirstStart([&](const PredefinedSetTree& sets) {
        // The offered tree is built from the defaults folder: its first entry is the subfolder
        // name "Maker". The returned path is the set that gets imported.
        offered = sets.Root().children.empty() ? "" : sets.Root().children[0].text;
        return defaults + "/Router.ini";
    }));
    EXPECT_EQ(offered, "Maker");
    EXPECT_EQ(m_backup->FirstStartArchive(), defaults + "/Router.ini");
    EXPECT_NE(ReadBytes(Path("ParameterTable.txt")).find("MachineDescr=Router 600"), std::string::npos);
    EXPECT_DOUBLE_EQ(StoredZFeed(), 444);

    EXPECT_FALSE(m_backup->RunFirstStart([](const PredefinedSetTree&) { return std::string(); }));
}

TEST_F(ParameterBackupTest, ModbusImportReachesTheLiveModelWithTheExchangeOff)
{
    Modbus& modbus = m_context->ModbusModel();
    ASSERT_TRUE(modbus.AddRegister(3, "Spindle", 40, "speed", 100, true, false));
    modbus.SetBaudrate(57600);
    const std::string archive = m_root + "/modbus.ini"; // outside the parameter folder
    ASSERT_TRUE(m_backup->Archive().Export(archive, PS::Modbus)) << m_backup->Archive().GetLastError();
    EXPECT_NE(ReadBytes(archive).find("Baudrate=57600"), std::string::npos) << "the model, not the older table";

    // Emptied and set to another baud rate, so that the register and the 57600 found later can
    // only come from the archive.
    modbus.Clear();
    modbus.SetBaudrate(9600);
    std::vector<std::pair<bool, int>> switched; // on, devices at that moment
    m_backup->BindModbusExchange([&](bool on) { switched.emplace_back(on, modbus.GetNumDevices()); });
    ASSERT_TRUE(m_backup->Archive().Import(archive, PS::Modbus));
    // The device count at each switch shows the order: the exchange goes off while the model is
    // still empty (0) and comes on only once the imported device is in place (1).
    EXPECT_EQ(switched, (std::vector<std::pair<bool, int>>{{false, 0}, {true, 1}}));
    EXPECT_TRUE(modbus.HasRegister(3, 40, 1));
    EXPECT_EQ(modbus.GetBaudrate(), 57600);
    EXPECT_NE(ReadBytes(Path("ModbusTable.txt")).find("RegNum_00=40"), std::string::npos);
}

} // namespace
