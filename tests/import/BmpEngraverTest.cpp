// Engraving programs of tiny pictures already on the sample grid, the
// derived values, the caps and the output file.
#include "import/BmpEngraver.h"
#include "postprocessor/ProgramName.h"

#include "support/LocaleScope.h"
#include "support/NcsimRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The expected S words and distances in the tests are worked out by hand from these two limits, so
// changing either one means recalculating the literal program lines.
constexpr double MaxS = 1000;   // S 10 per percent
constexpr double Accel = 1000;  // mm/s²
constexpr std::uint8_t B = 0;   // black: full power
constexpr std::uint8_t W = 255; // white: nothing

// Feed 6000: 0.75 mm per sample, run-up 5 mm; line distance 1; no delay.
BmpSettings Tiny(double width, double height)
{
    // At 6000 mm/min the head moves 100 mm/s, so a 0.75 mm sample lasts 7.5 ms and the run-up is
    // 100² / (2 × 1000) = 5 mm. A workpiece of 3 × 2 mm therefore takes a picture of 4 × 2 pixels
    // when scanned horizontally.
    BmpSettings s;
    s.workpieceX = width;
    s.workpieceY = height;
    s.workFeed = 6000;
    s.lineDist = 1;
    s.calibOffs = 0;
    s.gamma = 1;
    s.bidirectional = false;
    return s;
}

// Rows listed from the bottom.
GreyRaster Picture(std::vector<std::vector<std::uint8_t>> rows)
{
    // The first row sets the width, so the list must not be empty and no later row may be shorter
    // than the first.
    GreyRaster r(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            r.At(x, y) = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    return r;
}

// The picture has to match the engraver's own grid already, because it goes to Program without
// resampling. The two grid checks catch a workpiece size that does not fit the picture. They are
// EXPECT checks since a fatal ASSERT cannot be used in a function that returns a value.
std::string Convert(const BmpSettings& s, const GreyRaster& r)
{
    BmpEngraver e(s, MaxS, Accel);
    const auto grid = e.SampleGrid(r.width, r.height);
    EXPECT_EQ(grid.columns, r.width);
    EXPECT_EQ(grid.rows, r.height);
    std::string text, error;
    EXPECT_TRUE(e.Program(r, "/t/p.png", text, error)) << error;
    return text;
}

// Splitting at the line feed leaves the carriage return on each line, which is checked and then
// removed so that the tests can compare bare text.
std::vector<std::string> Body(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);) {
        EXPECT_TRUE(!l.empty() && l.back() == '\r') << "line end of " << l;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
    }
    // The five dropped lines are the two comments, the percent sign, the G61 setup and M3. The min
    // keeps the start iterator in range when the text has fewer lines.
    return std::vector<std::string>(lines.begin() + std::min<std::size_t>(5, lines.size()), lines.end());
}

// The second line carries the source name that Convert passes to Program, so the two literals must
// stay the same.
const std::string Header = "(Dodizor2 Bitmap Import Filter)\r\n(converted from: /t/p.png)\r\n%\r\n"
                           "G61 G21 G90 G49\r\nM3 S0.0\r\n";

using Lines = std::vector<std::string>;

TEST(BmpEngraving, OneDirectionRowsWithTravel)
{
    const GreyRaster r = Picture({{B, B, W, W}, {W, B, B, W}});
    const std::string text = Convert(Tiny(3, 2), r);
    EXPECT_EQ(text.substr(0, Header.size()), Header);
    // A burn run that ends in white is followed by a bare G1 at the travel.
    EXPECT_EQ(Body(text),
              (Lines{"G0 X-5.0 Y0.5 F6000.0", "G1 X0.0", "G1 X1.5 S1000.0", "G1", "G1 X6.5 S0.0", "G0 X-4.25 Y1.5",
                     "G1 X0.75", "G1 X2.25 S1000.0", "G1", "G1 X7.25 S0.0", "M5", "G28", "M30"}));
}

