// The plot's milling program: exact text, word suppression, number forms,
// tool changes, failures, and runs on the simulated machine.
#include "HpglFixture.h"
#include "postprocessor/ProgramName.h"
#include "support/NcsimRun.h"

#include "support/LocaleScope.h"
#include "tools/TestCatalog.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// The lines of the program between the header's empty line and the end.
std::vector<std::string> HpglLines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

bool Has(const std::string& text, const std::string& line)
{
    for (const auto& l : HpglLines(text))
        if (l == line)
            return true;
    return false;
}

using HpglWriting = HpglFixture;

const char* const Example = "(Dodizor2 HPGL Import Filter)\n"
                            "(Filter Version: V1.0)\n"
                            "(converted from: /t/a.plt )\n"
                            "(circle mode JK relative)\n"
                            "%\n"
                            "\n"
                            "N10 G64 (constant velocity mode)\n"
                            "N20 G21 (Metrisch)\n"
                            "N30 G90\n"
                            "N40 G0 Z10 (move to safe Z height)\n"
                            "\n"
                            "\n"
                            "(Tool Change)\n"
                            "N50 M6 T1\n"
                            "N60 M3 S10000\n"
                            "N70 G0 Z10\n"
                            "N80 G0 X0 Y0\n"
                            "N90 G1 Z-1 F500\n"
                            "N100 G1 X10\n"
                            "N110 G0 Z10\n"
                            "N120 M5\n"
                            "N130 M30\n"
                            "N140 %\n";

TEST_F(HpglWriting, ExampleByteForByteInEveryLocale)
{
    Read("IN;SP1;PU0,0;PD400,0;PU;");
    EXPECT_EQ(Program(), Example);
    LocaleScope de("de_DE.UTF-8");
    if (!de.Ok())
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    Read("IN;SP1;PU0,0;PD400,0;PU;");
    EXPECT_EQ(Program(), Example);
}

// The unit comment is in the operator's language, as the other imports' are.
TEST_F(HpglWriting, UnitCommentGoesThroughTheCatalogue)
{
    Read("IN;SP1;PU0,0;PD400,0;PU;");
    const TestCatalog english(std::map<std::string, std::string>{{"Metrisch", "metric"}});
    const std::string p = Program();
    EXPECT_EQ(HpglLines(p)[7], "N20 G21 (metric)") << p;
    EXPECT_EQ(p.find("Metrisch"), std::string::npos) << p;
}

// The writing reports how far it is, up to 100 % when the program is whole,
// for a plot of one path and for one long enough to report on the way.
TEST_F(HpglWriting, ProgressEndsAtAHundredPercent)
{
    for (int points : {1, 3, 20000}) {
        std::string plot = "IN;SP1;PU0,0;PD";
        for (int i = 1; i <= points; ++i)
            plot += std::to_string(i % 400) + "," + std::to_string(i % 7) + (i < points ? "," : ";");
        Read(plot + "PU;");
        std::vector<int> seen;
        ProgramBudget budget(plot.size(), [&](int percent) {
            seen.push_back(percent);
            return true;
        });
        HpglWriter w(m_parser, {});
        std::string text, error;
        ASSERT_TRUE(w.Program("/t/a.plt", text, error, &budget)) << error;
        ASSERT_FALSE(seen.empty()) << points;
        EXPECT_EQ(seen.back(), 100) << points;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << points;
        if (points > 4096) {
            EXPECT_GT(seen.size(), 2u) << "reports on the way";
        }
    }
}

TEST_F(HpglWriting, ModalWordsAndFirstMove)
{
    // The first move writes X and Y though both are 0; later moves only what
    // changed; a repeated point is a bare G1; F only when the feed changes.
    Read("IN;SP1;PD0,0,40,0,40,40,40,40;SP2;PD40,80;PU;");
    m_parser.Pens()[1].feed = 750;
    const std::string p = Program();
    EXPECT_TRUE(Has(p, "N80 G1 Z-1 F500")) << p;
    EXPECT_TRUE(Has(p, "N90 G1 X0 Y0")) << p;
    EXPECT_TRUE(Has(p, "N100 G1 X1")) << p;
    EXPECT_TRUE(Has(p, "N110 G1 Y1")) << p;
    EXPECT_TRUE(Has(p, "N120 G1")) << p;
    // Tool change to pen 2 retracts, moves back over the last point, then
    // plunges without repeating the unchanged feed.
    EXPECT_TRUE(Has(p, "N130 G0 Z10")) << p;
    EXPECT_TRUE(Has(p, "N140 M6 T2")) << p;
    EXPECT_TRUE(Has(p, "N170  X1 Y1")) << p;
    EXPECT_TRUE(Has(p, "N180 G1 Z-1")) << p;
    EXPECT_TRUE(Has(p, "N190 G1 Y2 F750")) << p;
}

