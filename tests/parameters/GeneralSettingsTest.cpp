/*
 * Checks how a GeneralSettings record passes between memory and a key=value file: defaults,
 * limits, key order, relative folders and the flag that guards the controller address. Tests write
 * a file through Open, load it and compare members, or turn a record into text through Saved and
 * compare the texts. Rules that one short file can show are rows of a parameterized suite, each
 * with its own check. A reference file from the test data folder is both the expected output of
 * Save and the input of the round trip.
 */
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/SettingsStore.h"

#include "foundation/MacroFolders.h"

#include "ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using paramtest::ParameterFolderTest;
using paramtest::ReadBytes;
using paramtest::WriteBytes;

namespace {

const std::string SettingsDataDir = DZ_TEST_DATA_DIR;

class GeneralSettingsTest : public ParameterFolderTest {
protected:
    void SetUp() override
    {
        ParameterFolderTest::SetUp();
        // Fixed texts keep the results from depending on what an earlier test may have set.
        GeneralSettings::SetApplicationTexts("2.0.1", "TestApp");
    }
    // A mode-0 file in the parameter folder holding `text`.
    void Open(ParaFile& file, const std::string& name, const std::string& text)
    {
        WriteBytes(Path(name), text);
        // WriteBytes gets the full path, Load the bare name. A failing ASSERT leaves just this
        // helper, and the calling test runs on.
        ASSERT_TRUE(file.Load(name));
    }
    // Takes the record by value, because Save validates it and may change it; the caller's record
    // stays as it was. The output starts from an empty file, so equal records give equal texts.
    std::string Saved(GeneralSettings settings, bool withAdr = true)
    {
        ParaFile out;
        Open(out, "saved.txt", "");
        settings.Save(out, withAdr);
        const std::string text = out.Serialize();
        out.Close();
        return text;
    }
};

TEST_F(GeneralSettingsTest, EmptyFileGivesZeroRecordWithItsFewDefaults)
{
    ParaFile file;
    Open(file, "ParameterTable.txt", "");
    GeneralSettings loaded;
    loaded.Load(file, true);

    GeneralSettings expected;
    expected.MacroDir = "macros";
    expected.IconDir = "icons";
    // This default stands in for a missing key; a stored 0 is kept, as the RestoreKeptWhenStored
    // row shows.
    expected.RestoreTransformation2 = 1;
    expected.ThcDivider = 1;
    expected.ThcJogSpeed = 1;
    // Saving validates too, so equal texts alone would not show that Load had already applied the
    // limits. The direct check of ThcDivider below does, as Saved worked on a copy.
    EXPECT_EQ(Saved(loaded), Saved(expected));
    EXPECT_EQ(loaded.MacroDir, "macros");
    EXPECT_EQ(loaded.ThcDivider, 1.0);
}

// The full key order of a saved record; a reordering or a renamed key would
// break files shared with other installations.
TEST_F(GeneralSettingsTest, SaveWritesEveryKeyInFileOrder)
{
    GeneralSettings s;
    s.Language = "English";
    s.MachineDescr = "Two\nlines";
    s.MaxS = 24000;
    s.TrajectTol = 0.01;
    s.ThcMinVolt = 120;
    s.ThcMaxVolt = 100; // raised to 120 by the validation
    s.ControllerAdr = "00:11:22:33:44:55";
    s.MacroDir = "macros";
    s.IconDir = "icons";
    s.AtcKeepoutMin = XyzVector(1, 2, 3);
    s.AtcKeepoutMax = XyzVector(4, 5, 6.5);
    s.DemoMode = 2;
    s.DisplayInch = true;
    s.MaintPdfName = "plan.pdf";
    const std::string expected = ReadBytes(SettingsDataDir + "/general_settings_saved.txt");
    // An empty reference text stops the test here instead of showing up as a misleading mismatch
    // in the key order.
    ASSERT_FALSE(expected.empty());
    ParaFile out;
    Open(out, "ParameterTable.txt", "");
    // Save is called on s itself: Saved would validate a copy and leave ThcMaxVolt at 100 here.
    s.Save(out, true);
    EXPECT_EQ(out.Serialize(), expected);
    EXPECT_EQ(s.ThcMaxVolt, 120.0); // saving validated the live record
}

TEST_F(GeneralSettingsTest, SaveAndLoadRoundTripEveryMember)
{
    ParaFile file;
    Open(file, "ParameterTable.txt", ReadBytes(SettingsDataDir + "/general_settings_saved.txt"));
    GeneralSettings a;
    a.Load(file, true);
    EXPECT_EQ(a.MachineDescr, "Two\nlines");
    EXPECT_EQ(a.AtcKeepoutMax.z, 6.5);
    EXPECT_EQ(a.ControllerAdr, "00:11:22:33:44:55");
    EXPECT_TRUE(a.DisplayInch);

    // Every member changed from its zero value survives a save and a load.
    a.MachineType = 5;
    a.MaxStopAngle = 12.5;
    a.ThcAutoMode = 2;
    a.StartupOnEsRel = true;
    // Needed for DoReplaceF to survive: a load without ReplacePerm switches that flag off again.
    a.ReplacePerm = true;
    a.DoReplaceF = true;
    a.ReplaceFby = 1500;
    a.WatchFileDir = "/srv/jobs";
    a.LubePulsSecs = 2.5;
    a.MistNozzles = 3;
    a.UpdateType = 2;
    a.AtcKeepoutMask = 5;
    const std::string first = Saved(a);

    ParaFile again;
    Open(again, "again.txt", first);
    GeneralSettings b;
    b.Load(again, true);
    // Comparing a second save covers the stored keys at once. A key missing from both texts would
    // go unnoticed, so two members are also read directly.
    EXPECT_EQ(Saved(b), first);
    EXPECT_TRUE(b.DoReplaceF);
    EXPECT_EQ(b.WatchFileDir, "/srv/jobs");
}

// One row of the suite: the file text to load and a check of the loaded record. The name becomes
// part of the test name, so it must be unique and hold no blanks or punctuation.
struct RuleCase {
    const char* name;
    const char* file;
    std::function<void(const GeneralSettings&)> check;
};

// GoogleTest finds this function by argument-dependent lookup and prints the name in messages
// instead of the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class GeneralSettingsRules : public GeneralSettingsTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(GeneralSettingsRules, LoadApplies)
{
    ParaFile file;
    Open(file, "ParameterTable.txt", GetParam().file);
    GeneralSettings s;
    s.MaxS = 7; // not in any file: kept
    s.Load(file, true);
    // Holds for the BadNumberKeepsValue row too, whose file does contain MaxS: the blank after
    // 24000 makes it no valid number, so the 7 stays.
    EXPECT_EQ(s.MaxS, 7.0);
    GetParam().check(s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralSettingsRules,
    ::testing::Values(RuleCase{"ReplaceNotPermanent", "ReplacePerm=0\r\nDoReplaceF=1\r\nDoReplaceS=1\r\n",
                               [](const GeneralSettings& s) {
                                   // Both flags are stored as 1 but must be dropped, since
                                   // ReplacePerm is 0.
                                   EXPECT_FALSE(s.DoReplaceF);
                                   EXPECT_FALSE(s.DoReplaceS);
                               }},
                      RuleCase{"ReplacePermanent", "DoReplaceF=1\r\nReplacePerm=1\r\n",
                               [](const GeneralSettings& s) {
                                   // ReplacePerm comes after DoReplaceF in this file, so the rule
                                   // has to be applied once all keys are read and not line by
                                   // line.
                                   EXPECT_TRUE(s.DoReplaceF);
                                   EXPECT_FALSE(s.DoReplaceS);
                               }},
                      RuleCase{"RestoreKeptWhenStored", "RestoreTransformation2=0\r\n",
                               [](const GeneralSettings& s) { EXPECT_EQ(s.RestoreTransformation2, 0); }},
                      RuleCase{"ThcVoltsOrdered", "ThcMinVolt=120\r\nThcMaxVolt=100\r\n",
                               [](const GeneralSettings& s) {
                                   // The minimum wins: the maximum of 100 is raised to 120, and
                                   // the minimum is not lowered.
                                   EXPECT_EQ(s.ThcMinVolt, 120.0);
                                   EXPECT_EQ(s.ThcMaxVolt, 120.0);
                               }},
                      RuleCase{"ThcLowerBounds", "ThcDivider=0.5\r\nThcJogSpeed=0\r\n",
                               [](const GeneralSettings& s) {
                                   // The stored 0.5 and 0 both lie below the lower bound of 1 and
                                   // are raised to it.
                                   EXPECT_EQ(s.ThcDivider, 1.0);
                                   EXPECT_EQ(s.ThcJogSpeed, 1.0);
                               }},
                      RuleCase{"EmptyFoldersGetDefaults", "MacroDir=\r\nIconDir=\r\n",
                               [](const GeneralSettings& s) {
                                   // A key with an empty value is treated like a missing one.
                                   EXPECT_EQ(s.MacroDir, "macros");
                                   EXPECT_EQ(s.IconDir, "icons");
                               }},
                      RuleCase{"BadNumberKeepsValue", "MaxS=24000 \r\nMinS=abc\r\n",
                               [](const GeneralSettings& s) { EXPECT_EQ(s.MinS, 0.0); }},
                      RuleCase{"FoldersElsewhereStayAbsolute", "MacroDir=/opt/cnc/macros\r\n",
                               [](const GeneralSettings& s) { EXPECT_EQ(s.MacroDir, "/opt/cnc/macros"); }}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(GeneralSettingsTest, FolderInsideParameterFolderIsStoredRelative)
{
    ParaFile file;
    Open(file, "ParameterTable.txt", "MacroDir=" + m_folder + "/Macros\r\nIconDir=" + m_folder + "/a/b/c/d\r\n");
    GeneralSettings s;
    s.Load(file, true);
    // The folder sits directly in the parameter folder, so its leading path is cut off. The icon
    // folder, four levels down, keeps its full path; the test does not fix where between one and
    // four the limit lies.
    EXPECT_EQ(s.MacroDir, "Macros");
    EXPECT_EQ(s.IconDir, m_folder + "/a/b/c/d"); // too deep: stays absolute
}

TEST_F(GeneralSettingsTest, GlobalRecordServesTheMacroAndIconFolders)
{
    ParaFile file;
    Open(file, "ParameterTable.txt", "MacroDir=" + m_folder + "/Macros\r\n");
    GeneralSettings loaded;
    loaded.Load(file, true);
    // Load fills just the local record; the Utils functions answer from the published one.
    TheSettingsStore().PublishGeneralSettings(loaded);
    EXPECT_EQ(Utils::GetMacroFolder(), m_folder + "/Macros");
    // The file names no icon folder, so the default "icons" is joined to the parameter folder.
    // SetIconFolder goes the other way and stores the relative "Pictures".
    EXPECT_EQ(Utils::GetIconFolder(), m_folder + "/icons");
    Utils::SetIconFolder(m_folder + "/Pictures");
    EXPECT_EQ(TheGeneralSettings()->IconDir, "Pictures");
}

TEST_F(GeneralSettingsTest, ValidationLetsNaNThrough)
{
    GeneralSettings s;
    s.ThcDivider = std::numeric_limits<double>::quiet_NaN();
    s.ThcMinVolt = std::numeric_limits<double>::quiet_NaN();
    s.ThcMaxVolt = 5;
    // Ordered comparisons with NaN are false, so a limit does not take hold: the divider stays
    // NaN, and the maximum of 5 is not raised to a NaN minimum. ThcJogSpeed, not set here, must
    // still come out as 1, which shows that the validation ran.
    s.Validate();
    EXPECT_TRUE(std::isnan(s.ThcDivider));
    EXPECT_EQ(s.ThcMaxVolt, 5.0);
    EXPECT_EQ(s.ThcJogSpeed, 1.0);
}

TEST_F(GeneralSettingsTest, ControllerAddressOnlyWithTheFlag)
{
    ParaFile file;
    Open(file, "ParameterTable.txt", "ControllerAdr=AA:BB:CC:DD:EE:FF\r\n");
    GeneralSettings s;
    s.ControllerAdr = "00:00:00:00:00:01";
    // Without the flag the address is neither read nor written: the record keeps the one ending in
    // 01, and after the save the file still holds its own.
    s.Load(file, false);
    EXPECT_EQ(s.ControllerAdr, "00:00:00:00:00:01");
    s.Save(file, false);
    std::string stored;
    ASSERT_TRUE(file.GetValue("ControllerAdr", stored));
    EXPECT_EQ(stored, "AA:BB:CC:DD:EE:FF");
    // The line also keeps its place at the top, so Save did not remove it and add it again
    // elsewhere.
    EXPECT_EQ(file.GetLine(0), "ControllerAdr=AA:BB:CC:DD:EE:FF");

    // With the flag both directions work: the stored address replaces the one in the record, then
    // a changed one replaces the stored.
    s.Load(file, true);
    EXPECT_EQ(s.ControllerAdr, "AA:BB:CC:DD:EE:FF");
    s.ControllerAdr = "00:00:00:00:00:02";
    s.Save(file, true);
    ASSERT_TRUE(file.GetValue("ControllerAdr", stored));
    EXPECT_EQ(stored, "00:00:00:00:00:02");
}

TEST_F(GeneralSettingsTest, DemoModeBits)
{
    struct Case {
        int32_t mode;
        bool demo;
        bool hardware;
    };
    // Bit 0 stands for demo mode and bit 1 for hardware. The two are independent, so 3 = 1 + 2
    // answers yes to both questions.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        GeneralSettings s;
        s.DemoMode = c.mode;
        EXPECT_EQ(s.IsDemoMode(), c.demo) << c.mode;
        EXPECT_EQ(s.UsesHardware(), c.hardware) << c.mode;
    }
}

} // namespace
