/*
 * Writes complete programs from small drawings and compares their text, line by line or by search,
 * and checks what remains on disk when a write fails. A test usually sets up a layer with
 * PlainLayer(), changes the values it is about, adds geometry through the GCadd calls and reads
 * the result back with Write(). Expected depths, feeds and drill values therefore come from
 * PlainLayer() unless the test sets them. The failure tests put an old program in place first and
 * expect it unchanged afterwards, with no further file beside it. Writing again with the same post
 * processor must give the same text.
 */
#include "WriterFixture.h"

#include "foundation/CallBackHook.h"
#include "foundation/Error_t.h"
#include "support/LocaleScope.h"

#include <csignal>
#include <sys/resource.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <regex>

namespace {

using PP = PostProcessor;

// Both ends lie at height 0, so the cutting depth comes from the layer's parameters and not from
// the drawing.
void WriterLine(PP& pp, double x1, double y1, double x2, double y2, const std::string& layer = "L")
{
    pp.GCaddLine(DL_LineData(x1, y1, 0, x2, y2, 0), layer);
}

// The program text after the header and "%" line.
std::string Body(const std::string& text)
{
    // Skips the header, which names the temporary folder and so differs from run to run. Without a
    // "%" line the whole text is returned.
    const auto p = text.find("%\n");
    return p == std::string::npos ? text : text.substr(p + 2);
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Going on one character after each find also counts overlapping matches.
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

using Writer = WriterFixture;

TEST_F(Writer, PlainJobOfTwoLines)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 1, 2, 10, 5);
    WriterLine(pp, 10, 5, 10, 20);
    // The lines meet at (10, 5) and form one segment. X10 and F600 are not repeated in N120, while
    // G1 is, because the suppression of repeated G words is not switched on. The full depth of 2
    // mm is cut in one pass.
    const std::string expected = "(Dodizor2 Import Filter)\n"
                                 "(Filter Version: 1.00)\n"
                                 "(converted from: " +
                                 Source() +
                                 ")\n"
                                 "(circle mode JK relative)\n"
                                 "%\n"
                                 "N10 G64 (constant velocity mode)\n"
                                 "N20 G21 (metric)\n"
                                 "N30 G90 G49\n"
                                 "N40 G0 Z5.0000 (move to safe Z height)\n"
                                 "\n(New layer L)\n"
                                 "\n(Tool Change)\n"
                                 "N50 M5 G0 Z5.0000\n"
                                 "N60 M6 T1\n"
                                 "N70 M3 S12000\n"
                                 "N80 G0\n"
                                 "(Segment: 0 with 2 elements)\n"
                                 "(Z-Tiefe gesamt: 2.000mm von Z0.000 bis Z-2.000, Zustellung: 2.000mm)\n"
                                 "(Anfahrtsrampe: 0.000mm, Durchgänge: 1)\n"
                                 "(Kontour auf endgültiger Z-Tiefe:)\n"
                                 "N90 G0 X1.0000 Y2.0000\n"
                                 "N100 G1 Z-2.0000 F100\n"
                                 "N110 G1 X10.0000 Y5.0000 F600\n"
                                 "N120 G1 Y20.0000\n"
                                 "N130 G0 Z5.0000\n"
                                 "N140 M5\n"
                                 "N150 G28\n"
                                 "N160 M30\n";
    EXPECT_EQ(Write(pp), expected);
    // The same under a decimal-comma locale.
    LocaleScope de("de_DE.UTF-8");
    if (de.Ok()) {
        // Also a second write of the same job, so the first one must not have left any changed
        // values or remembered words behind.
        EXPECT_EQ(Write(pp), expected);
    }
}

TEST_F(Writer, NothingToCutWritesNoProgramAndSaysWhy)
{
    // No switched-on layer, and no layer at all: the extents would be empty.
    for (const bool anyLayer : {true, false}) {
        PP pp;
        if (anyLayer) {
            PlainLayer(pp);
            WriterLine(pp, 0, 0, 1, 0);
            // The layer keeps its line but is switched off, which must count the same as having no
            // layer.
            pp.m_layers[0].m_params.m_enabled = false;
        }
        EXPECT_FALSE(pp.WriteNcFile(Source(), false, 0));
        EXPECT_EQ(pp.LastWriteError(), "Nothing to cut in this drawing.");
        EXPECT_FALSE(std::filesystem::exists(Source() + ".nc"));
    }
}

