// The Gerber statement reader and the pad list built from a paste layer.
#include "import/GERBER_Parser.h"
#include "import/GerberBlockReader.h"
#include "import/GerberPadMerger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <tuple>

namespace {

using Words = std::vector<std::string>;

// Collects the statements until ReadBlock returns false. What is unfinished at that point is not
// added, which is how the DataBlockCutOff case loses its last statement.
std::vector<Words> Blocks(const std::string& text)
{
    std::istringstream in(text);
    GerberBlockReader reader(in);
    std::vector<Words> out;
    for (Words w; reader.ReadBlock(w);)
        out.push_back(w);
    return out;
}

// A piece of Gerber text and the statements expected from it. Each statement is a list of words: a
// data block has one, while a parameter block between percent signs has one for each part ended by
// a star.
struct BlockCase {
    const char* name;
    const char* text;
    std::vector<Words> blocks;
};

class GerberBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(GerberBlocks, SplitIntoStatements)
{
    EXPECT_EQ(Blocks(GetParam().text), GetParam().blocks);
}

// Line ends inside a statement vanish, so "X12", "5Y3", "4D0" and "3*" on four lines read as
// X125Y34D03. At the end of the input the two kinds differ: an unfinished data block is dropped,
// an unclosed parameter block is kept. The case names become test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Reader, GerberBlocks,
    ::testing::Values(
        BlockCase{"OnePerLine", "G04 x*\nX1Y2D03*\n", {{"G04 x"}, {"X1Y2D03"}}},
        BlockCase{"SeveralPerLine", "D10*X1Y2D03*X3Y4D03*\n", {{"D10"}, {"X1Y2D03"}, {"X3Y4D03"}}},
        BlockCase{"AcrossLines", "X12\r\n5Y3\n4D0\n3*\n", {{"X125Y34D03"}}},
        BlockCase{"CarriageReturnsOnly", "%MOMM*%\rX1Y1D03*\rX2\r5Y3D03*\r", {{"MOMM"}, {"X1Y1D03"}, {"X25Y3D03"}}},
        BlockCase{"ParameterBlock", "%FSLAX24Y24*%\n%MOMM*%\n", {{"FSLAX24Y24"}, {"MOMM"}}},
        BlockCase{"MacroWords", "%AMOC8*5,1,8,0,0,1.08239X$1,22.5*%\n", {{"AMOC8", "5,1,8,0,0,1.08239X$1,22.5"}}},
        BlockCase{"ParameterAcrossLines", "%AMX*\n1,1,2*\n%D10*", {{"AMX", "1,1,2"}, {"D10"}}},
        BlockCase{"ParameterWithoutStar", "%MOMM%X1Y1D03*", {{"MOMM"}, {"X1Y1D03"}}},
        BlockCase{"ParameterNeverClosed", "X1Y1D03*\n%ADD10C,0.5*\n", {{"X1Y1D03"}, {"ADD10C,0.5"}}},
        BlockCase{"DataBlockCutOff", "X1Y1D03*\nX2Y2D0", {{"X1Y1D03"}}},
        BlockCase{"NoFinalLineEnd", "X1Y1D03*", {{"X1Y1D03"}}},
        BlockCase{"BlankLinesAndM02", "\n\nM02*\n\nX5Y5D03*\n", {{"M02"}, {"X5Y5D03"}}},
        BlockCase{"PercentAloneOnLine", "%\nMOMM*\n%\n", {{"MOMM"}}}),
    [](const auto& c) { return std::string(c.param.name); });

// Parses the text while being constructed and keeps the parser and its messages for the checks.
// The order of the members matters: messages has to be built before parser, whose initializer
// takes it.
struct Parsed {
    MessageTally messages;
    GERBER_Parser parser{messages};
    bool ok = false;
    explicit Parsed(const std::string& text)
    {
        std::istringstream in(text);
        ok = parser.Parse(in);
    }
    // Uses at(), so an index past the end throws and fails the test with a message, where
    // operator[] would read foreign memory.
    const GerberPad& Pad(std::size_t i) const { return parser.Pads().at(i); }
    // Goes from the pad through its aperture index. The index is the position in the parser's list
    // and not the D-code; a test wanting the D-code reads it from the result.
    const GerberAperture& ApertureOf(std::size_t i) const { return parser.Apertures().at(Pad(i).aperture); }
};