TEST(BmpEngraving, BidirectionalTurnsOnHalfCircle)
{
    BmpSettings s = Tiny(3, 2);
    s.bidirectional = true;
    const std::string text = Convert(s, Picture({{B, B, W, W}, {W, B, B, W}}));
    EXPECT_EQ(Body(text),
              (Lines{"G0 X-5.0 Y0.5 F6000.0", "G1 X0.0", "G1 X1.5 S1000.0", "G1", "G1 X7.25 S0.0", "G3 Y1.5 I0.0 J0.5",
                     "G1 X2.25", "G1 X0.75 S1000.0", "G1", "G1 X-4.25 S0.0", "M5", "G28", "M30"}));
    // The origin in the centre shifts X and Y, never I and J.
    s.origin = BmpSettings::Centre;
    const Lines centred = Body(Convert(s, Picture({{B, B, W, W}, {W, B, B, W}})));
    EXPECT_EQ(centred[0], "G0 X-6.5 Y-0.5 F6000.0");
    EXPECT_EQ(centred[2], "G1 X0.0 S1000.0");
    EXPECT_EQ(centred[5], "G3 Y0.5 I0.0 J0.5");
}

TEST(BmpEngraving, BlankLineBetweenBurntLinesTravelsInsteadOfTurning)
{
    BmpSettings s = Tiny(3, 3);
    s.bidirectional = true;
    const Lines body = Body(Convert(s, Picture({{B, W, W, W}, {W, W, W, W}, {B, W, W, W}})));
    int rapids = 0;
    for (const auto& l : body) {
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a test for the prefix.
        EXPECT_NE(l.rfind("G2 ", 0), 0u) << l;
        EXPECT_NE(l.rfind("G3 ", 0), 0u) << l;
        rapids += l.rfind("G0 ", 0) == 0 ? 1 : 0;
    }
    // One rapid leads to each of the two burnt lines, and the blank line adds none.
    EXPECT_EQ(rapids, 2);
    // The third line is scanned forward again (line 2 is even).
    EXPECT_NE(std::find(body.begin(), body.end(), "G0 X-5.0 Y2.5"), body.end());
}

TEST(BmpEngraving, NothingAboveSkipPowerGivesHeaderAndTrailerOnly)
{
    // Grey 250 gives 5 / 255 = 1.96 % power. Both scan modes must then leave out every move, since
    // a lone rapid or arc would make the text differ from header plus trailer.
    BmpSettings s = Tiny(3, 2);
    for (bool both : {false, true}) {
        s.bidirectional = both;
        // Grey 250 is below 2 % power.
        EXPECT_EQ(Convert(s, Picture({{W, 250, W, W}, {W, W, W, W}})), Header + "M5\r\nG28\r\nM30\r\n");
    }
}

TEST(BmpEngraving, NoiseToleranceMergesNearPowers)
{
    // Grey 1 is 99.6 % power: within 1 % of black, not equal to it.
    const GreyRaster r = Picture({{B, 1, B, B}});
    // Counts the S words in the whole program. The header's M3 S0.0 is counted too, but it appears
    // in both programs and cancels out in the comparison.
    const auto sWords = [](const std::string& text) {
        int n = 0;
        for (auto p = text.find(" S"); p != std::string::npos; p = text.find(" S", p + 1))
            ++n;
        return n;
    };
    // Grey 1 gives 254 / 255 × 1000 = S 996.1, which is 3.9 below black and inside the tolerance
    // of 10. Merged, the line is one burn run; with a tolerance of 0 it splits into three, which
    // adds two S words.
    BmpSettings s = Tiny(3, 1);
    const std::string merged = Convert(s, r);
    s.noiseReduction = 0;
    const std::string exact = Convert(s, r);
    EXPECT_EQ(sWords(exact), sWords(merged) + 2) << merged << exact;
    EXPECT_NE(exact.find("S996.1"), std::string::npos) << exact;
    EXPECT_EQ(merged.find("S996.1"), std::string::npos) << merged;
}

