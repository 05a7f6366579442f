/*
 * Checks the texts the main window shows for jog speeds and steps, line progress, feed and spindle
 * speed, the tool, modal codes and output signals. The functions under test take plain values and
 * return text or rows, so each test feeds numbers and compares exact strings, including decimals,
 * units and separators. Where a name or a bit state is needed, the test passes in a small
 * function.
 */
#include "mainwindow/MachineValueText.h"
#include "coordinates/CoordFormat.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace MachineValueText;

TEST(MachineValueTextTest, JogSpeedText)
{
    // Speeds come in mm/s and are shown per minute. Below 10 mm/min one decimal is kept, and the
    // choice is made before rounding: 0.166666 gives 9.99996 and prints as 10.0, while 0.17 gives
    // 10.2 and prints as 10. In inches, 10 mm/s is 600 / 25.4 = 23.622.
    struct Case {
        double mmPerSecond;
        bool rapid, inch, rotary;
        const char* text;
    } cases[] = {
        {0.1, false, false, false, "6.0 mm/min"},
        {10, false, false, false, "600 mm/min"},
        {10, false, true, false, "23.622 inch/min"},
        {0.4, false, true, false, "0.9449 inch/min"},
        {0.166666, false, false, false, "10.0 mm/min"},
        {0.17, false, false, false, "10 mm/min"},
        {10, true, true, false, "Rapid move"},
        // A rotary axis takes the same number in degrees.
        {10, false, false, true, "600 mm/min | °/min"},
        {0.1, false, false, true, "6.0 mm/min | °/min"},
        {10, false, true, true, "23.622 inch/min | 600 °/min"},
        {10, true, false, true, "Rapid move"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JogSpeed(c.mmPerSecond, c.rapid, c.inch, c.rotary), c.text) << c.mmPerSecond;
}

TEST(MachineValueTextTest, JogListsReadTheEntriesBackwards)
{
    // Zero entries are unused slots and are left out. Reading from the end puts the largest value
    // first.
    const double speeds[5] = {1000, 3000, 0, 0, 0};
    const double steps[5] = {0.01, 0.1, 1, 0, 0};
    JogLists metric = FillJogLists(speeds, steps, 5, true, false, false);
    EXPECT_EQ(metric.speeds, (std::vector<std::string>{"rapid", "3000.0 mm/min", "1000.0 mm/min"}));
    EXPECT_EQ(metric.steps, (std::vector<std::string>{"continuous", "1.0 mm", "0.1 mm", "0.01 mm"}));
    // The counts cover only the numeric entries, not the leading "rapid" or "continuous".
    EXPECT_EQ(metric.speedCount, 2);
    EXPECT_EQ(metric.stepCount, 3);

    // With the fourth argument false, no "rapid" entry leads the speeds, so index 0 is already
    // 3000 / 25.4 = 118.11024.
    JogLists inch = FillJogLists(speeds, steps, 5, false, true, false);
    EXPECT_EQ(inch.speeds, (std::vector<std::string>{"118.11024 inch/min", "39.37008 inch/min"}));
    EXPECT_EQ(inch.steps[1], "0.03937 inch");

    // With a rotary axis each entry names the degrees it moves that axis by.
    JogLists rotary = FillJogLists(speeds, steps, 5, true, false, true);
    EXPECT_EQ(rotary.speeds, (std::vector<std::string>{"rapid", "3000.0 mm/min | °/min", "1000.0 mm/min | °/min"}));
    EXPECT_EQ(rotary.steps, (std::vector<std::string>{"continuous", "1.0 mm | °", "0.1 mm | °", "0.01 mm | °"}));
    JogLists rotaryInch = FillJogLists(speeds, steps, 5, false, true, true);
    // Only the linear part is converted to inches; degrees keep the stored number.
    EXPECT_EQ(rotaryInch.speeds[0], "118.11024 inch/min | 3000.0 °/min");
    EXPECT_EQ(rotaryInch.steps[1], "0.03937 inch | 1.0 °");
}

TEST(MachineValueTextTest, LineProgress)
{
    std::string text = "old";
    EXPECT_TRUE(LineProgress(150, 300, text));
    EXPECT_EQ(text, "Line 150/300 = 50.00% ");
    EXPECT_TRUE(LineProgress(1, 3, text));
    EXPECT_EQ(text, "Line 1/3 = 33.33% ");
    EXPECT_FALSE(LineProgress(301, 300, text)) << "a line beyond the count keeps the old text";
    EXPECT_EQ(text, "Line 1/3 = 33.33% ");
    // A count of zero is accepted and empties the text, so no percentage of nothing is formed.
    EXPECT_TRUE(LineProgress(0, 0, text));
    EXPECT_EQ(text, "");
}

TEST(MachineValueTextTest, ShownFeedAndSpeedApplyOverridesOnlyWhenAsked)
{
    // The override is a percentage: 1000 at 50 gives 500. A negative spindle speed keeps its sign,
    // so -12000 at 80 gives -9600.
    EXPECT_EQ(CoordFormat::OneDecimal(ShownFeed(1000, 50, true)), "500.0");
    EXPECT_EQ(CoordFormat::OneDecimal(ShownFeed(1000, 50, false)), "1000.0");
    EXPECT_EQ(CoordFormat::OneDecimal(ShownSpindleSpeed(-12000, 100, true)), "-12000.0");
    EXPECT_EQ(CoordFormat::OneDecimal(ShownSpindleSpeed(-12000, 80, true)), "-9600.0");
    EXPECT_EQ(CoordFormat::OneDecimal(ShownSpindleSpeed(-12000, 80, false)), "-12000.0");
}

TEST(MachineValueTextTest, ToolField)
{
    ToolText none = Tool(0, "", false);
    EXPECT_EQ(none.text, "-");
    EXPECT_EQ(none.toolTip, "none");
    ToolText named = Tool(5, "End mill 6mm", true);
    EXPECT_EQ(named.text, "T5");
    EXPECT_EQ(named.toolTip, "End mill 6mm");
    // Without a name the tool tip falls back to the number; tool 0 means no tool and shows a dash.
    ToolText unknown = Tool(17, "", false);
    EXPECT_EQ(unknown.text, "T17");
    EXPECT_EQ(unknown.toolTip, "Tool number 17");
}

TEST(MachineValueTextTest, ModalStatus)
{
    const std::string dot = " \u2022 ";
    // Each code pair shows one member for a clear bit and the other for a set one. L49 has no
    // counterpart and is left out when its bit is clear.
    EXPECT_EQ(ModalStatus([](int) { return false; }), "G21" + dot + "G90" + dot + "G61" + dot + "G50" + dot + "G69");
    EXPECT_EQ(ModalStatus([](int) { return true; }),
              "G20" + dot + "G91" + dot + "G64" + dot + "G51" + dot + "G68" + dot + "L49");
    // These two bits together turn G90 into G91 and add L49; the other codes stay in their clear
    // form.
    std::set<int> bits = {12, 19};
    EXPECT_EQ(ModalStatus([&](int b) { return bits.count(b) > 0; }),
              "G21" + dot + "G91" + dot + "G61" + dot + "G50" + dot + "G69" + dot + "L49");
}

TEST(MachineValueTextTest, OutputRowsListEachSignalOnce)
{
    // Signal 3 appears twice and yields one row, and signal 4 is dropped because its flag is
    // false. That leaves 3, 5, 62 and 80.
    std::vector<OutputPin> pins = {{3, true}, {3, true}, {4, false}, {5, true}, {62, true}, {80, true}};
    auto nameOf = [](int s) { return "Out" + std::to_string(s); };
    std::vector<IoRow> rows = OutputRows(pins, false, nameOf);
    ASSERT_EQ(rows.size(), 4u);
    // The number is padded to a fixed width, so names line up behind one and two digits.
    EXPECT_EQ(rows[0].text, "#O3   Out3");
    EXPECT_EQ(rows[0].signal, 3);
    EXPECT_EQ(rows[1].signal, 5);
    EXPECT_EQ(rows[2].text, "#O62  Out62");
    // The flag leaves out signal 62 but keeps 80, which moves up to index 2.
    std::vector<IoRow> hidden = OutputRows(pins, true, nameOf);
    ASSERT_EQ(hidden.size(), 3u);
    EXPECT_EQ(hidden[2].signal, 80);
}

} // namespace
