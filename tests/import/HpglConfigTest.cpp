// The plot import's settings in the GUI parameter file.
#include "import/HpglConfig.h"

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class HpglConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("hpgl-config-"));
        m_path = m_folder.Path() + "/GuiSettings.txt";
    }

    // A pen that counts as drawn with. Load fills only such pens, so the flag decides whether the
    // file's values reach a pen at all.
    static HpglPen Used(int number)
    {
        HpglPen p;
        p.number = number;
        p.used = true;
        return p;
    }

    TempFolder m_folder;
    std::string m_path;
};

TEST_F(HpglConfigFile, MissingKeysKeepDefaultsAndPenTakesGlobals)
{
    // Of the global settings only three are given; for the pens, only pen 1 has keys, and no feed
    // among them.
    std::ofstream(m_path) << "HPGL_Feedrate=750.5\r\nHPGL_ToolSel=0\r\nHPGL_Corel=0\r\n"
                          << "HPGL_ZValue_01=-4\r\nHPGL_PenActive_01=0\r\nHPGL_VS_01=33\r\n";
    ParaFile f;
    ASSERT_TRUE(f.Open(m_path));
    HpglSettings s = HpglConfig::Defaults();
    std::vector<HpglPen> pens{Used(1), Used(3)};
    pens[1].active = false; // a missing key makes the pen active
    // Not marked as used and given a feed of its own, so a Load that touched it would change the
    // 42.
    HpglPen unused;
    unused.number = 7;
    unused.feed = 42;
    pens.push_back(unused);
    HpglConfig::Load(f, s, pens);

    EXPECT_EQ(s.feed, 750.5);
    EXPECT_EQ(s.toolSelection, 0);
    EXPECT_FALSE(s.corel);
    // From here on the keys are missing, so these are the values set by Defaults.
    EXPECT_EQ(s.zSelection, 1);
    EXPECT_EQ(s.zDepth, -1);
    EXPECT_EQ(s.safeZ, 10);
    EXPECT_TRUE(s.lineNumbers);

    EXPECT_EQ(pens[0].zDepth, -4);
    EXPECT_FALSE(pens[0].active);
    EXPECT_EQ(pens[0].vs, 33);
    // Pen 1 has no feed key and takes the global feed just loaded, 750.5, not the built-in
    // default.
    EXPECT_EQ(pens[0].feed, 750.5);

    // Pen 3 without keys: the globals as loaded, active, VS 0.
    EXPECT_EQ(pens[1].zDepth, -1);
    EXPECT_EQ(pens[1].feed, 750.5);
    EXPECT_EQ(pens[1].zFeed, 500);
    EXPECT_EQ(pens[1].spindleSpeed, 10000);
    EXPECT_EQ(pens[1].tool, 1);
    EXPECT_TRUE(pens[1].active);
    EXPECT_EQ(pens[1].vs, 0);
    EXPECT_EQ(pens[2].feed, 42);
}

TEST_F(HpglConfigFile, SaveThenLoadRoundTripsWithFeedAsListed)
{
    // The values differ from the defaults where they are checked later, so a key that was not
    // saved or not read shows up.
    HpglSettings s = HpglConfig::Defaults();
    s.feedSelection = 2;
    s.zeroOffset = 2;
    s.metric = true;
    s.constantVelocity = false;
    s.zFeed = 123.25;
    s.tool = 3;
    s.topOfMaterial = 1.5;
    s.safeZ = 2.5;
    std::vector<HpglPen> pens{Used(1), Used(3)};
    // The same number in both feeds shows the difference: the feed is stored as 500, the Z feed
    // keeps its 500.7.
    pens[0].feed = 500.7;
    pens[0].zFeed = 500.7;
    pens[0].tool = 2;
    pens[0].active = false;
    pens[0].spindleSpeed = 12000;
    pens[0].zDepth = -0.3;
    pens[0].vs = 15;
    pens[1].feed = -80.9;
    {
        // The writing object is gone at the end of the block, so the values below can only come
        // from the file.
        ParaFile f;
        f.Create(m_path);
        ASSERT_TRUE(HpglConfig::Save(f, s, pens));
    }
    ParaFile f;
    ASSERT_TRUE(f.Open(m_path));
    // Checked for pen 3, whose number is written with two digits. Load would hide a missing key by
    // falling back to the global value.
    for (const char* stem :
         {"HPGL_Speed", "HPGL_ZFeed", "HPGL_ZValue", "HPGL_SSpeed", "HPGL_AssTool", "HPGL_PenActive", "HPGL_VS"})
        EXPECT_GE(f.FindKey(Parameters::MakeIndexedKey(stem, 3)), 0) << stem;
    EXPECT_EQ(Parameters::MakeIndexedKey("HPGL_Speed", 3), "HPGL_Speed_03");

    HpglSettings loaded = HpglConfig::Defaults();
    std::vector<HpglPen> again{Used(1), Used(3)};
    HpglConfig::Load(f, loaded, again);
    EXPECT_EQ(loaded.feedSelection, 2);
    EXPECT_EQ(loaded.zeroOffset, 2);
    EXPECT_TRUE(loaded.metric);
    EXPECT_FALSE(loaded.constantVelocity);
    EXPECT_EQ(loaded.zFeed, 123.25);
    EXPECT_EQ(loaded.tool, 3);
    EXPECT_EQ(loaded.topOfMaterial, 1.5);
    EXPECT_EQ(loaded.safeZ, 2.5);

    EXPECT_EQ(again[0].feed, 500); // the table lists the feed whole
    EXPECT_EQ(again[0].zFeed, 500.7);
    EXPECT_EQ(again[0].tool, 2);
    EXPECT_FALSE(again[0].active);
    EXPECT_EQ(again[0].spindleSpeed, 12000);
    EXPECT_EQ(again[0].zDepth, -0.3);
    EXPECT_EQ(again[0].vs, 15);
    // Rounding down would give -81 here.
    EXPECT_EQ(again[1].feed, -80); // cut towards zero
}

} // namespace