TEST_F(HpglWriting, SafeZWholeInZLinesButShortInTravelRetract)
{
    Read("IN;SP1;PD0,0,40,0;PU80,0;PD80,40;PU;");
    m_parser.m_settings.safeZ = 2.5;
    const std::string p = Program();
    EXPECT_TRUE(Has(p, "N40 G0 Z2 (move to safe Z height)")) << p;
    EXPECT_TRUE(Has(p, "N70 G0 Z2")) << p;
    EXPECT_TRUE(Has(p, "N110 G0 Z2.5")) << p;
    const auto lines = HpglLines(p);
    EXPECT_EQ(lines[lines.size() - 4], "N150 G0 Z2") << p;
}

TEST_F(HpglWriting, InactivePenLeavesOutItsPathsAndToolChange)
{
    Read("IN;SP1;PD0,0,40,0;PU;SP2;PU0,40;PD40,40;PU;SP3;PU0,80;PD40,80;PU;");
    m_parser.Pens()[1].active = false;
    const std::string p = Program();
    EXPECT_EQ(p.find("M6 T2"), std::string::npos) << p;
    EXPECT_EQ(p.find("Y1"), std::string::npos) << p;
    EXPECT_NE(p.find("M6 T3"), std::string::npos) << p;
    EXPECT_NE(p.find("G0 X0 Y2"), std::string::npos) << p;
}

TEST_F(HpglWriting, ArcCentresRelativeOrAbsolute)
{
    // Arc from (40, 0) around (0, 0) by 90 degrees; one unit is 0.025 mm.
    Read("IN;SP1;PU40,0;PD;AA0,0,90;PU;");
    EXPECT_TRUE(Has(Program(), "N100 G3 X0.000 Y1.000 I-1.000 J0.000")) << Program();
    const std::string absolute = Program("/t/a.plt", true);
    EXPECT_TRUE(Has(absolute, "(circle mode JK absolute)"));
    EXPECT_TRUE(Has(absolute, "N100 G3 X0.000 Y1.000 I0.000 J0.000")) << absolute;
    // With the lower-left offset the absolute centre moves with the drawing.
    Read("IN;SP1;PU40,0;PD;AA0,0,-90;PU;");
    m_parser.m_settings.zeroOffset = HpglSettings::OffsetLowerLeft;
    EXPECT_TRUE(Has(Program("/t/a.plt", true), "N100 G2 X0.000 Y0.000 I0.000 J1.000"));
    // An arc right at the start takes its relative centre from (0, 0).
    Read("IN;SP1;PD;AR40,40,90;PU;");
    EXPECT_TRUE(Has(Program(), "N90 G3 X2.000 Y0.000 I1.000 J1.000"));
}

TEST_F(HpglWriting, ExtremeCoordinatesWithoutExponent)
{
    Read("IN;SP1;PU40000000,0.0004;PD;PU;");
    const std::string p = Program();
    EXPECT_TRUE(Has(p, "N80 G0 X1000000 Y0.00001")) << p;
    EXPECT_EQ(p.find("e+"), std::string::npos);
    EXPECT_EQ(p.find("e-"), std::string::npos);
}

TEST_F(HpglWriting, InchUnitsUseSinglePrecisionFactor)
{
    Read("IN;SP1;PU0,0;PD1000000,0;PU;");
    m_parser.m_settings.metric = false;
    // 25000 mm × 1.0160000324249268 to six significant digits.
    EXPECT_TRUE(Has(Program(), "N100 G1 X25400")) << Program();
}

TEST_F(HpglWriting, ZeroOffsets)
{
    struct Row {
        int offset;
        const char* first; // first travel line
    } rows[] = {{HpglSettings::OffsetAsInFile, "N80 G0 X1 Y2"},
                // The pen goes down at (40, 80): the cut's lower left corner.
                {HpglSettings::OffsetLowerLeft, "N80 G0 X0 Y0"},
                {HpglSettings::OffsetMiddle, "N80 G0 X-1.5 Y-1.5"}};
    for (const Row& r : rows) {
        Read("IN;SP1;PU40,80;PD80,120,160,200;PU;");
        m_parser.m_settings.zeroOffset = r.offset;
        EXPECT_TRUE(Has(Program(), r.first)) << r.offset << "\n" << Program();
    }
    // Nothing drawn: the extremes are empty and the offset stays (0, 0).
    for (int offset : {1, 2}) {
        Read("IN;SP1;PU40,80;SP2;PU80,80;");
        m_parser.m_settings.zeroOffset = offset;
        EXPECT_TRUE(Has(Program(), "N80 G0 X1 Y2")) << Program();
    }
}

TEST_F(HpglWriting, LineNumbersOffGivesBlankBeforeMoveBack)
{
    Read("IN;SP1;PD40,0;SP2;PD80,0;PU;");
    m_parser.m_settings.lineNumbers = false;
    const std::string p = Program();
    EXPECT_TRUE(Has(p, " X1 Y0")) << p;
    EXPECT_TRUE(Has(p, "G64 (constant velocity mode)"));
    for (const auto& line : HpglLines(p))
        EXPECT_NE(line.rfind('N', 0), 0u) << line;
}