struct PassCase {
    // The largest step wanted. 0 asks for a single pass.
    double infeed;
    // Given as a positive number; the test negates it for m_zDepth.
    double depth; // top 0
    bool laser;
    double ramp; // angle
    int passes;
    // The depth divided by the passes, not the infeed itself: a depth of 10 with infeed 3 takes 4
    // passes of 2.5.
    double step;
    // The distance along the contour over which one step is descended: 2.5 for a step of 2.5 at 45
    // degrees, and 0 without an angle.
    double rampLength;
};

class PassTable : public WriterFixture, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassTable, PassCountStepAndRamp)
{
    const PassCase& c = GetParam();
    PP pp;
    PlainLayer(pp);
    pp.m_layers[0].m_params.m_zDepth = -c.depth;
    pp.m_settings.m_passInfeed = c.infeed;
    pp.m_settings.m_laserMode = c.laser;
    pp.m_settings.m_rampAngle = c.ramp;
    WriterLine(pp, 0, 0, 100, 0);
    WriterLine(pp, 100, 0, 100, 100);
    const std::string text = Write(pp);
    char comment[200];
    // Starts in the middle of the depth comment and runs on into the next line, so that step, ramp
    // and pass count are checked together.
    std::snprintf(comment, sizeof comment, "Zustellung: %.3fmm)\n(Anfahrtsrampe: %.3fmm, Durchgänge: %d)", c.step,
                  c.rampLength, c.passes);
    EXPECT_NE(text.find(comment), std::string::npos) << text;
    // The last pass has a heading of its own, so one fewer is announced this way than is cut.
    EXPECT_EQ(Count(text, ". Pass auf: "), c.passes - 1);
    if (c.passes > 1) {
        // Each intermediate pass ends one step lower, then the final contour.
        for (int k = 1; k < c.passes; ++k) {
            // For 4 passes of 2.5 the headings name -2.500, -5.000 and -7.500; the final contour
            // at -10 is not among them.
            std::snprintf(comment, sizeof comment, "(%d. Pass auf: %.3f)", k, -k * c.step);
            EXPECT_NE(text.find(comment), std::string::npos) << comment;
        }
    }
}

// Depth 9 with infeed 3 divides evenly and must not gain a fourth pass. The laser row cuts in one
// pass in spite of its infeed, and an infeed of 12 above the depth of 10 gives a step of 10, not
// 12.
INSTANTIATE_TEST_SUITE_P(Cases, PassTable,
                         ::testing::Values(PassCase{3, 10, false, 0, 4, 2.5, 0}, PassCase{3, 9, false, 0, 3, 3, 0},
                                           PassCase{0, 10, false, 0, 1, 10, 0}, PassCase{3, 10, true, 0, 1, 10, 0},
                                           PassCase{3, 10, false, 45, 4, 2.5, 2.5},
                                           PassCase{12, 10, false, 0, 1, 10, 0}));