const char* const Metric24 = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1.2X0.8*%\n";

TEST(GerberParser, ReadsInchesUntilAUnitStatementAndScalesLaterValuesOnly)
{
    // Before any unit statement X1 is 0.0001 inch, so 0.00254 mm, and X10000 is 1 inch, so 25.4
    // mm. After MOMM the same X10000 is 1 mm. The aperture defined as 0.1 inch keeps its 2.54 mm,
    // as values already read are not converted again.
    Parsed p("%FSLAX24Y24*%\nX1Y1D03*\n%ADD10C,0.1*%\nD10*\nX10000Y0D03*\n%MOMM*%\nX10000Y0D03*\n");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.parser.Pads().size(), 3u);
    EXPECT_DOUBLE_EQ(p.Pad(0).x, 0.00254);
    EXPECT_DOUBLE_EQ(p.Pad(0).y, 0.00254);
    EXPECT_DOUBLE_EQ(p.Pad(1).x, 25.4);
    EXPECT_DOUBLE_EQ(p.Pad(2).x, 1.0);
    EXPECT_DOUBLE_EQ(p.ApertureOf(1).width, 2.54);
}

// The format goes between the percent signs as it stands, so a case can put any parameter
// statement there. x and y are the expected position in millimetres.
struct CoordinateCase {
    const char* format;
    const char* coordinates;
    double x, y;
};

class GerberCoordinates : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(GerberCoordinates, FollowTheFormat)
{
    const auto& c = GetParam();
    // The unit statement follows the format under test, so the expected values are millimetres.
    // Only the coordinates vary; the D03 added to them makes the one pad that is measured.
    Parsed p(std::string("%") + c.format + "*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n" + c.coordinates + "D03*\n");
    ASSERT_EQ(p.parser.Pads().size(), 1u) << p.messages.Summary();
    EXPECT_NEAR(p.Pad(0).x, c.x, 1e-12);
    EXPECT_NEAR(p.Pad(0).y, c.y, 1e-12);
}

// With L the digits are counted from the right: X12345 with three decimals is 12.345, with four
// 1.2345. With T they are counted from the left, so X1 with two integer digits is 10 and X123456
// is 12.3456. The D cases expect the values L would give. The MOMM case has no format statement at
// all, and its numbers are then taken as they are.
INSTANTIATE_TEST_SUITE_P(Formats, GerberCoordinates,
                         ::testing::Values(CoordinateCase{"FSLAX24Y24", "X100Y200", 0.01, 0.02},
                                           CoordinateCase{"FSLAX24Y24", "X-5000Y0", -0.5, 0},
                                           CoordinateCase{"FSLAX24Y24", "X12500Y+34000", 1.25, 3.4},
                                           CoordinateCase{"FSLAX33Y24", "X12345Y12345", 12.345, 1.2345},
                                           CoordinateCase{"FSTAX24Y24", "X1Y-25", 10, -25},
                                           CoordinateCase{"FSTAX24Y24", "X123456Y0", 12.3456, 0},
                                           CoordinateCase{"FSLAX46Y46", "X1500000Y-250000", 1.5, -0.25},
                                           CoordinateCase{"FSDAX24Y24", "X012500Y001000", 1.25, 0.1},
                                           CoordinateCase{"MOMM", "X3Y4", 3, 4}));

TEST(GerberParser, RefusesIncrementalCoordinates)
{
    Parsed p(std::string("%FSLIX24Y24*%\n") + "%MOMM*%\n%ADD10C,0.5*%\nD10*\nX100Y100D03*\n");
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.parser.Pads().empty());
    ASSERT_EQ(p.messages.Messages().size(), 1u);
    EXPECT_EQ(p.messages.Messages()[0].first, GERBER_Parser::Incremental);
}

