/*
 * Checks what saving or cancelling the hardware choice leaves behind in three places: the settings
 * store, the two table files and the module list. The fixture puts all three into one known state;
 * a test then opens a HardwareApply with the primary module and kind found at opening, calls Save
 * or Restore and compares. Whether a save needs the hardware test depends on that opening, so Open
 * comes first. Files are read back by path, which tells a written value from one merely held in
 * memory.
 */
#include "io/HardwareApply.h"

#include "driver/IoModule.h"
#include "io/IoMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"
#include "support/ParaFileValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

MacAddress Mac(uint8_t last)
{
    const uint8_t bytes[6] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, last};
    MacAddress mac;
    mac.Set(bytes);
    return mac;
}

// Settings and both table files as they stand at the dialog's opening: module
// 01 is the primary module, hardware selected.
class HardwareApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("dz_hwapply_"));
        ASSERT_TRUE(m_parameters.Create(m_folder.Path() + "/ParameterTable.txt"));
        ASSERT_TRUE(m_mappingFile.Create(m_folder.Path() + "/MappingTable.txt"));
        ResetFiles();
    }

    // Also called between the rounds of a test, so it empties the module list and both files
    // first; leftovers of one round could pass for results of the next.
    void ResetFiles()
    {
        m_map.Clear();
        m_parameters.Clear();
        m_mappingFile.Clear();
        GeneralSettings s;
        s.ControllerAdr = Mac(1).ToString();
        // A run without hardware stores 1 and a demo save 3, so finding 2 afterwards shows that
        // hardware is still selected.
        s.DemoMode = 2;
        s.Save(m_parameters, true);
        ASSERT_TRUE(m_parameters.Write());
        m_store.PublishGeneralSettings(s);
        m_mappingFile.SetValue("moduleNum", "1");
        m_mappingFile.SetValue("moduleAdr_00", Mac(1).ToString());
        // No save writes this key: still there means the file was left alone, gone means it was
        // rebuilt.
        m_mappingFile.SetValue("staleKey", "1");
        ASSERT_TRUE(m_mappingFile.Write());
    }

    // The callback looks at m_map when it is called, not when the object is made, so its answer
    // follows the modules in the list by then. It holds this fixture by pointer, and the object
    // must not outlive it.
    HardwareApply MakeApply()
    {
        // Opening succeeds for a list with a module to reach, as the driver's
        // would for reachable modules; the stand-in of demo mode is none.
        return HardwareApply(m_store, m_parameters, m_mappingFile, m_map, [this] {
            ++m_opens;
            for (int i = 0; i < m_map.ModuleCount(); ++i)
                if (m_map.ModuleAt(i)->HasAddress())
                    return 2;
            return 0;
        });
    }

    std::string OnDisk(const char* file, const char* key) { return ParaFileValue(m_folder.Path() + "/" + file, key); }

    std::vector<std::string> ModuleMacs() const
    {
        std::vector<std::string> macs;
        for (int i = 0; i < m_map.ModuleCount(); ++i)
            macs.push_back(m_map.ModuleAt(i)->m_mac.ToString());
        return macs;
    }

    // Without hardware a module without address stands in, its pins assignable.
    void ExpectOnlyTheStandIn() const
    {
        ASSERT_EQ(m_map.ModuleCount(), 1);
        EXPECT_FALSE(m_map.FirstModule()->HasAddress());
        EXPECT_NE(m_map.FindModuleOfPin(0), nullptr);
    }

    // Declared ahead of the two files so that it is destroyed after them.
    TempFolder m_folder;
    ParaFile m_parameters;
    ParaFile m_mappingFile;
    SettingsStore m_store;
    IoMapping m_map;
    int m_opens = 0;
};

HardwareChoice Choice(std::vector<MacAddress> macs, bool valid, bool demo = false, int kind = 2)
{
    HardwareChoice c;
    c.modules = std::move(macs);
    c.configValid = valid;
    c.demoTicked = demo;
    c.primaryKind = kind;
    return c;
}

} // namespace

// The second choice names a module, yet counts as no hardware because configValid is false. The
// rounds share the files without a reset, which works as neither writes to them.
TEST_F(HardwareApplyTest, InvalidChoiceRunsWithoutHardwareAndWritesNothing)
{
    for (const HardwareChoice& choice : {Choice({}, false), Choice({Mac(9)}, false)}) {
        HardwareApply apply = MakeApply();
        apply.Open(true, Mac(1), 2);
        int tests = 0;
        EXPECT_FALSE(apply.Save(choice, [&] { return ++tests, true; }));
        EXPECT_EQ(tests, 0);
        EXPECT_EQ(m_store.Current()->general->DemoMode, 1);
        EXPECT_EQ(m_store.Current()->general->ControllerAdr, "");
        ExpectOnlyTheStandIn();
        EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "2") << "no file written";
        EXPECT_EQ(OnDisk("MappingTable.txt", "staleKey"), "1");
    }
}