TEST_F(Writer, RampedPassesDescendAlongTheContour)
{
    PP pp;
    PlainLayer(pp);
    pp.m_layers[0].m_params.m_zDepth = -4;
    // A depth of 4 makes two passes of 2 mm, each 2 mm long on the ramp at 45 degrees.
    pp.m_settings.m_passInfeed = 2;
    pp.m_settings.m_rampAngle = 45;
    // A closed square of side 10: the ramp of 2 mm ends inside the first side.
    pp.GCaddPolyline(DL_PolylineData(4, 0, 0, 1), "L", true, 0);
    for (auto v : {std::array<double, 2>{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        pp.GCaddVertex(DL_VertexData(v[0], v[1], 0, 0));
    pp.GCendSequence();
    const std::string program = Write(pp);
    const std::string body = Body(program);
    const auto pass = body.find("(1. Pass auf: -2.000)");
    ASSERT_NE(pass, std::string::npos);
    // N110 descends from 0 to -2 over the first 2 mm, and the rest of the square follows at -2.
    // The contour ends where it began, so N160 lifts just 0.5 mm above the pass and no X or Y move
    // is needed before the final plunge.
    const std::string expected = "(1. Pass auf: -2.000)\n"
                                 "N90 G0 X0.0000 Y0.0000\n"
                                 "N100 G1 Z0.0000 F100\n"
                                 "N110 G1 X2.0000 Z-2.0000 F600\n"
                                 "N120 G1 X10.0000\n"
                                 "N130 G1 Y10.0000\n"
                                 "N140 G1 X0.0000\n"
                                 "N150 G1 Y0.0000\n"
                                 "N160 G0 Z-1.5000\n"
                                 "(Kontour auf endgültiger Z-Tiefe:)\n"
                                 "N170 G0 Z5.0000\n"
                                 "N180 G1 Z-4.0000 F100\n";
    EXPECT_EQ(body.substr(pass, expected.size()), expected);
    // The ramp's heights go into a copy: the drawing keeps its own, and a
    // second write gives the same program.
    for (const auto& e : pp.m_layers[0].m_segments.at(0).m_elements) {
        EXPECT_EQ(e.m_start.z, 0);
        EXPECT_EQ(e.m_end.z, 0);
    }
    EXPECT_EQ(Write(pp), program);
}

TEST_F(Writer, OpenContourLiftsBeforeReturningToItsStart)
{
    PP pp;
    PlainLayer(pp);
    pp.m_layers[0].m_params.m_zDepth = -6;
    // A depth of 6 gives passes at -2, -4 and -6. The line ends at X50, away from its start,
    // unlike the closed square above.
    pp.m_settings.m_passInfeed = 2;
    WriterLine(pp, 0, 0, 50, 0);
    const std::string body = Body(Write(pp));
    const auto second = body.find("(2. Pass auf: -4.000)\n");
    ASSERT_NE(second, std::string::npos);
    // Back to the start at the safety height, not through the material.
    const std::string want = "(2. Pass auf: -4.000)\nN140 G0 Z5.0000\nN150 G0 X0.0000\nN160 G1";
    EXPECT_EQ(body.substr(second, want.size()), want) << body.substr(second);
}

struct DrillCase {
    int cycle;
    // The start of the expected drilling part. A case may stop early, since no more than its own
    // length is compared.
    const char* lines;
};

class DrillTable : public WriterFixture, public ::testing::WithParamInterface<DrillCase> {};

TEST_P(DrillTable, CycleLines)
{
    const DrillCase& c = GetParam();
    PP pp;
    PlainLayer(pp, "D");
    pp.m_layers[0].m_params.m_drillCycle = c.cycle;
    // Each point differs from the one before in a single axis, so the later lines show which words
    // are left out as repeats.
    for (auto p : {std::array<double, 2>{0, 0}, {10, 0}, {10, 10}})
        pp.GCaddPoint(DL_PointData(p[0], p[1], 0), "D", 0);
    const std::string body = Body(Write(pp));
    const auto start = body.find("(Drill");
    ASSERT_NE(start, std::string::npos) << body;
    EXPECT_EQ(body.substr(start, std::strlen(c.lines)), c.lines) << body;
}

// G82 adds the dwell as P and G83 the peck depth as Q, both from PlainLayer(). Without a cycle the
// same motion is spelled out per hole as a rapid to the retract height, a feed down and a rapid
// back up, with F written at the first hole.
INSTANTIATE_TEST_SUITE_P(Cycles, DrillTable,
                         ::testing::Values(DrillCase{81, "(Drill cycle G81, normal drill)\n"
                                                         "N100 G81 X0.0000 Y0.0000 Z-5.0000 R2.0000 F300\n"
                                                         "N110 G81 X10.0000\n"
                                                         "N120 G81 Y10.0000\n"
                                                         "N130 G80\n"
                                                         "N140 G0 Z5.0000\n"},
                                           DrillCase{82, "(Drill cycle G82, face drill)\n"
                                                         "N100 G82 X0.0000 Y0.0000 Z-5.0000 R2.0000 P0.5000 F300\n"},
                                           DrillCase{83, "(Drill cycle G83, peck drill)\n"
                                                         "N100 G83 X0.0000 Y0.0000 Z-5.0000 R2.0000 Q1.5000 F300\n"},
                                           DrillCase{0, "(Drill without cycle)\n"
                                                        "N100 G0 Z2.0000\n"
                                                        "N110 G1 Z-5.0000 F300\n"
                                                        "N120 G0 Z2.0000\n"
                                                        "N130 G0 X10.0000\n"
                                                        "N140 G1 Z-5.0000\n"
                                                        "N150 G0 Z2.0000\n"}));

TEST_F(Writer, DrillPointsAreScaledOnACopy)
{
    PP pp;
    PlainLayer(pp, "D");
    pp.m_layers[0].m_params.m_drillCycle = 81;
    // The point (1, 2) becomes 25.4 and 50.8 in the program, while the stored point stays at 1, as
    // checked at the end.
    pp.m_settings.m_scale = 25.4;
    pp.GCaddPoint(DL_PointData(1, 2, 0), "D", 0);
    const std::string first = Write(pp);
    EXPECT_NE(first.find("G81 X25.4000 Y50.8000"), std::string::npos) << first;
    // A second write does not scale again.
    EXPECT_EQ(Write(pp), first);
    EXPECT_DOUBLE_EQ(pp.m_layers[0].m_points[0].x, 1);
}

// A program of megabytes goes to its file as it is written: its lines number
// on across the parts; a Z word outside the travel in the last part leaves
// the old program and no other file, and names its line in the whole.
TEST_F(Writer, ALargeProgramIsWrittenInPartsAndRefusedWhole)
{
    PP pp;
    PlainLayer(pp, "A");
    PlainLayer(pp, "B");
    // Makes the last layer the one that goes too deep, so that its fault comes up after megabytes
    // have been written.
    pp.m_layers[1].m_params.m_zDepth = -50;
    // The lines start 3 apart and span 1 in X, so none touches the next and each is a segment with
    // its own approach, plunge and lift.
    for (int i = 0; i < 20000; ++i)
        WriterLine(pp, i * 3, 0, i * 3 + 1, 1, "A");
    WriterLine(pp, 0, 50, 1, 50, "B");
    const std::string whole = Write(pp);
    ASSERT_GT(whole.size(), std::size_t{3} << 20);
    std::istringstream lines(whole);
    long last = 0;
    int numbered = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != 'N')
            continue;
        const long n = std::stol(line.substr(1));
        // The first number has nothing before it to be compared with.
        if (numbered++ > 0) {
            ASSERT_EQ(n, last + 10) << line;
        }
        last = n;
    }
    // Four numbered lines per segment, namely approach, plunge, cut and lift, make 80000 for layer
    // A before the preamble is counted.
    EXPECT_GT(numbered, 80000);
    const std::size_t deep = whole.find(" Z-50.0000");
    ASSERT_NE(deep, std::string::npos);
    // Counts every line of the file from 1, comments and blank ones included, so this is not the N
    // number.
    const auto lineOfDeep = std::count(whole.begin(), whole.begin() + static_cast<long>(deep), '\n') + 1;

    // Replaces the large program just written with a short text that can be told apart from it.
    const std::string old = PutOldFile();
    // The heights of layer A, -2 and 5, lie inside this travel. The -50 of layer B does not.
    pp.m_settings.m_zTravel = ZTravel{-10, 100, -10, 100};
    EXPECT_FALSE(pp.WriteNcFile(Source(), false, 0));
    // Finding the text at position 0 means that the message begins with it.
    EXPECT_EQ(pp.LastWriteError().rfind("Line " + std::to_string(lineOfDeep) + " moves to Z-50.000", 0), 0u)
        << pp.LastWriteError();
    EXPECT_EQ(Read(Source() + ".nc"), old);
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(Writer, ToolChangesOnlyWhenTheToolChanges)
{
    PP pp;
    PlainLayer(pp, "A");
    PlainLayer(pp, "B");
    PlainLayer(pp, "C");
    pp.m_layers[2].m_params.m_tool = 2;
    WriterLine(pp, 0, 0, 1, 0, "A");
    WriterLine(pp, 5, 0, 6, 0, "B");
    WriterLine(pp, 7, 0, 8, 0, "C");
    // A segment with its own tool.
    WriterLine(pp, 20, 0, 21, 0, "C");
    // The second line of C lies apart from the first and so became segment 1 of that layer.
    auto& own = pp.m_layers[2].m_segments[1];
    // The flag goes with the values set through EditOwn(): tool, feed and depth then come from the
    // segment instead of layer C.
    own.m_ownValues = true;
    own.EditOwn().m_tool = 3;
    own.EditOwn().m_feed = 222;
    own.EditOwn().m_zDepth = -1;
    const std::string text = Write(pp);
    // A and B share tool 1, so B causes no change; C and its second segment bring in tools 2 and
    // 3.
    EXPECT_EQ(Count(text, "M6 T1\n"), 1);
    EXPECT_EQ(Count(text, "M6 T2\n"), 1);
    EXPECT_EQ(Count(text, "M6 T3\n"), 1);
    EXPECT_EQ(Count(text, "(Tool Change)"), 3);
    EXPECT_NE(text.find("F222"), std::string::npos);
}

// Without a tool to change (tool 0, or a layer with the tool already in),
// the spindle is still started before the first cut, and a layer with
// another speed sets it; the same speed says nothing again.
TEST_F(Writer, TheSpindleRunsAtEachLayersSpeedWithoutAToolChange)
{
    PP pp;
    for (const char* name : {"A", "B", "C"})
        PlainLayer(pp, name);
    // PlainLayer() has set tool 1 everywhere; tool 0 leaves nothing to change, so no M6 may
    // appear.
    for (auto& layer : pp.m_layers)
        layer.m_params.m_tool = 0;
    pp.m_layers[1].m_params.m_spindleSpeed = 8000;
    pp.m_layers[2].m_params.m_spindleSpeed = 8000;
    WriterLine(pp, 0, 0, 1, 0, "A");
    WriterLine(pp, 5, 0, 6, 0, "B");
    WriterLine(pp, 7, 0, 8, 0, "C");
    const std::string text = Write(pp);
    EXPECT_EQ(Count(text, " M6"), 0) << text;
    const std::size_t first = text.find(" M3 S12000\n"), second = text.find(" M3 S8000\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, text.find(" G1 ")) << text;
    // Together with the next check this places the new speed inside layer B. C runs at 8000 too
    // and stays silent, which leaves two M3 words for three layers.
    EXPECT_LT(second, text.find("(New layer C)")) << text;
    EXPECT_GT(second, text.find("(New layer B)")) << text;
    EXPECT_EQ(Count(text, " M3 S"), 2) << text;
}

TEST_F(Writer, OutsideTextCannotLeaveAComment)
{
    PP pp;
    // Written unchanged, the ")" would close the comment and the line break would make G0 X99 a
    // move of its own.
    PlainLayer(pp, "a)b\nG0 X99(");
    WriterLine(pp, 0, 0, 1, 0, "a)b\nG0 X99(");
    const std::string text = Write(pp);
    EXPECT_NE(text.find("(New layer a]b G0 X99[)\n"), std::string::npos) << text;
    // Every line opening a comment closes it on the same line.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto open = line.find('(');
        if (open != std::string::npos) {
            EXPECT_EQ(line.back(), ')') << line;
        }
        // Applies to lines without an opening bracket as well, so a stray ")" is caught too.
        EXPECT_EQ(Count(line, "("), Count(line, ")")) << line;
    }
}

TEST_F(Writer, CustomTextsReplaceThePreambleAndTheEnd)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 0, 0, 1, 0);
    // The custom texts go into the program as commands; just the markers around them are comments.
    // The usual G21 and G28 lines must then be gone.
    pp.m_settings.m_progStart = "G0 Z50";
    pp.m_settings.m_progEnd = "M30";
    const std::string text = Write(pp);
    EXPECT_NE(text.find("(Start custom leadin)\nG0 Z50\n(End custom leadin)\n"), std::string::npos);
    EXPECT_EQ(text.find("G21"), std::string::npos);
    EXPECT_NE(text.find("(Start custom leadout)\nM30\n(End custom leadout)\n"), std::string::npos);
    EXPECT_EQ(text.find("G28"), std::string::npos);
}

