/*
 * Feeds SmartWOP layer names and texts to a PostProcessor and checks what they leave in its
 * settings, its layers and its tool list. The names build on each other: W_FM, W_D and WERKSTK_
 * layers fill the global settings, and machining layers read later draw on them, so the order of
 * the Layer() calls in a test matters. Tool definitions such as W3D8 are checked against the
 * ToolTable and kept in m_smartWopTools for AssignSmartWopTools(). The last tests write whole
 * programs through WriterFixture and search their text.
 */
#include "WriterFixture.h"

#include "parameters/ToolTable.h"

#include <regex>

namespace {

using PP = PostProcessor;

TEST(SmartWopValue, KeysAreWholeLetterRuns)
{
    // An underscore between digits is the decimal mark, so Z12_5 reads 12.5. F does not match the
    // start of FZ. The result tells whether the key is there, not whether its number is good: Z1-2
    // and Z-W1 are found with the value 0.
    struct {
        const char* text;
        const char* key;
        bool found;
        double value;
    } cases[] = {
        {"Z12_5W3F4000FZ1000", "Z", true, 12.5},
        {"Z12_5W3F4000FZ1000", "W", true, 3},
        {"Z12_5W3F4000FZ1000", "F", true, 4000},
        {"Z12_5W3F4000FZ1000", "FZ", true, 1000},
        {"Z12_5W3FZ1000F4000", "F", true, 4000},
        {"Z12_5W3FZ1000", "F", false, 0},
        {"W_FM6000FZ2000S18000ZW5", "FM", true, 6000},
        {"W_FM6000FZ2000S18000ZW5", "S", true, 18000},
        {"W_D8ZP5ZF3AB20", "W_D", true, 8},
        {"W_D8ZP5ZF3AB20", "AB", true, 20},
        {"Z-3W1F100", "Z", true, -3},
        {"Z1-2", "Z", true, 0},
        {"Z-W1", "Z", true, 0},
        {"S0_5", "S", true, 0.5},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a key that is not found must still set the result
        // to 0.
        double v = 99;
        EXPECT_EQ(PP::ReadSmartWopValue(c.text, c.key, v), c.found) << c.text << " " << c.key;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text << " " << c.key;
    }
}

// A SmartWOP job in the layer-name form.
class SmartWopNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The one tool of the table: number 3 with 8 mm. W3D8 agrees with it, and its SW_fm serves
        // a definition that names no FM.
        ToolRecord t;
        t.numT = 3;
        t.numP = 0;
        t.dia1 = 8;
        t.maxRpm = 18000;
        t.SW_fm = 6000;
        tools.AddTool(t);
        pp.SetSmartWopMode(true);
    }
    int Layer(const std::string& name)
    {
        pp.PP_SmartWOP(DL_LayerData(name, 0), 7, "");
        return pp.GetLayerIndex(name);
    }
    // Must stay before pp, which is given its address: members are built in this order and
    // destroyed in reverse, so the table outlives pp.
    ToolTable tools;
    PP pp{&tools};
};