TEST_F(HardwareApplyTest, SamePrimarySavesWithoutTest)
{
    HardwareApply apply = MakeApply();
    apply.Open(true, Mac(1), 2);
    int tests = 0;
    EXPECT_TRUE(apply.Save(Choice({Mac(1), Mac(5)}, true), [&] { return ++tests, true; }));
    EXPECT_EQ(tests, 0);
    EXPECT_FALSE(apply.PrimaryChanged());
    EXPECT_EQ(ModuleMacs(), (std::vector<std::string>{Mac(1).ToString(), Mac(5).ToString()}));
    EXPECT_EQ(m_map.ModuleAt(0)->m_number, "#1");
    EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "2");
    EXPECT_EQ(OnDisk("MappingTable.txt", "moduleNum"), "2");
    EXPECT_EQ(OnDisk("MappingTable.txt", "moduleAdr_01"), Mac(5).ToString());
    EXPECT_EQ(OnDisk("MappingTable.txt", "staleKey"), "<none>") << "rewritten from scratch";
}

TEST_F(HardwareApplyTest, DemoTickedStoresThree)
{
    HardwareApply apply = MakeApply();
    apply.Open(true, Mac(1), 2);
    // No test is handed over, as none is due while the primary stays Mac(1).
    EXPECT_TRUE(apply.Save(Choice({Mac(1)}, true, true), {}));
    EXPECT_EQ(m_store.Current()->general->DemoMode, 3);
    EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "3");
}

// Mac(7) replaces Mac(1), once with a valid configuration at opening and once without; both rounds
// have to run the test exactly once and store the new address.
TEST_F(HardwareApplyTest, NewPrimaryNeedsThePassedTest)
{
    struct Case {
        const char* what;
        bool validAtOpen;
    } cases[] = {{"changed primary", true}, {"first configuration", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HardwareApply apply = MakeApply();
        apply.Open(c.validAtOpen, Mac(1), 2);
        int tests = 0;
        EXPECT_TRUE(apply.Save(Choice({Mac(7)}, true), [&] { return ++tests, true; }));
        EXPECT_EQ(tests, 1);
        EXPECT_TRUE(apply.PrimaryChanged());
        EXPECT_EQ(OnDisk("ParameterTable.txt", "ControllerAdr"), Mac(7).ToString());
        EXPECT_EQ(ModuleMacs(), std::vector<std::string>{Mac(7).ToString()});
        ResetFiles(); // as at opening
    }
}

// The choice differs from the opening in primary, module count and demo tick, so a rollback that
// misses one of them shows in the store, the file or the list.
TEST_F(HardwareApplyTest, FailedTestRestoresSettingsAndModules)
{
    HardwareApply apply = MakeApply();
    apply.Open(true, Mac(1), 2);
    EXPECT_FALSE(apply.Save(Choice({Mac(7), Mac(8)}, true, true), [] { return false; }));
    const auto settings = m_store.Current()->general;
    EXPECT_EQ(settings->ControllerAdr, Mac(1).ToString());
    EXPECT_EQ(settings->DemoMode, 2);
    EXPECT_EQ(OnDisk("ParameterTable.txt", "ControllerAdr"), Mac(1).ToString());
    EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "2");
    EXPECT_EQ(ModuleMacs(), std::vector<std::string>{Mac(1).ToString()});
    EXPECT_FALSE(apply.PrimaryChanged());
}

TEST_F(HardwareApplyTest, CancelWithoutUsableOpeningSetsDemo)
{
    HardwareApply apply = MakeApply();
    apply.Open(false, MacAddress(), 0);
    apply.Restore();
    ExpectOnlyTheStandIn();
    EXPECT_EQ(m_store.Current()->general->DemoMode, 3);
    EXPECT_EQ(OnDisk("ParameterTable.txt", "DemoMode"), "3");

    HardwareApply usable = MakeApply();
    // The first half left 3 in the store; it goes back to 2 before Open, so that the second
    // opening stands for one with hardware.
    m_store.EditGeneralSettings([](GeneralSettings& s) { s.DemoMode = 2; });
    usable.Open(true, Mac(1), 2);
    usable.Restore();
    EXPECT_EQ(ModuleMacs(), std::vector<std::string>{Mac(1).ToString()});
    EXPECT_EQ(m_store.Current()->general->DemoMode, 2);
}