TEST_F(Writer, AppendAddsWithoutPercentLine)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 0, 0, 1, 0);
    {
        std::ofstream out(Source() + ".nc");
        out << "%\nG0 X0\n";
    }
    const std::string text = Write(pp, true);
    // The old program stays in front and the new header follows it directly. The numbering starts
    // again at N10.
    EXPECT_EQ(text.rfind("%\nG0 X0\n(Dodizor2 Import Filter)", 0), 0u);
    EXPECT_EQ(Count(text, "%"), 1);
    EXPECT_NE(text.find("N10 G64"), std::string::npos);
}

TEST_F(Writer, FailingWriteKeepsTheOldFile)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 0, 0, 1, 0);
    // The folder does not exist, so no file can be created; the reason must name the path.
    EXPECT_FALSE(pp.WriteNcFile(m_folder.Path() + "/missing/part.dxf", false, 0));
    EXPECT_NE(pp.LastWriteError().find("missing"), std::string::npos);

    const std::string old = PutOldFile();
    // A folder without write rights (root writes anyway: skip then).
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    if (::access(m_folder.Path().c_str(), W_OK) != 0) {
        EXPECT_FALSE(pp.WriteNcFile(Source(), false, 0));
        EXPECT_FALSE(pp.LastWriteError().empty());
        EXPECT_EQ(Read(Source() + ".nc"), old);
    }
    // Gives the rights back so that the temporary folder can be cleared. The checks above do not
    // end the test when they fail, so this line is still reached.
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // No files are left behind.
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(Writer, CircleLaserAndKnifeEntries)
{
    PP laser;
    PlainLayer(laser);
    laser.m_settings.m_laserMode = true;
    laser.m_settings.m_laserPower = 50;
    laser.GCaddCircle(DL_CircleData(10, 10, 0, 5), "L");
    const std::string l = Body(Write(laser));
    EXPECT_NE(l.find("M7 (Abluft an, Kühlung an, Schneidluft an)"), std::string::npos);
    // The circle starts at its top, (10, 15), and J-5 leads from there to the centre. The laser is
    // switched on after the rapid move and off right after the cut, so it does not burn on the
    // way.
    EXPECT_NE(l.find("N60 G0 X10.0000 Y15.0000\nN70 M3 S50\nN80 G2 X10.0000 Y15.0000 I0.0000 J-5.0000 F600\nN90 M5\n"),
              std::string::npos)
        << l;
    // No tool change is written in laser mode, although the layer has tool 1.
    EXPECT_EQ(l.find("M6"), std::string::npos);

    PP knife;
    PlainLayer(knife);
    knife.SetTangentialMode(true);
    knife.m_layers[0].m_params.m_topOfMaterial = 3;
    WriterLine(knife, 0, 0, 10, 0);
    const std::string k = Body(Write(knife));
    EXPECT_NE(k.find("M15 R5.0000\n"), std::string::npos) << k;
    // P is the layer's plunge feed of 100 and Q its depth of -2; M14 takes the place of a G1
    // plunge.
    EXPECT_NE(k.find("N90 G0 X0.0000 Y0.0000\nN100 M14 P100.0000 Q-2.0000\n"), std::string::npos) << k;
    EXPECT_NE(k.find("M15 R13.0000\n"), std::string::npos) << k;
}

} // namespace

