// The DXF settings record: defaults, the file round trip with its key forms,
// and the layer memory.
#include "import/DXF_Settings.h"

#include "parameters/ParaFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Checks that DXF_Settings survives the way through a ParaFile and that its layer records are
// found by name or by age. Each test has a temporary folder with one settings file, which is
// either written as raw text to control the keys or produced by Save. Loaded reads it into a new
// record, so nothing carries over from an earlier object. Both kinds of record take their time
// from m_now, which separates stamps read from the file from stamps given by the clock.
class DxfSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Create("dxf-settings-")); }

    std::string Path() const { return m_folder.Path() + "/GuiSettings.txt"; }

    // Replaces the whole file, so no key of an earlier text remains.
    void WriteFile(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }

    std::string FileText() const
    {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The clock captures the fixture and not the local record, so it stays valid in the returned
    // object.
    DXF_Settings Loaded()
    {
        DXF_Settings s([this] { return m_now; });
        ParaFile f;
        f.Open(Path());
        s.Load(f);
        return s;
    }

    // Opens an existing file before creating one, so saving also works on top of text from
    // WriteFile. A failed ASSERT leaves only this helper; the calling test goes on.
    void Save(const DXF_Settings& s) const
    {
        ParaFile f;
        if (!f.Open(Path())) {
            ASSERT_TRUE(f.Create(Path()));
        }
        ASSERT_TRUE(s.Save(f));
    }

    TempFolder m_folder;
    int64_t m_now = 1700000000;
};

TEST_F(DxfSettingsTest, AFileWithoutKeysGivesTheDefaultsInEveryLayerRecord)
{
    // An unrelated key makes the file exist without any DXF value in it.
    WriteFile("Other=1\n");
    const DXF_Settings s = Loaded();
    EXPECT_EQ(s.withLN, 1);
    EXPECT_EQ(s.OffsetSel, 1);
    EXPECT_EQ(s.ZFeed, 500.0);
    EXPECT_EQ(s.SpindelSpeed, 5000.0);
    EXPECT_EQ(s.Feedrate, 1000.0);
    EXPECT_EQ(s.TopMat, 10.0);
    EXPECT_EQ(s.ZG0, 20.0);
    EXPECT_EQ(s.DrillCycle, 81);
    EXPECT_EQ(s.DrillR, 20.0);
    EXPECT_EQ(s.ScaleValue, 1.0);
    EXPECT_EQ(s.LaserPower, 50.0);
    EXPECT_EQ(s.TangKnife, 0);
    for (const auto& r : s.m_layers) {
        EXPECT_TRUE(r.used);
        EXPECT_TRUE(r.Name.empty());
        EXPECT_EQ(r.XYFeed, 1000.0);
        EXPECT_EQ(r.drillR, 20.0);
        EXPECT_EQ(r.Cycle, 81);
        // Without a stored stamp a record gets the time of the load.
        EXPECT_EQ(r.TimeStamp, m_now);
    }
}

TEST_F(DxfSettingsTest, GlobalValuesSeedLayerRecordsWithoutKeys)
{
    // The layer records have no feed key of their own and take the global 2000. The flag 7 tests
    // that any nonzero number reads as true; saving then writes it as 1.
    WriteFile("DXF_Feedrate=2000.0\nDXF_LAYER_used_03=7\n");
    const DXF_Settings s = Loaded();
    for (const auto& r : s.m_layers)
        EXPECT_EQ(r.XYFeed, 2000.0);
    EXPECT_TRUE(s.m_layers[3].used);
    Save(s);
    EXPECT_NE(FileText().find("DXF_LAYER_used_03=1"), std::string::npos);
}