TEST_F(SmartWopNames, GlobalLayersAndLimits)
{
    Layer("W_FM6000FZ2000S18000ZW91");
    EXPECT_FALSE(pp.m_smartWopOption);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_xyFeed, 6000);
    // ZW91 is above the limit of 90 and gives a ramp angle of 30, while the feeds of the same name
    // stay valid.
    EXPECT_DOUBLE_EQ(pp.m_settings.m_rampAngle, 30);
    EXPECT_TRUE(pp.m_settings.m_swFeedValid);
    Layer("W_FM6000FZ2000S0_5ZW90");
    EXPECT_DOUBLE_EQ(pp.m_settings.m_rampAngle, 90);
    Layer("W_D26ZP5AB0");
    // D26 is over the limit of 25. The drilling values are marked invalid, yet the infeed and safe
    // height below are still set from this name.
    EXPECT_FALSE(pp.m_settings.m_swDrillValid);
    EXPECT_DOUBLE_EQ(pp.m_settings.m_passInfeed, 5); // ApFraes falls back to ApBohr
    EXPECT_DOUBLE_EQ(pp.m_settings.m_zSafe, 40);
    Layer("W_D25ZP5ZF3AB20");
    EXPECT_TRUE(pp.m_settings.m_swDrillValid);
    Layer("WERKSTK_19_5");
    EXPECT_DOUBLE_EQ(pp.m_settings.m_topOfMaterial, 19.5);
    // The first layer after all three gets the global values.
    const int z = Layer("Z12_5F4000FZ1000");
    EXPECT_TRUE(pp.m_settings.m_swGlobalApplied);
    // The top of the material plus AB: 19.5 + 20 = 39.5, in place of the 40 seen before.
    EXPECT_DOUBLE_EQ(pp.m_settings.m_zSafe, 39.5);
    const auto& p = pp.m_layers[z].m_params;
    EXPECT_TRUE(p.m_enabled);
    // The name has no W. With the global values applied the layer still gets tool 1; without them
    // a name like Z5F100 leaves its layer disabled.
    EXPECT_EQ(p.m_tool, 1);
    EXPECT_DOUBLE_EQ(p.m_topOfMaterial, 19.5);
    // 2 mm above the top of the material at 19.5.
    EXPECT_DOUBLE_EQ(p.m_drillRetract, 21.5);
    EXPECT_EQ(p.m_drillCycle, 83);
    EXPECT_DOUBLE_EQ(p.m_zFeed, 1000);
}

TEST(SmartWopLimits, GlobalValueLimits)
{
    // The ramp angle and the validity are judged apart: ZW91 falls back to 30 in a valid row, and
    // S0_5 makes a row invalid that still sets its angle of 5. D25 is the last diameter accepted.
    struct {
        const char* name;
        bool valid;       // feed or drilling values valid
        double rampAngle; // W_FM only
    } cases[] = {
        {"W_FM6000FZ2000S18000ZW90", true, 90},
        {"W_FM6000FZ2000S18000ZW91", true, 30},
        {"W_FM6000FZ2000S18000ZW0", true, 30},
        {"W_FM6000FZ2000S0_5ZW5", false, 5},
        {"W_FMFZ2000S18000ZW5", false, 5},
        {"W_FM6000FZ0_05S18000ZW5", false, 5},
        {"W_D25ZP5", true, 0},
        {"W_D26ZP5", false, 0},
        {"W_D8ZP0_05", false, 0},
    };
    for (const auto& c : cases) {
        // A new post processor per row, so that no value of an earlier name can make a later row
        // pass.
        PP pp;
        pp.SetSmartWopMode(true);
        pp.PP_SmartWOP(DL_LayerData(c.name, 0), 0, "");
        const bool fm = std::string(c.name).rfind("W_FM", 0) == 0;
        EXPECT_EQ(fm ? pp.m_settings.m_swFeedValid : pp.m_settings.m_swDrillValid, c.valid) << c.name;
        if (fm) {
            EXPECT_DOUBLE_EQ(pp.m_settings.m_rampAngle, c.rampAngle) << c.name;
        }
        EXPECT_FALSE(pp.m_smartWopOption);
        // A layer that carries global values is not machined itself.
        EXPECT_FALSE(pp.m_layers[0].m_params.m_enabled);
    }
}

TEST(SmartWopTexts, OnlyMultiToolTextsOutsideTheTextLayerAreRead)
{
    PP pp;
    pp.SetSmartWopMultiToolMode(true);
    pp.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "WERKSTK_19", "", 0), "TEXT");
    EXPECT_FALSE(pp.m_settings.m_swThicknessSeen);
    EXPECT_TRUE(pp.IsEmpty());
    // Lower-case text is read too: w2 gives tool 2, and the layer is marked for drilling.
    pp.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "z5w2 bohr", "", 0), "Holes");
    const auto& p = pp.m_layers[0].m_params;
    EXPECT_TRUE(p.m_enabled);
    EXPECT_TRUE(p.m_drillLayer);
    EXPECT_EQ(p.m_tool, 2);
    // Geometry looked up later leaves the layer disabled.
    pp.GCaddPoint(DL_PointData(1, 1, 0), "Holes", 0);
    EXPECT_FALSE(pp.m_layers[0].m_params.m_enabled);

    // Without the multi-tool mode the same kind of text adds nothing, even outside the text layer.
    PP plain;
    plain.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "WERKSTK_19", "", 0), "Info");
    EXPECT_TRUE(plain.IsEmpty());
}