TEST(GerberParser, FileThatCannotBeOpenedFailsWithAMessage)
{
    MessageTally messages;
    GERBER_Parser parser(messages);
    // Given a path and not a stream, Parse opens the file itself. A failure is reported through
    // the return value and through a message with the path in it, not by an exception.
    EXPECT_FALSE(parser.Parse("/nonexistent/board.gbr"));
    EXPECT_NE(messages.Summary().find("/nonexistent/board.gbr"), std::string::npos);
}

TEST(GerberParser, ApertureSelectionByWholeDCode)
{
    // D100 and D101 begin with the digits of D10, so a reader that took two digits only would pick
    // the wrong aperture. D11 is defined a second time here, as a 0.7 circle, after the rectangle
    // of the common header.
    Parsed p(std::string(Metric24) + "%ADD100R,2.0X1.0*%\n%ADD101C,0.3*%\n%ADD12O,1X2*%\n%ADD13OC8,1*%\n%ADD11C,0.7*%\n"
                                     "D101*\nX0Y0D03*\nD10*\nX0Y0D03*\nD100*\nX0Y0D03*\n" // D100 and above
                                     "D12*\nX0Y0D03*\nD13*\nX0Y0D03*\n"                   // obround, macro: keep D100
                                     "D11*\nX0Y0D03*\n");                                 // the later of two D11
    ASSERT_EQ(p.parser.Pads().size(), 6u);
    EXPECT_EQ(p.ApertureOf(0).dcode, 101);
    EXPECT_DOUBLE_EQ(p.ApertureOf(0).width, 0.3);
    EXPECT_EQ(p.ApertureOf(1).dcode, 10);
    EXPECT_EQ(p.ApertureOf(2).dcode, 100);
    EXPECT_DOUBLE_EQ(p.ApertureOf(2).height, 1.0);
    // Selecting D12 or D13, whose shapes were not taken over, leaves the previous selection in
    // force. The flash is still kept and gets D100.
    EXPECT_EQ(p.ApertureOf(3).dcode, 100);
    EXPECT_EQ(p.ApertureOf(4).dcode, 100);
    EXPECT_EQ(p.ApertureOf(5).dcode, 11);
    EXPECT_DOUBLE_EQ(p.ApertureOf(5).width, 0.7);
    // One message for each definition that was not taken over. Selecting these codes later adds
    // none.
    ASSERT_EQ(p.messages.Messages().size(), 2u);
    EXPECT_NE(p.messages.Messages()[0].first.find("D12"), std::string::npos);
    EXPECT_NE(p.messages.Messages()[1].first.find("D13"), std::string::npos);
}

TEST(GerberParser, StandaloneDCodesAndStatementsItSkips)
{
    // The comment statement contains text that looks like a flash at X9Y9. If the reader searched
    // it for coordinates, a fourth pad would appear.
    Parsed p(std::string(Metric24) + "D10*\nX1000Y2000D02*\nD03*\nD01*\nD02*\n" // two pads at (0.1, 0.2)
                                     "G04 X9Y9D03 comment*\n"                   // skipped
                                     "M02*\nX3000Y3000D03*\n");                 // M02 does not stop reading
    ASSERT_EQ(p.parser.Pads().size(), 3u);
    EXPECT_DOUBLE_EQ(p.Pad(0).x, 0.1);
    EXPECT_DOUBLE_EQ(p.Pad(1).y, 0.2);
    EXPECT_DOUBLE_EQ(p.Pad(2).x, 0.3);
    // D10 was selected at the very start and still holds after the standalone codes, the comment
    // and the M02.
    EXPECT_EQ(p.ApertureOf(2).dcode, 10);
    EXPECT_TRUE(p.messages.Empty());
}