namespace {

// Stops the operation at its first progress report.
class StopAtOnce : public CallBackHook {
public:
    int CheckBreak(int) override
    {
        // Counted before the throw, so that the tests can see that no second report followed.
        ++calls;
        throw Error_t(ErrorCode::UserBreak);
    }
    int calls = 0;
};

TEST_F(Writer, StoppedWriteLeavesTheOldFile)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 0, 0, 1, 0);
    const std::string old = PutOldFile();
    StopAtOnce stop;
    pp.BindProgress(&stop);
    // The exception from the progress report must not leave WriteNcFile: it turns into false and
    // an error text. The intake below lets it through instead.
    EXPECT_FALSE(pp.WriteNcFile(Source(), false, 0));
    EXPECT_EQ(stop.calls, 1);
    EXPECT_FALSE(pp.LastWriteError().empty());
    EXPECT_EQ(Read(Source() + ".nc"), old);
}

TEST(Intake, ProgressCanStopALongIntake)
{
    PP pp;
    StopAtOnce stop;
    pp.BindProgress(&stop);
    EXPECT_THROW(
        {
            for (int i = 0; i < 5000; ++i)
                pp.GCaddLine(DL_LineData(i, 0, 0, i, 1, 0), "L");
        },
        Error_t);
    EXPECT_EQ(stop.calls, 1);
    EXPECT_LT(pp.m_layers[0].m_segments.size(), 5000u);
}