TEST_F(SmartWopNames, MachiningClamexToolAndUnknownLayers)
{
    const int z = Layer("Z-3W1F100");
    // A depth above the surface is not taken over: the key reads as -3, but the layer gets 0.
    EXPECT_DOUBLE_EQ(pp.m_layers[z].m_params.m_zDepth, 0);
    EXPECT_EQ(pp.m_layers[z].m_params.m_tool, 1);
    EXPECT_DOUBLE_EQ(pp.m_layers[z].m_params.m_zFeed, 100); // missing FZ takes F
    const int noTool = Layer("Z5F100");
    EXPECT_FALSE(pp.m_layers[noTool].m_params.m_enabled);
    const int c = Layer("CLAMEX_9W5");
    EXPECT_TRUE(pp.m_layers[c].m_params.m_clamex);
    EXPECT_DOUBLE_EQ(pp.m_layers[c].m_params.m_clamexValue, 9);
    // The tool comes from W5 here because no global values were read; with them the same name gets
    // tool 2, as the next test shows.
    EXPECT_EQ(pp.m_layers[c].m_params.m_tool, 5);
    // W followed directly by a number defines a tool. It goes into m_smartWopTools, and its layer
    // is not cut.
    const int t = Layer("W3D8S18000FZ2000ZP5ZF3AE4AB20ZW5");
    EXPECT_FALSE(pp.m_layers[t].m_params.m_enabled);
    ASSERT_EQ(pp.m_smartWopTools.size(), 1u);
    EXPECT_FALSE(pp.m_smartWopTools[0].error);
    EXPECT_DOUBLE_EQ(pp.m_smartWopTools[0].FM, 6000); // from the machine's tool
    Layer("W3D8_001");
    // A diameter 0.001 mm off is already a mismatch. The faulty definition is still added to the
    // list, marked as an error, beside the good one for the same tool.
    EXPECT_TRUE(pp.m_smartWopTools[1].error);
    EXPECT_NE(pp.m_errorText.find("Tool 3: expected 8.001 mm - present: 8.000 mm"), std::string::npos);
    Layer("W9D8");
    EXPECT_NE(pp.m_errorText.find("Tool 9 not present in the machine."), std::string::npos);
    const int u = Layer("Kontur");
    EXPECT_FALSE(pp.m_layers[u].m_params.m_enabled);
    const int ws = Layer("WERKSTK_19_5MM");
    (void)ws;
    // The letters after the number spoil it, so the top stays 0, although the layer counts as
    // seen.
    EXPECT_DOUBLE_EQ(pp.m_settings.m_topOfMaterial, 0);
    EXPECT_TRUE(pp.m_settings.m_swThicknessSeen);
}

TEST_F(SmartWopNames, ClamexToolTwoWithGlobalValues)
{
    Layer("W_FM6000FZ2000S18000ZW5");
    Layer("W_D8ZP5ZF3AB20");
    const int c = Layer("CLAMEX_9W5");
    EXPECT_EQ(pp.m_layers[c].m_params.m_tool, 2);
}

TEST_F(SmartWopNames, AssignmentNamesWhatIsMissing)
{
    std::string error;
    Layer("Z5W3F100");
    // The material thickness is asked for before the tools: tool 3 is undefined here as well, but
    // the message names WERKSTK_.
    EXPECT_FALSE(pp.AssignSmartWopTools(error));
    EXPECT_NE(error.find("WERKSTK_"), std::string::npos);
    Layer("WERKSTK_19");
    error.clear();
    EXPECT_FALSE(pp.AssignSmartWopTools(error));
    EXPECT_EQ(error, "Tool: 3 not found in the machine.");
    Layer("W3D8S18000FM6000FZ2000ZP5ZF3AB20ZW5");
    error.clear();
    EXPECT_TRUE(pp.AssignSmartWopTools(error)) << error;
    const auto& p = pp.m_layers[0].m_params;
    EXPECT_DOUBLE_EQ(p.m_spindleSpeed, 18000);
    // The thickness of 19 plus AB20 gives 39.
    EXPECT_DOUBLE_EQ(p.m_zSafe, 39);
    // A later faulty definition of the same tool fails the assignment.
    Layer("W3D9");
    error.clear();
    EXPECT_FALSE(pp.AssignSmartWopTools(error));
    EXPECT_EQ(error, "Tool: 3 error in the assignment.");
}