TEST(GerberParser, CodesThatPrefixAStatementAreReadAsGerberDefinesThem)
{
    // Pads by position (x, y) with the D-code of their aperture, after the merge.
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::tuple<double, double, int>> pads;
    };
    // Expected values follow from the area of each stroke. The half circle with the 0.5 tool
    // covers X -0.25 to 0.75 and Y -0.25 to 1.25, so its centre is (0.25, 0.5). A draw of no
    // length with D11 covers just 1.2 x 0.8 and so finds D11 again. Areas that match no defined
    // aperture get 102. In the arc case the flash is listed first although it is written last.
    const Case cases[] = {
        // G54 selects the aperture of the flashes that follow.
        {"G54", "G54D10*\nX10000Y0D03*\nG54D11*\nX20000Y0D03*\nX30000Y0D03*\n", {{1, 0, 10}, {2, 0, 11}, {3, 0, 11}}},
        // A draw with a G01 prefix is drawn.
        {"G01 draw", "D11*\nX0Y0D02*\nG01X0Y0D01*\n", {{0, 0, 11}}},
        // An arc keeps its Y although I and J come between Y and D, and its
        // area is the box the arc sweeps: a half circle of radius 0.5 from
        // (0, 0) to (0, 1) counter-clockwise reaches X 0.5.
        {"arc", "D10*\nX0Y0D02*\nG75*\nG03X0Y10000I0J5000D01*\nX20000Y20000D03*\n", {{2, 2, 10}, {0.25, 0.5, 102}}},
        {"single-quadrant arc", "D10*\nX10000Y0D02*\nG74*\nG02X0Y-10000I10000J0D01*\n", {{0.5, -0.5, 102}}},
        // A chord symmetric to the Y axis: of the two centres as far from
        // both ends, the one sweeping at most a quadrant. From (0, 0) to
        // (2, 0) around (1, -1) clockwise, or (1, 1) counter-clockwise, the
        // arc bulges 0.414 mm beyond the chord.
        {"single-quadrant symmetric chord clockwise",
         "D10*\nX0Y0D02*\nG74*\nG02X20000Y0I10000J10000D01*\n",
         {{1, (std::sqrt(2.0) - 1) / 2, 102}}},
        {"single-quadrant symmetric chord counter-clockwise",
         "D10*\nX0Y0D02*\nG74*\nG03X20000Y0I10000J10000D01*\n",
         {{1, -(std::sqrt(2.0) - 1) / 2, 102}}},
        // A region written with G01 prefixes is a filled area: one pad of its size.
        {"region",
         "G36*\nG01X0Y0D02*\nG01X20000Y0D01*\nG01X20000Y10000D01*\nG01X0Y10000D01*\nG01X0Y0D01*\nG37*\n",
         {{1, 0.5, 102}}},
        // G70/G71 choose inches and millimetres.
        {"units", "G70*\nD10*\nX10000Y0D03*\nG71*\nX10000Y0D03*\n", {{25.4, 0, 10}, {1, 0, 10}}},
    };
    for (const Case& c : cases) {
        Parsed p(std::string(Metric24) + c.body);
        EXPECT_TRUE(p.ok) << c.name;
        // None of these statements may leave a message: they have to be understood, not skipped
        // and reported.
        EXPECT_TRUE(p.messages.Empty()) << c.name << ": " << p.messages.Summary();
        // Has to stop the test when the counts differ, as the loop below indexes the pads by the
        // expected list.
        ASSERT_EQ(p.parser.Pads().size(), c.pads.size()) << c.name;
        for (std::size_t i = 0; i < c.pads.size(); ++i) {
            EXPECT_NEAR(p.Pad(i).x, std::get<0>(c.pads[i]), 1e-9) << c.name << " pad " << i;
            EXPECT_NEAR(p.Pad(i).y, std::get<1>(c.pads[i]), 1e-9) << c.name << " pad " << i;
            EXPECT_EQ(p.ApertureOf(i).dcode, std::get<2>(c.pads[i])) << c.name << " pad " << i;
        }
    }
}