TEST_F(HpglWriting, FirstPenZeroHasNoToolChange)
{
    Read("IN;PD40,0;PU;");
    const std::string p = Program();
    EXPECT_EQ(p.find("M6"), std::string::npos) << p;
    EXPECT_EQ(p.find("M3 "), std::string::npos) << p;
    EXPECT_TRUE(Has(p, "N50 G1 Z-1 F500")) << p;
}

TEST_F(HpglWriting, PathOfPenWithoutRecordIsSkipped)
{
    // Travel before the first SP belongs to pen 0, which has no record here.
    Read("IN;PU4,4;SP1;PD40,0;PU;");
    ASSERT_EQ(m_parser.Pens().size(), 1u);
    ASSERT_EQ(m_parser.Paths()[0].pen, 0);
    const std::string p = Program();
    EXPECT_EQ(p.find("X0.1 Y0.1"), std::string::npos) << p;
    EXPECT_TRUE(Has(p, "N90 G1 X1 Y0")) << p;
}

TEST_F(HpglWriting, SourcePathCannotEndTheComment)
{
    Read("IN;SP1;PD40,0;PU;");
    const std::string p = Program("/t/x) M30\nG0 X9.plt");
    EXPECT_EQ(HpglLines(p)[2], "(converted from: /t/x] M30 G0 X9.plt )");
    EXPECT_EQ(HpglLines(p)[3], "(circle mode JK relative)");
}

TEST_F(HpglWriting, FileBesidePlotOrNothing)
{
    const std::string source = m_folder.Path() + "/a.plt";
    Read("IN;SP1;PD40,0;PU;");
    HpglWriter w(m_parser, {});
    std::string error;
    ASSERT_TRUE(w.WriteNcFile(source, error)) << error;
    EXPECT_EQ(ProgramName::For(source), source + ".nc");
    EXPECT_EQ(Slurp(source + ".nc"), Program(source));
    EXPECT_EQ(ProgramName::For("drawing"), "drawing.nc");

    // No drawing: refused with the reason and no header-only file.
    const std::string empty = m_folder.Path() + "/empty.plt";
    Read("IN;SP1;");
    HpglWriter none(m_parser, {});
    EXPECT_FALSE(none.WriteNcFile(empty, error));
    EXPECT_NE(error.find("No NC Data"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(empty + ".nc"));

    // A folder that does not exist: refused, nothing created.
    Read("IN;SP1;PD40,0;PU;");
    HpglWriter bad(m_parser, {});
    error.clear();
    EXPECT_FALSE(bad.WriteNcFile(m_folder.Path() + "/no/such/a.plt", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(HpglWriting, ScalingThatOverflowsIsRefused)
{
    // A user range of zero width makes the unit infinite.
    Read("IN;IP0,0,100,100;SC5,5,0,10,1;SP1;PD40,0;PU;");
    HpglWriter w(m_parser, {});
    std::string text, error;
    EXPECT_FALSE(w.Program("/t/a.plt", text, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    m_parser.m_settings.corel = true; // ignores the file's scaling
    EXPECT_TRUE(w.Program("/t/a.plt", text, error)) << error;
    EXPECT_TRUE(Has(text, "N90 G1 X1 Y0")) << text;
}

TEST_F(HpglWriting, ProgramsRunToTheEndOnTheSimulatedMachine)
{
    struct Row {
        const char* name;
        const char* plot;
        bool centreAbsolute;
        double x, y;
    } rows[] = {
        {"example", "IN;SP1;PU0,0;PD400,0;PU;", false, 10, 0},
        {"arcs_and_pens", "IN;SP1;PU400,0;PD;AA0,0,90;AR0,-400,-90;PA;SP2;PU800,800;PD1200,800,1200,1200;PU;", false,
         30, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Read(r.plot);
        HpglWriter::Options o;
        o.arcCentreAbsolute = r.centreAbsolute;
        HpglWriter w(m_parser, o);
        const std::string source = m_folder.Path() + "/" + r.name + ".plt";
        std::string error;
        ASSERT_TRUE(w.WriteNcFile(source, error)) << error;
        const nlohmann::json summary =
            NcsimRun::Run(DZ_NCSIM, DZ_NCSIM_PARAMS, source + ".nc", m_folder.Path() + "/trace.json").back();
        ASSERT_TRUE(summary.is_object()) << Slurp(source + ".nc");
        ASSERT_EQ(summary["result"], "completed") << summary.dump() << "\n" << Slurp(source + ".nc");
        EXPECT_NEAR(summary["position"][0].get<double>(), r.x, 1e-6) << summary.dump();
        EXPECT_NEAR(summary["position"][1].get<double>(), r.y, 1e-6) << summary.dump();
        EXPECT_NEAR(summary["position"][2].get<double>(), 10, 1e-6) << summary.dump();
    }
}

} // namespace