TEST(BmpEngraving, VerticalAndDiagonalScansCoverTheBurntPixels)
{
    // The scan direction swaps the roles of the sides: the height of 3 mm now holds 4 samples of
    // 0.75 mm and the width of 2 mm holds 2 lines. Column 1 burns only its top sample, from Y
    // 2.25, so its run-up starts at 2.25 - 5 = -2.75.
    BmpSettings v = Tiny(2, 3);
    v.scanDir = BmpSettings::Vertical;
    // Columns are scan lines: 2 columns of 4 samples along Y.
    const Lines vertical = Body(Convert(v, Picture({{B, W}, {B, W}, {W, W}, {W, B}})));
    EXPECT_EQ(vertical[0], "G0 X0.5 Y-5.0 F6000.0");
    EXPECT_EQ(vertical[2], "G1 Y1.5 S1000.0");
    EXPECT_NE(std::find(vertical.begin(), vertical.end(), "G0 X1.5 Y-2.75"), vertical.end());

    // Along the diagonal the 5 mm run-up splits into 5 / √2 = 3.5355 on each axis, so the start is
    // X 1 + 3.5355 and Y 0 - 3.5355.
    BmpSettings d = Tiny(2.5, 2.5);
    d.scanDir = BmpSettings::Diagonal;
    d.lineDist = 0.7071067811865476; // pixels of 1 mm
    d.bidirectional = true;
    const Lines diagonal = Body(Convert(d, Picture({{B, B}, {B, W}})));
    // Diagonal 0 is pixel (0, 0) only, burnt towards -X+Y from its lower
    // right corner; the run-up comes from beyond that corner.
    EXPECT_EQ(diagonal[0], "G0 X4.5355 Y-3.5355 F6000.0");
    EXPECT_EQ(diagonal[1], "G1 X1.0 Y0.0");
    EXPECT_EQ(diagonal[2], "G1 X0.0 Y1.0 S1000.0");
    // Diagonals 0 and 1 hold black pixels while diagonal 2 is white, so there is a single turn.
    // Heading towards -X+Y, the next diagonal lies to the right, hence the clockwise G2.
    int arcs = 0;
    for (const auto& l : diagonal)
        arcs += l.rfind("G2 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(arcs, 1);
}

TEST(BmpEngraving, DerivedValuesAndShownDelay)
{
    // 2500 mm/min is 41.667 mm/s, which covers 0.625 mm in 15 ms; the shown value is twice that. A
    // sample of 7.5 ms gives 0.3125 mm, and the run-up is 41.667² / 2000 = 0.868 mm. Only
    // bidirectional scanning adds the delay offset to the run-up.
    BmpSettings s; // defaults: 2500 mm/min, 15 ms, bidirectional
    EXPECT_DOUBLE_EQ(s.DelayOffset(), 0.625);
    EXPECT_DOUBLE_EQ(s.ShownDelay(), 1.25);
    BmpEngraver e(s, MaxS, 1000);
    EXPECT_NEAR(e.Values().resolution, 0.3125, 1e-12);
    EXPECT_NEAR(e.Values().runUp, 0.868056 + 0.625, 1e-6);
    EXPECT_DOUBLE_EQ(e.Values().powerScale, 10);
    EXPECT_DOUBLE_EQ(e.Values().noiseTolerance, 10);
    s.bidirectional = false;
    EXPECT_NEAR(BmpEngraver(s, MaxS, 1000).Values().runUp, 0.868056, 1e-6);
    // The delay stays a time: at 5000 mm/min the field shows 2.5.
    s.workFeed = 5000;
    EXPECT_DOUBLE_EQ(s.ShownDelay(), 2.5);
    // A shown 1.0 means an offset of 0.5 mm, and at 83.33 mm/s that takes 6 ms.
    s.SetShownDelay(1.0);
    EXPECT_DOUBLE_EQ(s.calibOffs, 6);
    // With no feed a distance cannot be turned into a time, so the stored delay has to stay at 6.
    s.workFeed = 0;
    s.SetShownDelay(9);
    EXPECT_DOUBLE_EQ(s.calibOffs, 6);
}

TEST(BmpEngraving, GridRulesAndCapsRefuseWithMessage)
{
    // The column count follows the picture's width but is held between m and 2m: 100 is raised to
    // 480, 700 is kept and 2000 is cut to 960. The rows come from the workpiece alone, 100 / 0.25
    // = 400, whatever the picture's height.
    BmpSettings s; // 150 × 100 mm, 0.3125 mm per sample: m = 480
    BmpEngraver e(s, MaxS, Accel);
    struct Row {
        int imageWidth, columns;
    } rows[] = {{100, 480}, {700, 700}, {2000, 960}};
    for (const Row& r : rows) {
        const auto g = e.SampleGrid(r.imageWidth, 50);
        EXPECT_EQ(g.columns, r.columns) << r.imageWidth;
        EXPECT_EQ(g.rows, 400);
        EXPECT_DOUBLE_EQ(g.pixelLength, 150.0 / r.columns);
    }
    std::string error;
    EXPECT_TRUE(e.Check(e.SampleGrid(4000, 3000), error)) << error;

    // The run-up divides by the acceleration, so zero must be refused with a message naming it.
    BmpEngraver still(s, MaxS, 0);
    EXPECT_FALSE(still.Check(still.SampleGrid(10, 10), error));
    EXPECT_NE(error.find("acceleration"), std::string::npos) << error;

    // 1 mm/min asks for 1.2 million samples per line.
    s.workFeed = 1;
    BmpEngraver slow(s, MaxS, Accel);
    std::string text;
    error.clear();
    EXPECT_FALSE(slow.Program(GreyRaster(4000, 3000), "/t/p.png", text, error));
    EXPECT_NE(error.find("at most 50000000"), std::string::npos) << error;
    EXPECT_TRUE(text.empty());
}

TEST(BmpEngraving, OutputBesidePictureNeverReplacesIt)
{
    // The suffix is added to the full name instead of replacing the extension, so the result
    // always differs from the picture's name.
    EXPECT_EQ(ProgramName::For("/t/drawing.png"), "/t/drawing.png.nc");
    EXPECT_EQ(ProgramName::For("drawing"), "drawing.nc");
    TempFolder folder;
    ASSERT_TRUE(folder.Create("bmp-out-"));
    const std::string picture = folder.Path() + "/x.nc";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before WriteFile is called.
    std::ofstream(picture) << "picture bytes";
    BmpEngraver e(Tiny(3, 1), MaxS, Accel);
    std::string error;
    // Source and target are the same path here, a pair that ProgramName::For cannot produce.
    EXPECT_FALSE(e.WriteFile(Picture({{B, B, W, W}}), picture, picture, error));
    EXPECT_NE(error.find("replace the picture"), std::string::npos) << error;
    std::ifstream in(picture);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "picture bytes");
}

