// Reading plot text: commands, numbers, paths, pens, extremes and scaling.
#include "import/HPGL_Parser.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace {

using P = HPGL_Parser;

struct Case {
    const char* name;
    const char* text;
    std::function<void(const P&)> check;
};

HpglElement Element(const P& p, std::size_t path, std::size_t element)
{
    return p.Paths().at(path).elements.at(element);
}

const Case Cases[] = {
    {"travel_then_drawing", "IN;SP1;PU0,0;PD100,0,100,100;PU;",
     [](const P& p) {
         ASSERT_EQ(p.Paths().size(), 2u);
         EXPECT_TRUE(p.Paths()[0].penUp);
         EXPECT_EQ(p.Paths()[0].pen, 1);
         ASSERT_EQ(p.Paths()[0].elements.size(), 1u);
         EXPECT_EQ(Element(p, 0, 0).x, 0);
         EXPECT_FALSE(p.Paths()[1].penUp);
         EXPECT_EQ(p.Paths()[1].pen, 1);
         ASSERT_EQ(p.Paths()[1].elements.size(), 2u);
         EXPECT_EQ(Element(p, 1, 1).y, 100);
         // The pen goes down at (0, 0): the cut starts there.
         const auto& e = p.GetExtremes();
         EXPECT_EQ(e.minX, 0);
         EXPECT_EQ(e.maxX, 100);
         EXPECT_EQ(e.minY, 0);
         EXPECT_EQ(e.maxY, 100);
         EXPECT_EQ(p.ElementCount(), 3);
     }},
    {"pending_break_taken_by_second_call", "IN;PD;PA10,10;PA20,20;",
     [](const P& p) {
         ASSERT_EQ(p.Paths().size(), 2u);
         for (const auto& path : p.Paths()) {
             EXPECT_FALSE(path.penUp);
             EXPECT_EQ(path.elements.size(), 1u);
         }
         EXPECT_EQ(Element(p, 1, 0).x, 20);
     }},
    {"relative_moves_chain", "IN;PR;PD10,0,10,0;",
     [](const P& p) {
         EXPECT_EQ(p.Position().x, 20);
         EXPECT_EQ(p.Position().y, 0);
         EXPECT_EQ(Element(p, 0, 0).x, 10);
     }},
    {"odd_coordinate_dropped", "IN;PU1,2,3;",
     [](const P& p) {
         EXPECT_EQ(p.Position().x, 1);
         EXPECT_EQ(p.Position().y, 2);
         EXPECT_EQ(p.ElementCount(), 1);
     }},
    {"absolute_arc_ccw", "IN;PU10,0;PD;AA0,0,90;",
     [](const P& p) {
         const HpglElement& a = Element(p, 1, 0);
         EXPECT_EQ(a.kind, HpglElement::Arc);
         EXPECT_EQ(a.x, 0);
         EXPECT_EQ(a.y, 0);
         EXPECT_EQ(a.sweep, 90);
         EXPECT_FALSE(a.clockwise);
         EXPECT_NEAR(a.endX, 0, 1e-9);
         EXPECT_NEAR(a.endY, 10, 1e-9);
     }},
    {"absolute_arc_cw", "IN;PU10,0;PD;AA0,0,-90;",
     [](const P& p) {
         const HpglElement& a = Element(p, 1, 0);
         EXPECT_TRUE(a.clockwise);
         EXPECT_EQ(a.sweep, 90);
         EXPECT_NEAR(a.endX, 0, 1e-9);
         EXPECT_NEAR(a.endY, -10, 1e-9);
         // From its start (10, 0) the quarter arc runs to (0, -10).
         EXPECT_NEAR(p.GetExtremes().maxX, 10, 1e-9);
         EXPECT_NEAR(p.GetExtremes().minY, -10, 1e-9);
     }},
    {"relative_arc_switches_mode", "IN;PD;AR5,0,180;PD1,1;",
     [](const P& p) {
         const HpglElement& a = Element(p, 0, 0);
         EXPECT_EQ(a.x, 5);
         EXPECT_EQ(a.y, 0);
         EXPECT_NEAR(a.endX, 10, 1e-9);
         EXPECT_NEAR(a.endY, 0, 1e-9);
         EXPECT_FALSE(p.IsAbsolute());
         EXPECT_NEAR(p.Position().x, 11, 1e-9);
         EXPECT_NEAR(p.Position().y, 1, 1e-9);
     }},
    {"lone_arc_centre_dropped", "IN;PD;AA5,5;AR1;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 0);
         EXPECT_TRUE(p.Paths().empty());
     }},
    {"IN_discards_paths_but_keeps_counting", "SP1;PD5,5;PU;IN;PD1,1;PU;",
     [](const P& p) {
         ASSERT_EQ(p.Paths().size(), 1u);
         EXPECT_EQ(Element(p, 0, 0).x, 1);
         EXPECT_EQ(p.ElementCount(), 2);
         EXPECT_EQ(p.Pens().size(), 1u);
         EXPECT_EQ(p.CurrentPen(), 1);
     }},
    {"DF_discards_paths", "IN;PD5,5;DF;PU2,2;",
     [](const P& p) {
         EXPECT_TRUE(p.Paths().empty());
         EXPECT_EQ(p.ElementCount(), 2);
     }},
    {"pen_attributes", "IN;SP2;PW0.5,2;VS30,2;",
     [](const P& p) {
         ASSERT_EQ(p.Pens().size(), 1u);
         const HpglPen& pen = p.Pens()[0];
         EXPECT_EQ(pen.number, 2);
         EXPECT_TRUE(pen.used);
         EXPECT_EQ(pen.width, 0.5);
         EXPECT_EQ(pen.feed, 30);
     }},
    {"attributes_of_unselected_pen_add_unused_record", "IN;PW0.7,4;VS12,5;",
     [](const P& p) {
         ASSERT_EQ(p.Pens().size(), 2u);
         EXPECT_EQ(p.Pens()[0].number, 4);
         EXPECT_FALSE(p.Pens()[0].used);
         EXPECT_EQ(p.Pens()[1].feed, 12);
     }},
    {"wrong_argument_counts_change_nothing", "IN;PW0.3;VS10;WU1;IP1,2;SC1,2;",
     [](const P& p) {
         EXPECT_TRUE(p.Pens().empty());
         EXPECT_EQ(p.WidthUnitFactor(), 1);
         EXPECT_EQ(p.ScaleType(), 0);
         EXPECT_TRUE(p.Unsupported().empty());
     }},
    // Mnemonics are read in either case, also in a wholly lower-case plot.
    {"lower_case_commands", "in;sp2;pu0,0;pd10,10;Pu;xx;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 2);
         EXPECT_EQ(p.CurrentPen(), 2);
         EXPECT_EQ(p.Position().x, 10);
         EXPECT_EQ(p.Unsupported(), (std::map<std::string, std::int64_t>{{"XX", 1}}));
     }},
    {"unsupported_counted_per_command", "IN;XX1;XX;YY;LT2;",
     [](const P& p) {
         EXPECT_EQ(p.Unsupported().at("XX"), 2);
         EXPECT_EQ(p.Unsupported().at("YY"), 1);
         EXPECT_EQ(p.Unsupported().count("LT"), 0u);
     }},
    {"number_forms", "IN;PD.5,-;PD1-1;PD1.2.3,+4;",
     [](const P& p) {
         EXPECT_EQ(Element(p, 0, 0).x, 5);
         EXPECT_EQ(Element(p, 0, 0).y, 0);
         EXPECT_EQ(Element(p, 1, 0).x, 1);
         EXPECT_EQ(Element(p, 1, 0).y, -1);
         EXPECT_DOUBLE_EQ(Element(p, 1, 1).x, 1.2);
         // "1.2.3" is taken whole and converted as far as it is a number.
         EXPECT_EQ(Element(p, 1, 1).y, 4);
     }},
    {"no_exponent", "IN;PU1e3,7;",
     [](const P& p) {
         // "e3" ends the arguments and is no command ("e3" is not two letters).
         EXPECT_EQ(p.ElementCount(), 0);
     }},
    {"arguments_stay_on_their_line", "IN;PD10,\n20;", [](const P& p) { EXPECT_EQ(p.ElementCount(), 0); }},
    {"crlf_lines", "IN;SP1;\r\nPD3,4;\r\nPU;\r\n",
     [](const P& p) {
         ASSERT_EQ(p.Paths().size(), 1u);
         EXPECT_EQ(Element(p, 0, 0).y, 4);
     }},
    {"default_pen_before_SP", "IN;PD1,1;",
     [](const P& p) {
         ASSERT_EQ(p.Pens().size(), 1u);
         EXPECT_EQ(p.Pens()[0].number, 0);
         EXPECT_EQ(p.Pens()[0].tool, 1);
         EXPECT_TRUE(p.Pens()[0].used);
         EXPECT_EQ(p.Paths().at(0).pen, 0);
     }},
    {"SP0_keeps_records", "IN;SP3;SP0;PD1,1;",
     [](const P& p) {
         ASSERT_EQ(p.Pens().size(), 1u);
         EXPECT_EQ(p.Pens()[0].number, 3);
         EXPECT_EQ(p.Paths().at(0).pen, 0);
     }},
    {"fractional_pen_never_found", "IN;SP1;SP1.5;",
     [](const P& p) {
         ASSERT_EQ(p.Pens().size(), 2u);
         EXPECT_EQ(p.CurrentPen(), 1);
     }},
    {"huge_pen_number_clamped", "IN;SP99999999999;SC0,1,0,1,99999999999;",
     [](const P& p) {
         EXPECT_EQ(p.CurrentPen(), 2147483647);
         EXPECT_EQ(p.ScaleType(), 2147483647);
     }},
    // A label's text runs to its terminator (ETX, or the character DT
    // sets), over line ends too; none of its letters is a command.
    {"label_text_is_no_command", "IN;SP1;PU0,0;PD1000,0;PU;LBPD5000,5000 format\x03;PU;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 2);
         EXPECT_EQ(p.GetExtremes().maxY, 0);
         EXPECT_EQ(p.Position().x, 1000);
         EXPECT_EQ(p.Unsupported(), (std::map<std::string, std::int64_t>{{"LB", 1}}));
     }},
    {"label_over_lines", "IN;PD10,0;LBfirst\r\nPD5000,5000\nlast\x03PD20,0;BLbuffered PA9,9\x03PU;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 2);
         EXPECT_EQ(p.Position().x, 20);
         EXPECT_EQ(p.Position().y, 0);
         EXPECT_EQ(p.Unsupported(), (std::map<std::string, std::int64_t>{{"BL", 1}, {"LB", 1}}));
     }},
    {"label_terminator_set_by_DT", "IN;DT*,1;PD10,0;LBPD7,7\x03PA8,8*PD20,0;DT;LBPD9,9*PD3,3\x03PD30,0;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 3);
         EXPECT_EQ(p.Position().x, 30);
         EXPECT_EQ(p.GetExtremes().maxY, 0);
         EXPECT_EQ(p.Unsupported(), (std::map<std::string, std::int64_t>{{"LB", 2}}));
     }},
    {"lower_case_label_text_is_no_command", "IN;PD10,0;lbPD5000,5000\x03PD20,0;bL;PD7,7\x03PU;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 2);
         EXPECT_EQ(p.GetExtremes().maxY, 0);
         EXPECT_EQ(p.Position().x, 20);
         EXPECT_EQ(p.Unsupported(), (std::map<std::string, std::int64_t>{{"BL", 1}, {"LB", 1}}));
         EXPECT_TRUE(p.UnendedText().empty());
     }},
    // A comment's text runs to its closing quote, over ";" and line ends;
    // a comment without text is none.
    {"comment_text_is_no_command", "IN;PD10,0;CO\"a; PD5000,5000\";PD20,0;co \"x\nPA9,9\"PD30,0;CO;PD40,0;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 4);
         EXPECT_EQ(p.GetExtremes().maxY, 0);
         EXPECT_EQ(p.Position().x, 40);
         EXPECT_TRUE(p.Unsupported().empty());
         EXPECT_TRUE(p.UnsupportedText().empty());
     }},
    // Line ends, like blanks, may stand between CO and its quote.
    {"comment_quote_on_the_next_line", "IN;SP1;PU0,0;PD1000,0;PU;CO\n\"PD5000,5000\";PU0,0;PD0,1000;PU;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 4); // two strokes and the moves to them
         EXPECT_EQ(p.GetExtremes().maxY, 1000);
         EXPECT_EQ(p.GetExtremes().maxX, 1000);
         EXPECT_TRUE(p.UnendedText().empty());
     }},
    {"comment_quote_after_blank_lines", "IN;PD10,0;CO \r\n\r\n  \"x\nPA9,9\"PD20,0;CO\nPD30,0;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 3);
         EXPECT_EQ(p.Position().x, 30);
         EXPECT_EQ(p.GetExtremes().maxY, 0);
         EXPECT_TRUE(p.UnendedText().empty());
     }},
    // Text never ended swallows the rest of the plot, and the operator is told.
    {"unended_label_is_reported", "IN;PD10,0;LBHELLO;PD0,1000;PU;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 1);
         EXPECT_EQ(p.UnendedText(), "LB");
         EXPECT_EQ(p.UnsupportedText(), "Plot commands left out (not supported):\nLB: 1 time\n\n"
                                        "A label (LB) is not ended: the rest of the file was taken as its text.");
     }},
    {"unended_comment_is_reported", "IN;PD10,0;CO\"PD5000,5000;\nPU;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 1);
         EXPECT_EQ(p.UnendedText(), "CO");
         EXPECT_EQ(p.UnsupportedText(), "A comment (CO) is not ended: the rest of the file was taken as its text.");
     }},
    {"IN_sets_the_label_terminator_back", "IN;DT*;IN;LBPD7,7*PD8,8\x03PD20,0;",
     [](const P& p) {
         EXPECT_EQ(p.ElementCount(), 1);
         EXPECT_EQ(p.Position().x, 20);
     }},
    {"new_path_at_pen_change", "IN;SP1;PD1,1;SP2;PD2,2;",
     [](const P& p) {
         ASSERT_EQ(p.Paths().size(), 2u);
         EXPECT_EQ(p.Paths()[0].pen, 1);
         EXPECT_EQ(p.Paths()[1].pen, 2);
     }},
};