TEST(GerberParser, StepAndRepeatIsNamedNotDroppedInSilence)
{
    // The statement asks for 3 x 2 copies. The reader makes none, so the flash inside gives one
    // pad, and the message tells the operator. The closing SR adds no second message.
    Parsed p(std::string(Metric24) + "%SRX3Y2I5.0J4.0*%\nD10*\nX0Y0D03*\n%SR*%\n");
    ASSERT_EQ(p.messages.Messages().size(), 1u);
    EXPECT_EQ(p.messages.Messages()[0].first, GERBER_Parser::StepRepeat);
    EXPECT_EQ(p.parser.Pads().size(), 1u);
}

// The same board with each kind of line end gives the same pads.
TEST(GerberParser, LineEndsOfEveryKindReadAlike)
{
    // The break between "X3000Y" and "4000D03" lies inside a statement, so each kind of line end
    // is tested in the middle of a number pair as well as between statements.
    const std::string board = std::string(Metric24) + "D10*\nX1000Y2000D03*\nD11*\nX3000Y\n4000D03*\nM02*\n";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (char c : board)
            text += c == '\n' ? std::string(end) : std::string(1, c);
        Parsed p(text);
        // PrintToString writes the control characters as escapes, so a failure shows which line
        // end it belongs to.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        EXPECT_TRUE(p.ok);
        EXPECT_TRUE(p.messages.Empty()) << p.messages.Summary();
        ASSERT_EQ(p.parser.Pads().size(), 2u);
        EXPECT_DOUBLE_EQ(p.Pad(0).x, 0.1);
        EXPECT_DOUBLE_EQ(p.Pad(1).y, 0.4);
        EXPECT_EQ(p.ApertureOf(1).dcode, 11);
    }
}

// Clear polarity takes paste away: its flash, draw and region give no dots,
// and the operator reads how many were left out.
TEST(GerberParser, ClearPolarityIsLeftOutWithItsCount)
{
    // Three clear objects stand between LPC and LPD: a flash, a draw and a region, the last
    // counted once however many edges it has. Dark polarity then returns, and the flash at X 3
    // must be kept.
    Parsed p(std::string(Metric24) + "D10*\nX0Y0D03*\n%LPC*%\nX10000Y0D03*\nX0Y0D02*\nX20000Y0D01*\n"
                                     "G36*\nX0Y0D02*\nX10000Y0D01*\nX10000Y10000D01*\nG37*\n"
                                     "%LPD*%\nX30000Y0D03*\n");
    EXPECT_TRUE(p.ok);
    ASSERT_EQ(p.parser.Pads().size(), 2u);
    EXPECT_DOUBLE_EQ(p.Pad(0).x, 0);
    EXPECT_DOUBLE_EQ(p.Pad(1).x, 3);
    // The number of objects is part of the text, so this is one message given once, and not one
    // message counted three times.
    const std::vector<std::pair<std::string, int>> expected{{GERBER_Parser::ClearPolarityText(3), 1}};
    EXPECT_EQ(p.messages.Messages(), expected);
    EXPECT_NE(p.messages.Summary().find("3 flashes"), std::string::npos) << p.messages.Summary();
}

TEST(GerberParser, EachMessageOnceWithItsCount)
{
    // X2, X3 and X4 lack a Y, which makes 3; Y5 and Y6 lack an X, which makes 2; D07 makes 1. Only
    // the first statement is a usable flash.
    Parsed p(std::string(Metric24) + "D10*\nX1Y1D03*\nX2D01*\nX3D01*\nX4D01*\nY5D01*\nX1Y1D07*\nY6D02*\n");
    // Messages stand in the order they first occur. Y6D02 comes after the D07 statement but is
    // added to the count of the earlier entry.
    const std::vector<std::pair<std::string, int>> expected{
        {GERBER_Parser::XWithoutYOrD, 3}, {GERBER_Parser::YWithoutX, 2}, {GERBER_Parser::BadDCode, 1}};
    EXPECT_EQ(p.messages.Messages(), expected);
    EXPECT_NE(p.messages.Summary().find("(3 times)"), std::string::npos);
    EXPECT_EQ(p.parser.Pads().size(), 1u);
}