TEST_F(HardwareApplyTest, ModulesThatFailToOpenKeepTheFilesSignalsForTheNextSave)
{
    // The chosen modules do not open on a save, nor on a cancel: a later
    // save of the mapping still holds the file's signal.
    m_mappingFile.SetValue("inSignal_00", "100");
    m_mappingFile.SetValue("inName_00", "lid");
    m_mappingFile.SetValue("inSigType_00", "1");
    m_mappingFile.SetValue("inPin_00", "12");
    m_mappingFile.SetValue("inInvert_00", "0");
    m_mappingFile.SetValue("NumInputs", "1");
    ASSERT_TRUE(m_mappingFile.Write());
    struct Case {
        const char* what;
        std::function<void(HardwareApply&)> act;
    } cases[] = {
        {"save", [](HardwareApply& apply) { EXPECT_FALSE(apply.Save(Choice({Mac(1)}, true), {})); }},
        {"cancel", [](HardwareApply& apply) { apply.Restore(); }},
    };
    // No ResetFiles between the rounds, as it would clear the signal entries set above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An opener that returns 0 at all times stands for modules that cannot be reached.
        HardwareApply apply(m_store, m_parameters, m_mappingFile, m_map, [] { return 0; });
        apply.Open(true, Mac(1), 2);
        c.act(apply);
        // Starts empty, so a signal found in it has come from m_map and not straight from the
        // table file.
        ParaFile saved;
        m_map.WriteToFile(saved, true, *m_store.Current()->general);
        int32_t count = 0;
        int32_t signal = 0;
        int32_t pin = 0;
        EXPECT_TRUE(Parameters::GetInt(saved, "NumInputs", count) && count == 1) << count;
        EXPECT_TRUE(Parameters::GetIoInt(saved, false, "Signal", 0, signal) && signal == 100) << signal;
        EXPECT_TRUE(Parameters::GetIoInt(saved, false, "Pin", 0, pin) && pin == 12) << pin;
    }
}

// Warns when the kind is 7 on exactly one side of the change: 2 to 7 and 7 to 2 do, 7 to 7 and 2
// to 3 do not. Without a valid opening there is nothing to compare, so 0 to 7 stays quiet.
TEST_F(HardwareApplyTest, TypeChangeWarningOnlyForOneBreakoutSide)
{
    struct Case {
        bool validAtOpen;
        int kindAtOpen, kindNew;
        bool warns;
    } cases[] = {
        {true, 2, 7, true}, {true, 7, 2, true}, {true, 7, 7, false}, {true, 2, 3, false}, {false, 0, 7, false}};
    for (const Case& c : cases) {
        HardwareApply apply = MakeApply();
        apply.Open(c.validAtOpen, Mac(1), c.kindAtOpen);
        // The test passes, so that the case with an invalid opening, which needs one, is saved
        // too.
        ASSERT_TRUE(apply.Save(Choice({Mac(1)}, true, false, c.kindNew), [] { return true; }));
        EXPECT_EQ(apply.TypeChangeWarning(), c.warns) << c.kindAtOpen << "->" << c.kindNew;
        ResetFiles();
    }
}

TEST_F(HardwareApplyTest, UnwritableFileFailsTheSaveAndKeepsTheChoiceInUse)
{
    for (const std::string blocked : {"ParameterTable.txt", "MappingTable.txt"}) {
        SCOPED_TRACE(blocked);
        // Has to come before the blocking, since it asserts that both files can be written.
        ResetFiles();
        const std::string path = m_folder.Path() + "/" + blocked;
        ASSERT_TRUE(std::filesystem::remove(path));
        ASSERT_TRUE(std::filesystem::create_directory(path)); // no file can replace it

        HardwareApply apply = MakeApply();
        apply.Open(true, Mac(1), 2);
        // The save reports the failed file, but the two modules stay in the list: a failed write
        // is not rolled back as a failed test is.
        EXPECT_FALSE(apply.Save(Choice({Mac(1), Mac(5)}, true), [] { return true; }));
        EXPECT_EQ(ModuleMacs(), (std::vector<std::string>{Mac(1).ToString(), Mac(5).ToString()})) << "in use";
        EXPECT_TRUE(std::filesystem::is_directory(path));
        if (blocked == "ParameterTable.txt") {
            EXPECT_EQ(OnDisk("MappingTable.txt", "moduleNum"), "2") << "the other file is written";
        }
        EXPECT_EQ(apply.Finish(), std::vector<std::string>{path}) << "the failed file is named";

        // Puts a plain file back in place of the folder, so the next round can write here again.
        std::filesystem::remove_all(path);
        std::ofstream(path) << "";
    }
}