class Reading : public ::testing::TestWithParam<Case> {};

TEST_P(Reading, Text)
{
    P p;
    p.ReadText(GetParam().text);
    GetParam().check(p);
}

INSTANTIATE_TEST_SUITE_P(Hpgl, Reading, ::testing::ValuesIn(Cases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(HpglUnits, ScalingAndMetricFactor)
{
    // Millimetres per user unit, and where user (0, 0) lands in plotter units.
    struct Row {
        const char* text;
        bool corel, metric;
        double x, y;
        double originX, originY;
    } rows[] = {
        {"IN;", false, true, 0.025, 0.025, 0, 0},
        {"IN;", false, false, 0.0254, 0.0254, 0, 0},
        // Type 0 (four arguments, as plotting tools write it): the user range
        // fills the window P1..P2 on each axis.
        {"IN;IP0,0,1000,2000;SC0,100,0,100;", false, true, 0.25, 0.5, 0, 0},
        {"IN;IP0,0,1000,2000;SC0,100,0,100,0;", false, true, 0.25, 0.5, 0, 0},
        {"IN;IP100,200,1100,2200;SC-50,50,0,100;", false, true, 0.25, 0.5, 600, 200},
        // Type 1 is isotropic: the smaller factor, the spare room split in half
        // unless the left and bottom percentages say otherwise.
        {"IN;IP0,0,1000,2000;SC0,100,0,100,1;", false, true, 0.25, 0.25, 0, 500},
        {"IN;IP0,0,1000,2000;SC0,100,0,100,1,0,100;", false, true, 0.25, 0.25, 0, 1000},
        // The Corel switch ignores the file's scaling.
        {"IN;IP0,0,1000,2000;SC0,100,0,100,1;", true, true, 0.025, 0.025, 0, 0},
        // Point factors of type 2: plotter units per user unit, the minimum at P1.
        {"IN;SC0,4,0,8,2;", false, true, 0.1, 0.2, 0, 0},
        {"IN;SC0,4,0,8,2;", false, false, 0.1 * 1.016, 0.2 * 1.016, 0, 0},
        {"IN;IP40,80,50,90;SC10,4,0,8,2;", false, true, 0.1, 0.2, 0, 80},
        // No window: the scaling is unknown and left out.
        {"IN;SC0,100,0,100;", false, true, 0.025, 0.025, 0, 0},
        {"IN;IP0,0,1000,2000;SC0,100,0,100;SC;", false, true, 0.025, 0.025, 0, 0},
    };
    for (const Row& r : rows) {
        P p;
        p.ReadText(r.text);
        const auto u = p.EffectiveUnit(r.corel, r.metric, 1.016);
        EXPECT_DOUBLE_EQ(u.x, r.x) << r.text << " corel " << r.corel;
        EXPECT_DOUBLE_EQ(u.y, r.y) << r.text << " corel " << r.corel;
        const auto shift = p.EffectiveShift(r.corel);
        const auto plotter =
            P::Point{shift.x * u.x / (r.metric ? 0.025 : 0.0254), shift.y * u.y / (r.metric ? 0.025 : 0.0254)};
        EXPECT_NEAR(plotter.x, r.originX, 1e-9) << r.text;
        EXPECT_NEAR(plotter.y, r.originY, 1e-9) << r.text;
    }
    P unknown;
    unknown.ReadText("IN;SC0,100,0,100;");
    EXPECT_EQ(unknown.Unsupported().count("SC without a window"), 1u);
}

TEST(HpglExtremes, EveryPointTheCutReaches)
{
    // Box of the drawn (pen-down) geometry in plotter units.
    struct Row {
        const char* text;
        double minX, minY, maxX, maxY;
    } rows[] = {
        // The pen goes down at (10, 10): the cut starts there.
        {"IN;PU10,10;PD20,30;PU;", 10, 10, 20, 30},
        {"IN;PU10,10;PD;PR10,20;PU;", 10, 10, 20, 30},
        // A half circle round (0, 0) from (10, 0) counter-clockwise reaches Y 10 and X -10.
        {"IN;PU10,0;PD;AA0,0,180;PU;", -10, 0, 10, 10},
        {"IN;PU10,0;PD;AA0,0,-90;PU;", 0, -10, 10, 0},
        // Pen-up travel is not cut.
        {"IN;PU-50,-50;PU10,10;PD20,20;PU90,90;", 10, 10, 20, 20},
    };
    for (const Row& r : rows) {
        P p;
        p.ReadText(r.text);
        const auto& e = p.GetExtremes();
        ASSERT_TRUE(e.Valid()) << r.text;
        EXPECT_NEAR(e.minX, r.minX, 1e-9) << r.text;
        EXPECT_NEAR(e.minY, r.minY, 1e-9) << r.text;
        EXPECT_NEAR(e.maxX, r.maxX, 1e-9) << r.text;
        EXPECT_NEAR(e.maxY, r.maxY, 1e-9) << r.text;
    }
}

TEST(HpglRecognition, ContentRatioIsWholePercentOfElementsPerByte)
{
    // 40 elements in 1000 bytes: 4, recognised; 25: 2, not (must exceed 2).
    const auto ratio = [](int elements, std::size_t bytes) {
        std::string text;
        for (int i = 0; i < elements; ++i)
            text += "PU1,1;";
        text.resize(bytes, ' ');
        P p;
        p.ReadText(text);
        EXPECT_EQ(p.ElementCount(), elements);
        return p.ContentRatio();
    };
    EXPECT_EQ(ratio(40, 1000), 4);
    EXPECT_EQ(ratio(25, 1000), 2);
    EXPECT_EQ(ratio(2, 100), 2);
    EXPECT_EQ(ratio(3, 100), 3);
    P empty;
    EXPECT_EQ(empty.ContentRatio(), 0);
}

// Every element of every path, in order, as one comparable list.
std::vector<std::tuple<bool, int, int, double, double, double, double, double, bool>> Drawn(const P& p)
{
    std::vector<std::tuple<bool, int, int, double, double, double, double, double, bool>> out;
    for (const HpglPath& path : p.Paths())
        for (const HpglElement& e : path.elements)
            out.emplace_back(path.penUp, path.pen, e.kind, e.x, e.y, e.sweep, e.endX, e.endY, e.clockwise);
    return out;
}

// A large plot is read in pieces: a pair of letters, a number, a command's
// list, a label, a comment or a label terminator split between two pieces
// reads as if whole, from text and from a
// file alike; a move with a huge list of points draws what its points as
// single moves draw.
TEST(HpglFile, APlotReadInPiecesReadsAsWhole)
{
    const std::string head = "IN;SP1;PU0,0;";
    const std::string tail =
        "PD12345,-678.5;DT@;LBPD1,1\x03PU9,9@PA1,2,3,4;AA5,6,-90;\r\nPR1,1;DT;LBat\x03PU;co \"PD7,7;\"PU;";
    P whole;
    whole.ReadText(head + tail);
    const auto expected = Drawn(whole);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(std::get<3>(expected[1]), 12345);
    EXPECT_EQ(std::get<4>(expected[1]), -678.5);
    EXPECT_EQ(std::get<2>(expected[4]), HpglElement::Arc);
    TempFolder folder;
    ASSERT_TRUE(folder.Create("hpgl-pieces-"));
    for (std::size_t k = 0; k <= tail.size(); ++k) {
        SCOPED_TRACE(k);
        // The first piece ends k characters into the tail.
        const std::string text = head + std::string(P::ProgressStep - head.size() - k, ' ') + tail;
        P p;
        ASSERT_TRUE(p.ReadText(text));
        EXPECT_EQ(Drawn(p), expected);
        EXPECT_EQ(p.ElementCount(), whole.ElementCount());
        if (k == tail.size() / 2) {
            const std::string path = folder.Path() + "/large.plt";
            std::ofstream(path, std::ios::binary) << text;
            P file;
            ASSERT_TRUE(file.ReadFile(path));
            EXPECT_EQ(Drawn(file), expected);
            EXPECT_EQ(file.FileSize(), static_cast<std::int64_t>(text.size()));
        }
    }

    std::string list = "IN;SP1;PD", single = "IN;SP1;";
    for (int i = 0; i < 70000; ++i) {
        const std::string point = std::to_string(i % 1000) + "," + std::to_string(i % 7);
        list += point + ",";
        single += "PD" + point + ";";
    }
    P fromList, fromSingles;
    fromList.ReadText(list + ";PU;");
    fromSingles.ReadText(single + "PU;");
    EXPECT_EQ(fromList.ElementCount(), 70000);
    EXPECT_EQ(Drawn(fromList), Drawn(fromSingles));
}

// Plots whose text was once read as commands: nothing is drawn beyond the
// first stroke (1000, 0) and the second (0, 1000) where there is one.
TEST(HpglFile, TextOfLabelsAndCommentsIsNeverDrawn)
{
    const struct {
        const char* file;
        double maxX, maxY;
        const char* unended;
    } rows[] = {
        {"co_semicolon.plt", 1000, 1000, ""},  {"co_text_pd.plt", 1000, 1000, ""},
        {"lb_lower_text_pd.plt", 1000, 0, ""}, {"lb_unterminated.plt", 1000, 0, "LB"},
        {"lower_all.plt", 1000, 1000, ""},
    };
    for (const auto& r : rows) {
        P p;
        ASSERT_TRUE(p.ReadFile(std::string(DZ_TEST_DATA_DIR) + "/plots/" + r.file));
        const auto& e = p.GetExtremes();
        ASSERT_TRUE(e.Valid()) << r.file;
        EXPECT_EQ(e.maxX, r.maxX) << r.file;
        EXPECT_EQ(e.maxY, r.maxY) << r.file;
        EXPECT_EQ(e.minX, 0) << r.file;
        EXPECT_EQ(e.minY, 0) << r.file;
        EXPECT_EQ(p.UnendedText(), r.unended) << r.file;
        EXPECT_GT(p.ContentRatio(), 2) << r.file;
    }
}

TEST(HpglFile, ReadsUtf8PathAndMissingFileGivesEmptyDrawing)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("hpgl-read-"));
    const std::string path = folder.Path() + "/plän (1).plt";
    std::ofstream(path, std::ios::binary) << "IN;SP1;PD4,4;PU;";
    P p;
    p.ReadFile(path);
    EXPECT_EQ(p.FileSize(), 16);
    ASSERT_EQ(p.Paths().size(), 1u);
    p.ReadFile(folder.Path() + "/missing.plt");
    EXPECT_TRUE(p.Paths().empty());
    EXPECT_TRUE(p.Pens().empty());
    EXPECT_EQ(p.FileSize(), 16);
}

} // namespace