// Every write beyond a few bytes fails, as on a full device.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Must come before the limit is lowered: by default SIGXFSZ ends the process, while with
        // the signal ignored the write fails with an error.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        // Lowers just the soft limit. The hard one stays, so the destructor can raise the limit
        // again without special rights.
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    // Restores the limit before the handler, so the signal is never active under the low limit.
    // The limit covers the whole process, which is why its scope is kept short.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(Writer, FullDeviceKeepsTheOldFileWhole)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 0, 0, 1, 0);
    const std::string old = PutOldFile();
    for (bool append : {false, true}) {
        bool ok = true;
        {
            // 64 bytes hold the old program but not the header of the new one, so the failure
            // comes while writing and not on opening. The block ends before the checks, which may
            // need to print a report.
            FileSizeLimit limit(64);
            ok = pp.WriteNcFile(Source(), append, 0);
        }
        EXPECT_FALSE(ok) << append;
        EXPECT_NE(pp.LastWriteError().find("write"), std::string::npos) << pp.LastWriteError();
        EXPECT_EQ(Read(Source() + ".nc"), old) << append;
    }
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(Writer, ThreeDLayerCutsOnceAtItsOwnHeights)
{
    PP pp;
    const int l = PlainLayer(pp);
    pp.m_layers[l].m_params.m_3d = true;
    // Would split the layer's depth of 2 into four passes; a 3D layer must ignore it and follow
    // the drawn heights once.
    pp.m_settings.m_passInfeed = 0.5;
    pp.GCaddLine(DL_LineData(0, 0, -1, 10, 0, -2), "L");
    pp.GCaddLine(DL_LineData(10, 0, -2, 10, 10, -3), "L");
    const std::string body = Body(Write(pp));
    EXPECT_EQ(body.find("Z-Tiefe gesamt"), std::string::npos);
    EXPECT_EQ(body.find("Pass auf"), std::string::npos);
    // Z changes together with X or Y inside one line, as the drawn lines slope. X10 is left out of
    // N120 as a repeat.
    EXPECT_NE(body.find("N100 G1 Z-1.0000 F100\nN110 G1 X10.0000 Z-2.0000 F600\nN120 G1 Y10.0000 Z-3.0000\n"),
              std::string::npos)
        << body;
}