using ClamexOutput = WriterFixture;

TEST_F(ClamexOutput, SlotHeightsAndPlanes)
{
    PP pp;
    pp.SetSmartWopMode(true);
    pp.m_smartWopOption = false;
    pp.PP_SmartWOP(DL_LayerData("CLAMEX_9_5", 0), 0, "");
    auto& p = pp.m_layers[0].m_params;
    // No WERKSTK_ layer was read, so the top of the material is set by hand before the program is
    // written.
    p.m_topOfMaterial = 19;
    pp.GCaddLine(DL_LineData(100, 50, 0, 0, 50, 0), "CLAMEX_9_5");
    const std::string text = Write(pp);
    EXPECT_NE(text.find("G0 Z55.0000\n(Mittelpunkt)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("G68 R0.0000\n"), std::string::npos) << text;
    // G18 puts the arcs of the slot profile into the XZ plane. G69 ends the rotation begun by G68,
    // and G17 returns to the XY plane.
    EXPECT_NE(text.find("G18\n(Anfang Clamex)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("G0 Z59.5000\n"), std::string::npos);
    EXPECT_NE(text.find("Z10.6340"), std::string::npos);
    EXPECT_NE(text.find("G69\nN"), std::string::npos);
    EXPECT_NE(text.find("G17\n"), std::string::npos);
    // The lowest point of the profile.
    double lowest = 1e9;
    const auto from = text.find("(Anfang Clamex)");
    // Cut from the profile's opening comment to the G69 after it, so that heights outside the
    // profile do not count.
    const std::string profile = text.substr(from, text.find("G69", from) - from);
    std::regex z(" Z(-?[0-9.]+)");
    for (std::sregex_iterator it(profile.begin(), profile.end(), z), end; it != end; ++it)
        lowest = std::min(lowest, std::stod((*it)[1]));
    EXPECT_DOUBLE_EQ(lowest, 10.634);
}

} // namespace

namespace {

using ToolErrors = WriterFixture;

TEST_F(ToolErrors, LayerWithoutItsToolIsLeftOutAndReported)
{
    PP pp;
    pp.SetSmartWopMode(true);
    pp.PP_SmartWOP(DL_LayerData("Z5W7", 0), 0, "");
    pp.PP_SmartWOP(DL_LayerData("Z(5)W1", 0), 0, "");
    pp.GCaddLine(DL_LineData(0, 0, 0, 10, 0, 0), "Z5W7");
    pp.GCaddLine(DL_LineData(0, 5, 0, 10, 5, 0), "Z(5)W1");
    // Defines tool 1 directly in the list. Tool 7, which layer Z5W7 asks for, stays undefined.
    SmartWopTool t;
    t.toolNumber = 1;
    t.S = 10000;
    t.AB = 20;
    pp.m_smartWopTools.push_back(t);
    const std::string text = Write(pp);
    EXPECT_NE(text.find("\n(Layer Z5W7 Tool Assignment ERROR)\n"), std::string::npos) << text;
    // Brackets replace the round ones of the layer name, which would end the comment early.
    EXPECT_NE(text.find("(New layer Z[5]W1)"), std::string::npos);
    EXPECT_EQ(pp.ToolAssignmentErrors(), std::vector<std::string>{"Z5W7"});
    // Writing changes the post processor here: the layer left out is also switched off.
    EXPECT_FALSE(pp.m_layers[0].m_params.m_enabled);
    EXPECT_NE(text.find("M6 T1"), std::string::npos);
    EXPECT_EQ(text.find("M6 T7"), std::string::npos);
}

} // namespace
