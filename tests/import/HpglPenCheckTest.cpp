// The pen check over the three source choices.
#include "import/HpglPenCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Expected contents of one pen record after the check. The rows of PenCases fill it by position
// (depth, feed, Z feed, tool, spindle), so reordering the fields would silently shift the numbers.
struct Values {
    double zDepth, feed, zFeed;
    int tool;
    double spindle;
};

// z, feed and tool are the three selections handed to the settings. messages is the whole expected
// text, so the order of its lines counts too.
struct PenCase {
    const char* name;
    int z, feed, tool;
    double globalZFeed;
    Values pen1, pen3;
    const char* messages;
    bool uses;
};

// Pen 1 has only a width and a depth, so most per-pen choices must fall back to the global values.
// Pen 3 has every value set, each different from the global one, which shows whose value was
// stored.
std::vector<HpglPen> Pens()
{
    HpglPen p1;
    p1.number = 1;
    p1.used = true;
    p1.width = 0.3;
    p1.zDepth = -3;
    HpglPen p2; // inactive, in the middle of the table
    p2.number = 2;
    p2.used = true;
    p2.active = false;
    HpglPen p3;
    p3.number = 3;
    p3.used = true;
    p3.width = 0.5;
    p3.vs = 20;
    p3.feed = 700;
    p3.zFeed = 300;
    p3.tool = 4;
    p3.spindleSpeed = 9000;
    p3.zDepth = -2;
    HpglPen p4; // named by PW/VS only: not in the table
    p4.number = 4;
    return {p1, p2, p3, p4};
}

// In from_plot the depth comes from the pen width (0.3) and both feeds from VS: pen 3 gets 20 and
// 20. Pen 1 has no VS, so both its feeds become the global feed 500, not the global Z feed 400,
// with a single message. In per_pen its two feeds fall back separately, to 500 and 400, with a
// message each.
const PenCase PenCases[] = {
    {"all_global", 1, 1, 1, 400, {-1, 500, 400, 1, 10000}, {-1, 500, 400, 1, 10000}, "", false},
    {"from_plot",
     0,
     0,
     0,
     400,
     {0.3, 500, 500, 1, 10000},
     {0.5, 20, 20, 4, 9000},
     "Pen velocity is 0, changed to global value. Pen= 1\n"
     "Tool is not assigned, changed to global value. Pen= 1\n"
     "Spindle Speed is 0, changed to global value. Pen= 1\n",
     true},
    {"per_pen",
     2,
     2,
     0,
     400,
     {-3, 500, 400, 1, 10000},
     {-2, 700, 300, 4, 9000},
     "ZFeedrate is 0, changed to global value. Pen= 1\n"
     "Feedrate is 0, changed to global value. Pen= 1\n"
     "Tool is not assigned, changed to global value. Pen= 1\n"
     "Spindle Speed is 0, changed to global value. Pen= 1\n",
     true},
    {"global_zero_zfeed_still_reported",
     1,
     1,
     1,
     0,
     {-1, 500, 0, 1, 10000},
     {-1, 500, 0, 1, 10000},
     "ZFeedrate is 0, changed to global value. Pen= 1\n"
     "ZFeedrate is 0, changed to global value. Pen= 3\n",
     false},
};

class PenCheck : public ::testing::TestWithParam<PenCase> {};

void ExpectValues(const HpglPen& pen, const Values& v)
{
    // The same comparisons run for several pens, so the pen number is added to a failure's output.
    SCOPED_TRACE(pen.number);
    EXPECT_EQ(pen.zDepth, v.zDepth);
    EXPECT_EQ(pen.feed, v.feed);
    EXPECT_EQ(pen.zFeed, v.zFeed);
    EXPECT_EQ(pen.tool, v.tool);
    EXPECT_EQ(pen.spindleSpeed, v.spindle);
}

TEST_P(PenCheck, StoresEveryCheckedPenAndPassesOverInactive)
{
    const PenCase& c = GetParam();
    HpglSettings g;
    g.zSelection = c.z;
    g.feedSelection = c.feed;
    g.toolSelection = c.tool;
    g.zDepth = -1;
    g.feed = 500;
    g.zFeed = c.globalZFeed;
    g.spindleSpeed = 10000;
    g.tool = 1;
    std::vector<HpglPen> pens = Pens();
    std::string messages;
    const bool clean = HpglPenCheck::Run(pens, g, messages);
    // The return value and the text must agree: true exactly when nothing was reported.
    EXPECT_EQ(clean, messages.empty());
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(HpglPenCheck::UsesPenSettings(g), c.uses);
    ExpectValues(pens[0], c.pen1);
    ExpectValues(pens[2], c.pen3);
    // The inactive and the unlisted pens keep their records untouched.
    ExpectValues(pens[1], {0, 0, 0, 0, 0});
    // Index 3 is pen 4, whose used flag was never set; Run must not fill in global values here.
    ExpectValues(pens[3], {0, 0, 0, 0, 0});
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Choices, PenCheck, ::testing::ValuesIn(PenCases),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