TEST_F(Writer, TextsPassThroughTheCatalogue)
{
    PP pp;
    PlainLayer(pp);
    WriterLine(pp, 0, 0, 1, 0);
    pp.m_settings.m_passInfeed = 1;
    // The lookup gets the pattern with its %s still in place, and the values are filled in
    // afterwards. The keys must match the program's own patterns exactly, the German ones
    // included.
    pp.BindTranslator([](const std::string& english) {
        if (english == "converted from: %s")
            return std::string("umgewandelt aus: %s (Quelle)");
        if (english == "Z-Tiefe gesamt: %smm von Z%s bis Z%s, Zustellung: %smm")
            return std::string("depth %smm, Z%s to Z%s, step %smm");
        if (english == "Anfahrtsrampe: %smm, Durchgänge: %s")
            return std::string("ramp %smm, %s passes");
        if (english == "%s. Pass auf: %s")
            return std::string("pass %s at %s");
        if (english == "Kontour auf endgültiger Z-Tiefe:")
            return std::string("last pass");
        // An empty answer means no translation, and the built-in text is used, as for the circle
        // mode line below.
        return std::string();
    });
    const std::string text = Write(pp);
    // Brackets brought in by a translation are replaced too, so a catalogue text cannot end the
    // comment.
    EXPECT_NE(text.find("(umgewandelt aus: " + Source() + " [Quelle])\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(circle mode JK relative)\n"), std::string::npos);
    // The depth and pass comments, with their values in the catalogue's places.
    EXPECT_NE(text.find("(depth 2.000mm, Z0.000 to Z-2.000, step 1.000mm)\n(ramp 0.000mm, 2 passes)\n"
                        "(pass 1 at -1.000)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(last pass)\n"), std::string::npos) << text;
}

} // namespace
