// Global and individual assignment of machining values to the drawing's
// layers, and the memory of edited layers.
#include "import/DxfLayerAssignment.h"

#include "postprocessor/PostProcessor.h"

#include <gtest/gtest.h>

namespace {

// Checks how DxfLayerAssignment carries the values of a DXF_Settings record over to the layers of
// a PostProcessor. Every test starts from the same three layers, two holding a line and one
// holding only a drill point. The assignment works on the fixture's own settings and post
// processor, so a test changes either, runs it and reads the result from the same objects. Time
// comes from m_now, which makes the stamps of remembered layers predictable.
class DxfLayerAssignmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings.SetDefaults();
        m_settings.Tool = 3;
        m_settings.ZTiefe = -2;
        m_settings.Feedrate = 900;
        m_settings.DrillTool = 5;
        m_pp.GCaddLine(DL_LineData(0, 0, 0, 10, 0, 0), "Known");
        m_pp.GCaddLine(DL_LineData(0, 5, 0, 10, 5, 0), "Unknown");
        m_pp.GCaddPoint(DL_PointData(3, 3, 0), "Drills", 0);
    }

    // Returns a reference, so a test can set values as well as read them. The name must be one of
    // the layers from SetUp, because the index is used unchecked.
    PostProcessor::tLayerParams& Params(const std::string& name)
    {
        return m_pp.m_layers[static_cast<std::size_t>(m_pp.GetLayerIndex(name))].m_params;
    }

    int64_t m_now = 1000;
    // The clock reads m_now at each call, so assigning m_now moves the time for later stamps.
    DXF_Settings m_settings{[this] { return m_now; }};
    PostProcessor m_pp;
};

TEST_F(DxfLayerAssignmentTest, GlobalModeGivesEveryLayerTheGlobalValues)
{
    m_settings.LaserPower = 99.9;
    m_settings.ScaleValue = 25.4;
    m_settings.Leadin = "G21";
    EXPECT_TRUE(DxfLayerAssignment(m_settings, m_pp).ApplySettings().empty());
    for (const auto& layer : m_pp.m_layers) {
        EXPECT_TRUE(layer.m_params.m_enabled);
        EXPECT_EQ(layer.m_params.m_tool, 3);
        EXPECT_EQ(layer.m_params.m_zDepth, -2);
        EXPECT_EQ(layer.m_params.m_xyFeed, 900);
        EXPECT_EQ(layer.m_params.m_drillTool, 5);
        EXPECT_EQ(layer.m_params.m_drillCycle, 81);
    }
    // The fraction is dropped, not rounded: 99.9 arrives as 99.
    EXPECT_EQ(m_pp.m_settings.m_laserPower, 99);
    EXPECT_EQ(m_pp.m_settings.m_scale, 25.4);
    EXPECT_EQ(m_pp.m_settings.m_progStart, "G21");
    EXPECT_EQ(m_pp.m_settings.m_zSafe, 20);
}

TEST_F(DxfLayerAssignmentTest, IndividualModeUsesRememberedValuesAndLeavesOutUnknownLayers)
{
    m_settings.Individual = 1;
    // Record 6 is not the first one, so it is found only by its name.
    m_settings.m_layers[6].Name = "Known";
    m_settings.m_layers[6].Tool = 9;
    m_settings.m_layers[6].XYFeed = 444;
    m_settings.m_layers[6].TimeStamp = 1;
    Params("Drills").m_tool = 17;
    m_now = 2000;

    const auto unassigned = DxfLayerAssignment(m_settings, m_pp).ApplySettings();

    EXPECT_EQ(unassigned, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(Params("Known").m_tool, 9);
    EXPECT_EQ(Params("Known").m_xyFeed, 444);
    EXPECT_TRUE(Params("Known").m_enabled);
    // Using a record stamps it with the current time, so it no longer counts as old.
    EXPECT_EQ(m_settings.m_layers[6].TimeStamp, 2000);
    // Not cut with zero feeds: switched off.
    EXPECT_FALSE(Params("Unknown").m_enabled);
    // The global feed of 900 is no fallback in individual mode.
    EXPECT_EQ(Params("Unknown").m_xyFeed, 0);
    // A layer of drill points only needs no record and keeps its values.
    EXPECT_TRUE(Params("Drills").m_enabled);
    EXPECT_EQ(Params("Drills").m_tool, 17);
}

TEST_F(DxfLayerAssignmentTest, AssignLayerRejectsIndexesOutOfRange)
{
    DxfLayerAssignment a(m_settings, m_pp);
    // With three layers the valid indexes are 0 to 2.
    EXPECT_FALSE(a.AssignLayer(3, true));
    EXPECT_FALSE(a.AssignLayer(-1, true));
    EXPECT_TRUE(a.AssignLayer(2, false));
}

TEST_F(DxfLayerAssignmentTest, KnifeModeIsNeverSwitchedOffBySettings)
{
    m_pp.SetTangentialMode(true);
    m_settings.TangKnife = 0;
    DxfLayerAssignment(m_settings, m_pp).ApplySettings();
    EXPECT_TRUE(m_pp.IsTangentialMode());
}

TEST_F(DxfLayerAssignmentTest, StoringReusesTheNameOrTheOldestRecord)
{
    for (int i = 0; i < DXF_Settings::LayerCount; ++i) {
        m_settings.m_layers[static_cast<std::size_t>(i)].Name = "L" + std::to_string(i);
        m_settings.m_layers[static_cast<std::size_t>(i)].TimeStamp = 100 + i;
    }
    // Makes the oldest record neither the first nor the last, so its position cannot give the
    // right result by chance.
    m_settings.m_layers[12].TimeStamp = 50;
    DxfLayerAssignment a(m_settings, m_pp);

    Params("Unknown").m_tool = 8;
    m_now = 5000;
    a.StoreLayerSettings(m_pp.GetLayerIndex("Unknown"));
    EXPECT_EQ(m_settings.m_layers[12].Name, "Unknown");
    EXPECT_EQ(m_settings.m_layers[12].Tool, 8);
    EXPECT_EQ(m_settings.m_layers[12].TimeStamp, 5000);
    EXPECT_EQ(m_settings.FindLayer("L12"), -1);

    // Record 12 is now the newest and L0, stamped 100, the oldest. Only a match by name taking
    // precedence over age updates record 12 and leaves L0 alone.
    Params("Unknown").m_tool = 11;
    m_now = 6000;
    a.StoreLayerSettings(m_pp.GetLayerIndex("Unknown"));
    EXPECT_EQ(m_settings.m_layers[12].Tool, 11);
    EXPECT_EQ(m_settings.m_layers[0].Name, "L0");
    EXPECT_EQ(m_settings.m_layers[12].TimeStamp, 6000);
}

} // namespace