// Without a catalogue (an English session) each "Left out" line is the
// English key itself: no text of the reader is written in another language.
TEST(GerberParser, LeftOutLinesAreEnglishWithoutACatalogue)
{
    // Each fragment provokes one kind of message. They are added to a valid header with a selected
    // aperture, so that nothing else gets reported.
    const struct {
        const char* what;
        const char* blocks;
    } cases[] = {
        {"X without Y", "X2D01*\n"},
        {"Y without X", "Y5D01*\n"},
        {"unknown D code", "X1Y1D07*\n"},
        {"incremental", "%FSLIX24Y24*%\n"},
        {"step and repeat", "%SRX2Y2I1J1*%\n"},
        {"clear polarity", "%LPC*%\nX1Y1D03*\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p(std::string(Metric24) + "D10*\n" + c.blocks);
        const std::string summary = p.messages.Summary();
        ASSERT_FALSE(summary.empty());
        // A set top bit marks a byte outside ASCII, which catches umlauts in any usual encoding.
        // German words without umlauts would get through, so some of those are searched for below.
        EXPECT_TRUE(std::all_of(summary.begin(), summary.end(), [](char ch) { return (ch & 0x80) == 0; })) << summary;
        for (const char* german : {"ohne", "Kommando", "Koordinate", "nicht"})
            EXPECT_EQ(summary.find(german), std::string::npos) << summary;
    }
}

TEST(GerberParser, DrawBecomesAPadWithANewAperture)
{
    // The stroke from 0 to 2 mm with the 0.5 circle covers 2.5 x 0.5. The area grows by 0.01 on
    // each side, which gives the 2.52 x 0.52 expected here, with the centre still at (1, 0).
    Parsed p(std::string(Metric24) + "D10*\nX0Y0D02*\nX20000Y0D01*\n");
    ASSERT_EQ(p.parser.Pads().size(), 1u);
    EXPECT_NEAR(p.Pad(0).x, 1.0, 1e-12);
    EXPECT_NEAR(p.Pad(0).y, 0.0, 1e-12);
    const GerberAperture& a = p.ApertureOf(0);
    EXPECT_NEAR(a.width, 2.52, 1e-12);
    EXPECT_NEAR(a.height, 0.52, 1e-12);
    EXPECT_EQ(a.dcode, 102); // two apertures defined before it
    // The new aperture is appended behind D10 and D11, so its index is 2. Existing indexes must
    // not move, because pads refer to apertures by position.
    EXPECT_EQ(p.parser.Pads()[0].aperture, 2u);
}

TEST(GerberParser, DrawMatchingADefinedApertureReusesIt)
{
    // 1.18 x 0.78 widened to 1.2 x 0.8: the rectangle D11.
    Parsed p(std::string(Metric24) + "%ADD12R,0.2X0.2*%\nD12*\nX0Y0D02*\nX9800Y5800D01*\n");
    // The 0.2 square drawn from (0, 0) to (0.98, 0.58) covers -0.1 to 1.08 by -0.1 to 0.68, which
    // is the 1.18 x 0.78 named above. No new aperture is made, so no 103 appears.
    ASSERT_EQ(p.parser.Pads().size(), 1u);
    EXPECT_EQ(p.ApertureOf(0).dcode, 11);
}

TEST(GerberParser, MergeSharedEndsEnclosuresAndFlashes)
{
    Parsed p(std::string(Metric24) + "D10*\n"
                                     "X0Y0D02*\nX20000Y0D01*\nX20000Y20000D01*\n" // L shape: one pad
                                     "X100000Y0D03*\nX100000Y0D01*\n"             // flash and draw: two pads
                                     "D11*\nX50000Y50000D02*\nX50000Y50000D01*\n" // 1.2 x 0.8 at (5, 5)
                                     "%ADD14C,4*%\nD14*\nX50000Y50000D02*\nX50000Y50000D01*\n"); // encloses it
    // Seven operations leave marks here, but the two strokes of the L share an end and become one
    // area, and the D14 area is separate from the D11 one. The flash is never merged with a draw,
    // even at the same place.
    ASSERT_EQ(p.parser.Pads().size(), 5u);
    EXPECT_DOUBLE_EQ(p.Pad(0).x, 10.0); // the flash first
    // L: (-0.25..2.25) x (-0.25..2.25), widened.
    EXPECT_NEAR(p.Pad(1).x, 1.0, 1e-12);
    EXPECT_NEAR(p.Pad(1).y, 1.0, 1e-12);
    EXPECT_NEAR(p.ApertureOf(1).width, 2.52, 1e-12);
    EXPECT_NEAR(p.ApertureOf(1).height, 2.52, 1e-12);
    EXPECT_NEAR(p.Pad(2).x, 10.0, 1e-12);
    EXPECT_EQ(p.ApertureOf(2).dcode, 10); // 0.52 matches the 0.5 circle within 0.05
    // The enclosed and the enclosing area stay two pads, each matching its
    // own aperture.
    EXPECT_NEAR(p.Pad(3).x, 5.0, 1e-12);
    // The search starts with the smaller area, which spans X 4.4 to 5.6, or 4.39 to 5.61 with the
    // tolerance. The larger one has its edges at 3 and 7; neither falls in that range, so the two
    // don't join.
    EXPECT_EQ(p.ApertureOf(3).dcode, 11);
    EXPECT_NEAR(p.Pad(4).x, 5.0, 1e-12);
    EXPECT_EQ(p.ApertureOf(4).dcode, 14);
}

// The first-match search as a plain scan over the list.
void ReferenceMerge(std::vector<GerberRect> areas, std::vector<GerberAperture>& apertures, std::vector<GerberPad>& pads)
{
    while (!areas.empty()) {
        // A copy, because r grows while the entry at the front keeps its place until the pad has
        // been added.
        GerberRect r = areas.front();
        bool grown = true;
        while (grown) {
            grown = false;
            // The tolerance of 0.01 is added to the grown area, so these bounds are worked out
            // again on each pass. An area rejected earlier may now be in reach, which is why the
            // scan starts over from the beginning.
            const double x1 = r.xmin - 0.01, x2 = r.xmax + 0.01, y1 = r.ymin - 0.01, y2 = r.ymax + 0.01;
            for (std::size_t i = 1; i < areas.size(); ++i) {
                const GerberRect& s = areas[i];
                // Asks whether an edge of s lies within r, on both axes; it is not a general
                // overlap test. An s that reaches past r on both sides has no edge inside and is
                // not taken. The result therefore depends on the order of the list, and the merger
                // has to reproduce that order.
                if (((s.xmin >= x1 && s.xmin <= x2) || (s.xmax >= x1 && s.xmax <= x2)) &&
                    ((s.ymin >= y1 && s.ymin <= y2) || (s.ymax >= y1 && s.ymax <= y2))) {
                    r = {std::min(r.xmin, s.xmin), std::max(r.xmax, s.xmax), std::min(r.ymin, s.ymin),
                         std::max(r.ymax, s.ymax)};
                    // The erase makes i and the reference s stale, so the scan is left at once.
                    // Each growth removes one area, so the loop comes to an end.
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
                    grown = true;
                    break;
                }
            }
        }
        // The reference uses the merger's own AddPad, so the comparison covers the search and the
        // merge order, but not how a pad or an aperture is made from an area.
        GerberPadMerger::AddPad(r, apertures, pads);
        areas.erase(areas.begin());
    }
}

TEST(GerberPadMerger, EqualsThePlainFirstMatchSearchOnRandomBoards)
{
    // A fixed seed makes the generator's sequence the same on each run, so a failing board number
    // can be reproduced with the same standard library.
    std::mt19937 rng(43);
    for (int board = 0; board < 60; ++board) {
        // Every third board is crowded into 10 x 10, the others spread over 80 x 80. Odd boards
        // have short strokes and even ones long, so all mixes of the two occur. The number of
        // strokes rises from 50 to 640.
        const double extent = board % 3 == 0 ? 5.0 : 40.0;
        std::uniform_real_distribution<double> pos(-extent, extent), len(0.0, board % 2 ? 0.3 : 3.0);
        std::uniform_real_distribution<double> size(0.05, 1.0);
        std::vector<GerberRect> areas;
        const int count = 50 + board * 10;
        for (int i = 0; i < count; ++i) {
            const double x = pos(rng), y = pos(rng), w = size(rng) / 2;
            const bool horizontal = (rng() & 1) != 0;
            const double x2 = horizontal ? x + len(rng) : x, y2 = horizontal ? y : y + len(rng);
            areas.push_back({x - w, x2 + w, y - w, y2 + w});
            if (i % 7 == 0) // exactly touching ends
                areas.push_back({x2 - w, x2 + 1 + w, y2 - w, y2 + w});
            if (i % 97 == 0) // a long trace across the board
                areas.push_back({-extent, extent, y - 0.1, y + 0.1});
        }
        // Both runs start from the same single aperture. The lists are separate because each run
        // appends its own, and their order is compared through the indexes.
        std::vector<GerberAperture> fastApertures{{10, 0, 0.5, 0.5}}, refApertures = fastApertures;
        std::vector<GerberPad> fastPads, refPads;
        GerberPadMerger::Merge(areas, fastApertures, fastPads);
        ReferenceMerge(areas, refApertures, refPads);
        ASSERT_EQ(fastPads.size(), refPads.size()) << "board " << board;
        for (std::size_t i = 0; i < refPads.size(); ++i) {
            // Compared exactly, without a tolerance. Merging takes only minima and maxima, so the
            // same areas joined in a different order of growth must still give the same bits.
            EXPECT_EQ(fastPads[i].x, refPads[i].x) << "board " << board << " pad " << i;
            EXPECT_EQ(fastPads[i].y, refPads[i].y) << "board " << board << " pad " << i;
            EXPECT_EQ(fastPads[i].aperture, refPads[i].aperture) << "board " << board << " pad " << i;
        }
        ASSERT_EQ(fastApertures.size(), refApertures.size());
        // Guards the test itself: if no areas joined, both searches would agree without having
        // done anything.
        ASSERT_LT(fastPads.size(), areas.size()) << "board " << board << " merged nothing";
    }
}

TEST(GerberPadMerger, HugeAndNonFiniteAreasStillMatchTheReference)
{
    const double inf = std::numeric_limits<double>::infinity();
    // By the reference rule these seven areas become four pads. The first takes in {0.5, 2, 0.5,
    // 2} and then the NaN one through its right edge at 1; std::min keeps the 0 already there,
    // since a comparison with NaN is false. The two at 1e300 join, where the tolerance of 0.01 is
    // lost in rounding. The infinite one and the last stay alone.
    const std::vector<GerberRect> areas{{0, 1, 0, 1},      {1e300, 1e300, 0, 1},   {0.5, 2, 0.5, 2},
                                        {-inf, inf, 0, 0}, {1e300, 2e300, 0.5, 1}, {std::nan(""), 1, 0, 1},
                                        {3, 4, 3, 4}};
    std::vector<GerberAperture> fastApertures, refApertures;
    std::vector<GerberPad> fastPads, refPads;
    GerberPadMerger::Merge(areas, fastApertures, fastPads);
    ReferenceMerge(areas, refApertures, refPads);
    ASSERT_EQ(fastPads.size(), refPads.size());
    // Only the aperture indexes are compared. A centre computed from -inf and inf is NaN, which is
    // unequal even to itself, so a check of the positions could fail on equal results.
    for (std::size_t i = 0; i < refPads.size(); ++i)
        EXPECT_EQ(fastPads[i].aperture, refPads[i].aperture) << i;
}

} // namespace