TEST_F(DxfSettingsTest, SaveAndLoadGiveBackEveryValue)
{
    DXF_Settings s([this] { return m_now; });
    s.SetDefaults();
    s.withLN = 0;
    s.Individual = 1;
    s.OffsetSel = 2;
    // Nine decimals show that the text form does not shorten the value.
    s.ZTiefe = -3.123456789;
    s.Feedrate = 1234.5;
    s.Tool = 7;
    s.Inch = 1;
    s.DrillCycle = 83;
    s.DrillQ = 0.25;
    s.ScaleValue = 25.4;
    s.TangKnife = 1;
    // A line break inside a value would end its line in the file, so it is written as a backslash
    // and an n and turned back on loading.
    s.Leadin = "G21\nG90 G49";
    s.Leadout = "M5\nM30";
    s.m_layers[0].Name = "Pocket";
    s.m_layers[0].ZValue = -4.5;
    s.m_layers[0].used = false;
    s.m_layers[19].Name = "Outer contour";
    s.m_layers[19].Drill = 12;
    s.m_layers[19].TimeStamp = 42;
    Save(s);

    const std::string text = FileText();
    EXPECT_NE(text.find("DXF_ZTiefe=-3.123456789"), std::string::npos) << text;
    EXPECT_NE(text.find("DXF_Feedrate=1234.5"), std::string::npos);
    // A whole number keeps one decimal place in the file.
    EXPECT_NE(text.find("DXF_ZFeed=500.0"), std::string::npos);
    EXPECT_NE(text.find("DXF_Leadin=G21\\nG90 G49"), std::string::npos);
    EXPECT_NE(text.find("DXF_TangKnife=1"), std::string::npos);
    EXPECT_NE(text.find("DXF_LAYER_Name_19=Outer contour"), std::string::npos);

    // Moves the clock on before loading. Record 1 was stamped 1700000000 by the defaults and must
    // come back so; a stamp taken at load would be 1700000100.
    m_now += 100;
    const DXF_Settings back = Loaded();
    EXPECT_EQ(back.withLN, 0);
    EXPECT_EQ(back.Individual, 1);
    EXPECT_EQ(back.OffsetSel, 2);
    EXPECT_DOUBLE_EQ(back.ZTiefe, -3.123456789);
    EXPECT_EQ(back.Feedrate, 1234.5);
    EXPECT_EQ(back.Tool, 7);
    EXPECT_EQ(back.Inch, 1);
    EXPECT_EQ(back.DrillCycle, 83);
    EXPECT_EQ(back.DrillQ, 0.25);
    EXPECT_EQ(back.ScaleValue, 25.4);
    EXPECT_EQ(back.TangKnife, 1);
    EXPECT_EQ(back.Leadin, "G21\nG90 G49");
    EXPECT_EQ(back.Leadout, "M5\nM30");
    EXPECT_EQ(back.m_layers[0].Name, "Pocket");
    EXPECT_EQ(back.m_layers[0].ZValue, -4.5);
    EXPECT_FALSE(back.m_layers[0].used);
    EXPECT_EQ(back.m_layers[19].Drill, 12);
    // Stamps come from the file, not from the clock of the load.
    EXPECT_EQ(back.m_layers[19].TimeStamp, 42);
    EXPECT_EQ(back.m_layers[1].TimeStamp, 1700000000);
}

// DXF_TangKnife decides whenever it is present, even with the value 0; DXF_Tangential counts only
// without it. With neither key the flag is 0.
TEST_F(DxfSettingsTest, KnifeFlagIsReadUnderBothKeys)
{
    struct Case {
        const char* file;
        int expected;
    };
    const Case cases[] = {
        {"DXF_Tangential=1\n", 1},
        {"DXF_TangKnife=1\n", 1},
        {"DXF_Tangential=1\nDXF_TangKnife=0\n", 0},
        {"\n", 0},
    };
    for (const Case& c : cases) {
        WriteFile(c.file);
        EXPECT_EQ(Loaded().TangKnife, c.expected) << c.file;
    }
}

TEST_F(DxfSettingsTest, LayerMemoryLookups)
{
    DXF_Settings s([this] { return m_now; });
    s.SetDefaults();
    // All stamps are equal after the defaults, and a tie goes to the lowest index.
    EXPECT_EQ(s.FindOldestLayer(), 0);
    s.m_layers[4].Name = "Layer1";
    s.m_layers[9].Name = "Layer1";
    // Of two records with the same name the first is found, and the comparison is case sensitive.
    EXPECT_EQ(s.FindLayer("Layer1"), 4);
    EXPECT_EQ(s.FindLayer("layer1"), -1);
    // Reset records have empty names: an unnamed layer finds the first.
    EXPECT_EQ(s.FindLayer(""), 0);
    // Record 0 becomes the newest, while 7 and 8 share the oldest stamp, so the search must pass
    // over 0 and settle the tie for 7.
    s.m_layers[0].TimeStamp = m_now + 1;
    s.m_layers[7].TimeStamp = m_now - 5;
    s.m_layers[8].TimeStamp = m_now - 5;
    EXPECT_EQ(s.FindOldestLayer(), 7);
}

} // namespace