TEST(BmpEngraving, ProgramsRunToTheEndOnTheSimulatedMachine)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("bmp-ncsim-"));
    LocaleScope de("de_DE.UTF-8"); // the decimal point holds under a comma locale
    struct Row {
        const char* name;
        int scan;
        bool both;
        int origin;
    } rows[] = {{"horizontal", BmpSettings::Horizontal, false, 0},
                {"horizontal_both", BmpSettings::Horizontal, true, 0},
                {"vertical_both", BmpSettings::Vertical, true, 1},
                {"diagonal", BmpSettings::Diagonal, false, 0},
                {"diagonal_both", BmpSettings::Diagonal, true, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        BmpSettings s = Tiny(3, 3);
        s.scanDir = r.scan;
        s.bidirectional = r.both;
        s.origin = r.origin;
        // A delay other than zero brings the offset into these runs: 10 ms at 100 mm/s is 1 mm.
        s.calibOffs = 10;
        BmpEngraver e(s, MaxS, Accel);
        // The raster takes its size from the grid because the scan direction changes it; a
        // vertical scan, for instance, needs 3 columns and 4 rows.
        const auto g = e.SampleGrid(4, 3);
        GreyRaster picture(g.columns, g.rows, W);
        // The pattern mixes full power, half power and blank pixels within a line. The bottom row
        // of the horizontal picture reads black, 128, white, black.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.columns; ++x)
                picture.At(x, y) = static_cast<std::uint8_t>((x + 2 * y) % 3 == 0 ? B : (x + y) % 2 ? 128 : W);
        const std::string source = folder.Path() + "/" + r.name + ".png";
        std::string error;
        ASSERT_TRUE(e.WriteFile(picture, source, ProgramName::For(source), error)) << error;
        std::ifstream in(ProgramName::For(source));
        std::stringstream program;
        program << in.rdbuf();
        EXPECT_EQ(program.str().find(','), std::string::npos);
        // The last entry of the simulator's output is the summary, which holds the result and the
        // final position.
        const nlohmann::json summary =
            NcsimRun::Run(DZ_NCSIM, DZ_NCSIM_PARAMS, ProgramName::For(source), folder.Path() + "/trace.json").back();
        ASSERT_TRUE(summary.is_object()) << program.str();
        ASSERT_EQ(summary["result"], "completed") << summary.dump() << "\n" << program.str();
        // G28 ends every program at the machine's reference point.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(summary["position"][i].get<double>(), 0, 1e-6) << summary.dump();
    }
}

} // namespace
