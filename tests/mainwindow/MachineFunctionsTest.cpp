/*
 * Checks the decisions behind the machine function keys as plain calls, with no host or machine. A
 * toggle maps an M number, the mode bits and the busy flag to a line or a direct output, and a
 * tool change maps its mode to a list of lines and flags.
 */
#include "mainwindow/MachineFunctions.h"

#include <gtest/gtest.h>

namespace {

using MF = MachineFunctions;

TEST(MachineFunctionsTest, IdleTogglesSendLinesByTheModeBits)
{
    struct Case {
        int m;
        unsigned bits;
        const char* line;
        bool spindle;
    };
    // Each pair shows the same M number with its bit clear and set. Either spindle direction stops
    // with M5 and either coolant with M9.
    const Case cases[] = {
        {3, 0, "M3", true},  {3, 1u << MF::BitSpindleCw, "M5", true},
        {4, 0, "M4", true},  {4, 1u << MF::BitSpindleCcw, "M5", true},
        {7, 0, "M7", false}, {7, 1u << MF::BitMist, "M9", false},
        {8, 0, "M8", false}, {8, 1u << MF::BitFlood, "M9", false},
    };
    for (const Case& c : cases) {
        const MF::Toggle t = MF::ToggleMFunction(c.m, c.bits, false);
        EXPECT_EQ(t.line, c.line) << "M" << c.m << " bits " << c.bits;
        EXPECT_EQ(t.output, 0);
        EXPECT_EQ(t.spindleDisplay, c.spindle);
        EXPECT_EQ(t.coolantDisplay, !c.spindle);
    }
    // An M number that is no toggle gives an empty line.
    EXPECT_EQ(MF::ToggleMFunction(5, 0, false).line, "");
}

TEST(MachineFunctionsTest, BusyOnlyCoolantSwitchesDirectly)
{
    MF::Toggle t = MF::ToggleMFunction(8, 0, true);
    EXPECT_EQ(t.line, "");
    EXPECT_EQ(t.output, MF::OutputFlood);
    EXPECT_TRUE(t.on);
    EXPECT_EQ(t.modeBit, MF::BitFlood);
    // The set mist bit turns the same call into switching off.
    t = MF::ToggleMFunction(7, 1u << MF::BitMist, true);
    EXPECT_EQ(t.output, MF::OutputMist);
    EXPECT_FALSE(t.on);
    t = MF::ToggleMFunction(3, 0, true);
    EXPECT_EQ(t.line, "");
    EXPECT_EQ(t.output, 0);
    EXPECT_FALSE(t.spindleDisplay);
}

TEST(MachineFunctionsTest, ToolChangeSequences)
{
    MF::ToolChange c = MF::ChangeTool(MF::ToolChangeMode::Manual, false, true);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"M66", "G79"}));
    EXPECT_TRUE(c.followTool);
    // The second argument says whether the changer state is known, the third whether G79 is
    // appended.
    c = MF::ChangeTool(MF::ToolChangeMode::Automatic, false, true);
    EXPECT_TRUE(c.undefinedChanger);
    EXPECT_TRUE(c.lines.empty()) << "nothing runs while the changer state is undefined";
    EXPECT_FALSE(c.followTool);
    c = MF::ChangeTool(MF::ToolChangeMode::Automatic, true, false);
    EXPECT_EQ(c.lines, std::vector<std::string>{"M6"});
    c = MF::ChangeTool(MF::ToolChangeMode::NumberOnly, false, false);
    EXPECT_TRUE(c.numberOnly);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_TRUE(c.followTool);
}

} // namespace
