// The dispenser program: its exact bytes, the dot grid, the settings rules,
// and a run of the program on the simulated machine.
#include "import/DispenserWriter.h"
#include "import/DrawingImportOrder.h"
#include "import/GerberImportEntry.h"
#include "import/GerberImportUi.h"
#include "import/HpglImportEntry.h"

#include "parameters/MachineKinds.h"
#include "support/LocaleScope.h"
#include "support/NcsimRun.h"
#include "support/TempFolder.h"
#include "support/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Fixtures come from here: the golden program, the sample drawing and the simulator's parameters.
// The golden test also writes here when DZ_UPDATE_GOLDEN is set.
const std::string Data = DZ_TEST_DATA_DIR;

// Binary mode keeps the CR LF pairs, which the byte comparisons depend on. A file that cannot be
// opened gives an empty string, so a missing golden file shows up as a mismatch, not as a read
// error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at CR LF and drops the pair: "G54\r\n\r\nM30\r\n" gives "G54", "" and "M30". A lone LF
// stays inside its line and so fails the later comparison. Text after the last CR LF is not
// returned; it is reported as a test failure while the caller goes on.
std::vector<std::string> Lines(const std::string& program)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The condition sets end before the body reads it. Stepping by two passes the CR and the LF,
    // so start equals the program's size exactly when the text ends in CR LF.
    for (std::size_t end; (end = program.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(program.substr(start, end - start));
    EXPECT_EQ(start, program.size()) << "text after the last CR LF";
    return out;
}

// Pads of 1 x 1, 2 x 1, 1.2 x 1.2 and one whose aperture is not defined.
struct Board {
    std::vector<GerberAperture> apertures{{10, 1, 1, 1}, {11, 1, 2, 1}, {12, 0, 1.2, 1.2}};
    // The third number is a position in the aperture list, not a D code: 0 picks D10. Position 7
    // lies past the three entries, which makes the last pad the undefined one.
    std::vector<GerberPad> pads{{10, 20, 0}, {15, 20, 1}, {20, 25, 2}, {30, 5, 7}};
};

// Both values are 0 by default, which leaves out the back-off moves after the dots. Setting them
// brings those lines into the program, and the two different values can be told apart in the
// output.
DispenserSettings Retracting()
{
    DispenserSettings s;
    s.dotRetract = 5;
    s.retract = 30;
    return s;
}

TEST(DispenserWriter, ProgramMatchesGoldenBytesInEveryLocale)
{
    Board b;
    const std::string program = DispenserWriter(Retracting(), b.apertures).Program(b.pads);
    const std::string golden = Data + "/gerber/dispenser.nc";
    // With the variable set, the golden file is replaced first and the comparison below then
    // checks the program against itself, so such a run proves nothing about the bytes. The
    // temporary stream closes at the end of the statement, before the file is read back.
    if (std::getenv("DZ_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << program;
    EXPECT_EQ(program, ReadFile(golden));
    // The umlauts must be written as UTF-8. The literal in the next check is split after \xBC
    // because a hex escape takes in all hex digits that follow, and the "c" of "ckw" would be one.
    EXPECT_NE(program.find("Kan\xC3\xBCle putzen)\r\n"), std::string::npos);
    EXPECT_NE(program.find("(Dispenser r\xC3\xBC"
                           "ckw\xC3\xA4rts)\r\n"),
              std::string::npos);
    // German number formatting would turn 10.000 into 10,000, which the controller's program must
    // not contain. On a system without this locale the check is passed over without a failure.
    LocaleScope de("de_DE.UTF-8");
    if (de.Ok()) {
        EXPECT_EQ(DispenserWriter(Retracting(), b.apertures).Program(b.pads), program);
    }
}

// The heights are measured from the machine's zero, with the board's thickness added: dispensing
// at 1.600 + 0.210 = 1.810 and travelling at 1.600 + 2.000 = 3.600. The dispenser axis alternates
// between A20 and A0, so a run of dots does not carry it ever further in one direction.
TEST(DispenserWriter, DefaultsGiveTheHeightsAndDispenserMoves)
{
    const std::vector<GerberAperture> apertures{{10, 1, 1, 1}};
    // The same pad is given twice on purpose: both are written, with no merging of duplicates, and
    // the second dot shows the axis going back from 20 to 0.
    const auto lines = Lines(DispenserWriter(DispenserSettings(), apertures).Program({{10, 20, 0}, {10, 20, 0}}));
    // With no retract per dot, the #O3 direction output is switched only in the header and at the
    // end. The two closing G0 A0 lines are the final retract with a length of 0.
    const std::vector<std::string> expected{"(Gerberfile Importfilter for Dodizor)",
                                            "(Pasten-Dispenser)",
                                            "%",
                                            "G54",
                                            "G0Z20",
                                            "M6 T01",
                                            "G79 (Werkzeuglaenge vermessen)",
                                            "G43",
                                            "#O3=1 (Dispenser Richtung)",
                                            "#O8=1 (Druckluft)",
                                            "G0 A=A+50",
                                            "G0 A=A-50",
                                            "G0 A=A-0",
                                            "M01 (Warten auf Benutzer, Kan\xC3\xBCle putzen)",
                                            "G0 Z3.600",
                                            "G0 X10.000 Y20.000",
                                            "G1 Z1.810 F5000",
                                            "G1 A20 F3000",
                                            "G0 Z3.600",
                                            "G0 X10.000 Y20.000",
                                            "G1 Z1.810 F5000",
                                            "G1 A0 F3000",
                                            "G0 Z3.600",
                                            "#O8=0 (Druckluft aus)",
                                            "G0 Z50",
                                            "#O3=0 (Dispenser r\xC3\xBC"
                                            "ckw\xC3\xA4rts)",
                                            "G0 A0",
                                            "G0 A0",
                                            "",
                                            "M30",
                                            ""};
    EXPECT_EQ(lines, expected);
}

// One pad size and needle with the expected grid. Neighbouring dots lie 1.5 needle diameters
// apart, and the first is offset by half the grid's span: a 2 x 1 pad with needle 0.3 has four
// dots in a row, three gaps of 0.45 make 1.35, and half of that is 0.675.
struct GridCase {
    double width, height, needle;
    std::vector<std::string> start; // the lines after the pad's position
    int dots;
};

class DotGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(DotGrid, IsCentredOnThePad)
{
    const GridCase& c = GetParam();
    DispenserSettings s;
    // The value goes straight to the writer without a check by InvalidField, which is how the
    // needle of 0 in the last case gets through. That case expects a single dot in the pad's
    // centre.
    s.needleDiameter = c.needle;
    const std::vector<GerberAperture> apertures{{10, 1, c.width, c.height}};
    const auto lines = Lines(DispenserWriter(s, apertures).Program({{0, 0, 0}}));
    const auto pad = std::find(lines.begin(), lines.end(), "G0 X0.000 Y0.000");
    // The lines after the pad are read through this iterator, so the test has to stop here if the
    // position was not found.
    ASSERT_NE(pad, lines.end());
    // Reading past the found line stays inside the list, because the program's closing lines
    // follow the last pad.
    for (std::size_t i = 0; i < c.start.size(); ++i)
        EXPECT_EQ(pad[static_cast<std::ptrdiff_t>(i) + 1], c.start[i]) << i;
    // Finding the text at position 0 means "starts with". One such line stands for one dot here
    // because the default retract per dot is 0; with a retract there would be two for each dot.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("G1 A", 0) == 0; }),
              c.dots);
}

INSTANTIATE_TEST_SUITE_P(Pads, DotGrid,
                         ::testing::Values(GridCase{1, 1, 0.3, {"G1 Z1.810 F5000"}, 1},
                                           GridCase{
                                               2, 1, 0.3, {"G0 X=X-0.675 Y=Y-0.000", "#10=X", "G1 Z1.810 F5000"}, 4},
                                           GridCase{1.2, 1.2, 0.3, {"G0 X=X-0.225 Y=Y-0.225", "#10=X"}, 4},
                                           GridCase{0.4, 0.4, 0.1, {"G0 X=X-0.075 Y=Y-0.075", "#10=X"}, 4},
                                           GridCase{1.5, 0.4, 0.3, {"G0 X=X-0.450 Y=Y-0.000", "#10=X"}, 3},
                                           GridCase{5, 5, 0, {"G1 Z1.810 F5000"}, 1}));

// Both rows run in the same direction. #10 holds the X of the first column, so the second row
// starts with X=#10 and Y+0.450. Relative steps alone would leave it at the right-hand column
// where the first row ended.
TEST(DotGrid, RowsReturnToTheFirstColumn)
{
    const std::vector<GerberAperture> apertures{{10, 1, 1.2, 1.2}};
    const auto lines = Lines(DispenserWriter(DispenserSettings(), apertures).Program({{0, 0, 0}}));
    std::vector<std::string> moves;
    // A pad's own position is written as "G0 X0.000", without the equals sign, so the filter keeps
    // the moves within the grid and drops the travel to the pad.
    for (const auto& l : lines)
        if (l.rfind("G0 X=", 0) == 0)
            moves.push_back(l);
    EXPECT_EQ(moves, (std::vector<std::string>{"G0 X=X-0.225 Y=Y-0.225", "G0 X=X+0.450", "G0 X=#10 Y=Y+0.450",
                                               "G0 X=X+0.450"}));
}

// Follows the A axis through four dots of 20 with a retract of 5. Dot 2 goes from -10 to 10 and
// backs off to 5; dot 3 goes from 5 to -15 and backs off to -10. The final retract of 30 is split
// into two moves of 15, from 5 to -10 and back to 5.
TEST(DispenserWriter, DotRetractAndFinalRetract)
{
    const std::vector<GerberAperture> apertures{{11, 1, 2, 1}};
    auto lines = Lines(DispenserWriter(Retracting(), apertures).Program({{0, 0, 0}}));
    std::vector<std::string> a;
    // Keeps the direction output and the A moves, in program order. The order matters: #O3 has to
    // change before the move that it applies to.
    for (const auto& l : lines)
        if (l.rfind("#O3", 0) == 0 || l.rfind("G1 A", 0) == 0 || l.rfind("G0 A", 0) == 0)
            a.push_back(l);
    const std::vector<std::string> expected{"#O3=1 (Dispenser Richtung)",
                                            "G0 A=A+50",
                                            "G0 A=A-50",
                                            "G0 A=A-5", // header
                                            "G1 A-15 F3000",
                                            "#O3=0",
                                            "G1 A-10 F3000", // dot 1
                                            "#O3=1",
                                            "G1 A10 F3000",
                                            "#O3=0",
                                            "G1 A5 F3000", // dot 2
                                            "#O3=1",
                                            "G1 A-15 F3000",
                                            "#O3=0",
                                            "G1 A-10 F3000", // dot 3
                                            "#O3=1",
                                            "G1 A10 F3000",
                                            "#O3=0",
                                            "G1 A5 F3000", // dot 4
                                            "#O3=0 (Dispenser r\xC3\xBC"
                                            "ckw\xC3\xA4rts)",
                                            "G0 A-10",
                                            "G0 A5"};
    EXPECT_EQ(a, expected);
}

struct FieldCase {
    // Becomes part of the test's name, for which GoogleTest accepts letters, digits and
    // underscores and needs a different value in each case.
    const char* name;
    void (*change)(DispenserSettings&);
    // The label of the field expected to be refused, spelled exactly as the settings spell it;
    // empty when the settings are usable.
    const char* invalid;
};

class DispenserFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DispenserFields, NameTheFirstUnusableField)
{
    DispenserSettings s;
    GetParam().change(s);
    EXPECT_EQ(s.InvalidField(), GetParam().invalid);
}

// The cases sit on the limits. Dispensing at height 0 is allowed, but travelling must be higher
// than dispensing, so a travel height equal to the default 0.21 is refused. Needle diameter and
// dot size must be above 0. Retract and board height may be negative.
INSTANTIATE_TEST_SUITE_P(
    Rules, DispenserFields,
    ::testing::Values(
        FieldCase{"Defaults", [](DispenserSettings&) {}, ""},
        FieldCase{"NeedleZero", [](DispenserSettings& s) { s.needleDiameter = 0; }, "Needle Diameter"},
        FieldCase{"NeedleNegative", [](DispenserSettings& s) { s.needleDiameter = -0.1; }, "Needle Diameter"},
        FieldCase{"DispenseBelowBoard", [](DispenserSettings& s) { s.dispensingHeight = -0.01; }, "Z-Heigth G1"},
        FieldCase{"DispenseOnBoard", [](DispenserSettings& s) { s.dispensingHeight = 0; }, ""},
        FieldCase{"TravelAtDispense", [](DispenserSettings& s) { s.travelHeight = 0.21; }, "Z-Heigth G0"},
        FieldCase{"DotSizeZero", [](DispenserSettings& s) { s.dotSize = 0; }, "Dispenser Dot Size"},
        FieldCase{"DotSpeedNegative", [](DispenserSettings& s) { s.dotSpeed = -1; }, "Dot Speed"},
        FieldCase{"NegativeRetractsAllowed",
                  [](DispenserSettings& s) {
                      s.retract = -4;
                      s.approach = 0;
                      s.boardHeight = -3;
                  },
                  ""}),
    [](const auto& c) { return std::string(c.param.name); });

// Pins the order of the fields, their default values and the decimals of each: the needle has two,
// the heights have three, and the whole numbers have no separator.
TEST(DispenserFields, TextsUseTheGivenSeparator)
{
    DispenserSettings s;
    std::vector<std::string> texts;
    for (const auto& f : DispenserSettings::Fields())
        texts.push_back(s.Text(f, ','));
    EXPECT_EQ(texts, (std::vector<std::string>{"1,600", "0,30", "0,210", "2,000", "20", "0", "3000", "100", "0"}));
}

// A program may grow to 100 times its drawing's size, at least 1 MB and at
// most 1 GB: one 300 mm pad (about 24 MB of dots) is refused for a small
// drawing, with the size it may not exceed, and written for a large one.
TEST(DispenserWriter, AProgramFarLargerThanItsDrawingIsRefusedWithTheSize)
{
    const std::vector<GerberAperture> apertures{{10, 1, 300, 300}};
    const std::vector<GerberPad> pads{{0, 0, 0}};
    // The limits follow from the drawing's size: 59 bytes times 100 is 5900, so the 1 MB minimum
    // applies; 100,000 bytes give 10 MB, still too little; 1,000,000 bytes give 100 MB, which is
    // enough.
    struct Case {
        std::uint64_t drawing;
        const char* refusal; // empty: written
    } cases[] = {
        {59, "larger than 1.0 MB, the most a drawing of 59 bytes may give"},
        {100000, "larger than 10.0 MB, the most a drawing of 100.0 kB may give"},
        {1000000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        ProgramBudget budget(c.drawing);
        // Filled beforehand to show that a refusal empties the caller's text, so that neither old
        // content nor half a program can be taken for a result.
        std::string text = "left over";
        const bool written = DispenserWriter(DispenserSettings(), apertures).Program(pads, budget, text);
        EXPECT_EQ(written, *c.refusal == 0);
        if (written) {
            // Makes sure the accepted program really exceeds the two smaller limits; otherwise the
            // refusals above would not be due to its size.
            EXPECT_GT(text.size(), 20'000'000u);
            continue;
        }
        EXPECT_TRUE(text.empty());
        EXPECT_NE(budget.Reason().find(c.refusal), std::string::npos) << budget.Reason();
    }
    // 20 GB times 100 would be 2 TB, so the upper limit of 1 GB applies.
    EXPECT_EQ(ProgramBudget::LimitFor(20'000'000'000), 1'000'000'000u);
}

TEST(DispenserWriter, ProgramRunsOnTheSimulatedMachine)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("gerber-ncsim-"));
    Board b;
    const std::string path = folder.Path() + "/paste.nc";
    std::string error;
    // The simulator reads a file, so this also covers WriteFile. Without the file the run below
    // would have no meaning, hence the fatal check.
    ASSERT_TRUE(DispenserWriter::WriteFile(path, DispenserWriter(Retracting(), b.apertures).Program(b.pads), error))
        << error;
    const auto run = NcsimRun::Run(DZ_NCSIM, Data + "/gerber/ncsim-params", path, folder.Path() + "/trace.json");
    ASSERT_FALSE(run.empty());
    // The summary is the last entry of the run, which is why an empty result has to stop the test
    // first. The check for an object comes before the lookups by key for the same reason.
    const auto& summary = run.back();
    ASSERT_TRUE(summary.is_object()) << summary.dump();
    ASSERT_EQ(summary["result"], "completed") << summary.dump();
    // Ends at the last pad, lifted, with A after nine dots and two retract steps.
    const std::vector<double> end{30, 5, 50, -10};
    // The positions are in the order X, Y, Z, A. The board gives 1 + 4 + 4 dots, and the undefined
    // aperture adds none although its pad is still travelled to. After an odd number of dots A
    // stands at -10, and the two retract moves take it to 5 and back to -10.
    for (std::size_t i = 0; i < end.size(); ++i)
        EXPECT_NEAR(summary["position"][i].get<double>(), end[i], 1e-6) << summary.dump();
}

// Stands in for the operator: it answers from preset fields and records what it was asked, so a
// test can check both the result and which questions came up.
class FakeUi : public GerberImportUi {
public:
    bool RunSettings(void*, DispenserSettings& settings) override
    {
        ++runs;
        // Differs from the default of 0.3 so that the program shows whether the dialog's values
        // were used. A cancelled dialog leaves the settings as they were.
        if (ok)
            settings.needleDiameter = 0.5;
        return ok;
    }
    void ShowMessages(void*, const std::string& text) override { shown.push_back(text); }
    std::string ChooseProgramPath(void*, const std::string& drawing) override
    {
        asked.push_back(drawing);
        return place;
    }
    bool ok = true;
    int runs = 0;
    std::vector<std::string> shown;
    std::string place; // the operator's choice; empty: cancelled
    std::vector<std::string> asked;
};

struct ClaimCase {
    const char* name;
    // A std::string and not a plain pointer, because the Binary case holds a zero byte; its length
    // of 14 is given so that the text does not end after "%FS".
    std::string text;
    int score;
};

class GerberClaim : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(GerberClaim, ClaimsFilesWithFormatOrUnitBlocks)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("gerber-claim-"));
    // The name has no extension, so the score can come from the content alone.
    const std::string path = folder.Path() + "/file";
    std::ofstream(path, std::ios::binary) << GetParam().text;
    EXPECT_EQ(GerberImportEntry(path).CheckFile(), GetParam().score);
}

// The format or unit word counts only between percent signs: FSLAX24Y24 without them scores 0. It
// need not be the first word of its block, as the case with a macro word before it shows.
INSTANTIATE_TEST_SUITE_P(Files, GerberClaim,
                         ::testing::Values(ClaimCase{"Format", "G04 board*\n%FSLAX24Y24*%\nX1Y1D03*\n", 100},
                                           ClaimCase{"UnitOnly", "%MOIN*%\n", 100},
                                           ClaimCase{"AfterMacroWord", "%AMX*MOMM*%\n", 100},
                                           ClaimCase{"Hpgl", "IN;SP1;PU0,0;PD100,100;", 0},
                                           ClaimCase{"FormatInDataBlock", "FSLAX24Y24*\nX1Y1D03*\n", 0},
                                           ClaimCase{"Dxf", "0\nSECTION\n2\nENTITIES\n0\nEOF\n", 0},
                                           ClaimCase{"Binary", std::string("%FS\0LAX24Y24*%", 14), 0},
                                           ClaimCase{"Empty", "", 0}),
                         [](const auto& c) { return std::string(c.param.name); });

// A folder holding copies of the fixture board.
class GerberImportEntryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Create("gerber-import-")); }
    // Works on a copy because the import writes its program beside the drawing, which would
    // otherwise land in the test data. Copying onto an existing name throws, so use a new name for
    // each copy within a test. Inside this fixture the name hides the struct Board.
    std::string Board(const std::string& name)
    {
        const std::string path = folder.Path() + "/" + name;
        std::filesystem::copy_file(Data + "/gerber/paste.gbr", path);
        return path;
    }
    TempFolder folder;
};

TEST_F(GerberImportEntryTest, ImportWritesBesideTheFileAfterShowingMessagesOnce)
{
    const std::string path = Board("paste.gbr");
    FakeUi ui;
    GerberImportEntry entry(path, &ui);
    ASSERT_EQ(entry.CheckFile(), 100);
    ASSERT_TRUE(entry.Import(nullptr)) << entry.LastError();
    // The ending is added to the full name and does not replace .gbr, so the program is
    // paste.gbr.nc.
    EXPECT_EQ(entry.GetOutputFileName(), path + ".nc");
    EXPECT_TRUE(ui.asked.empty()) << "the file's folder takes the program";
    ASSERT_EQ(ui.shown.size(), 1u); // the macro aperture D13
    EXPECT_NE(ui.shown[0].find("D13"), std::string::npos);
    const auto& pads = entry.Parser().Pads();
    ASSERT_EQ(pads.size(), 4u);
    // The needle of 0.5 puts the dots 0.75 apart, and half of that single gap is the 0.375 looked
    // for below. The default needle would give 0.675.
    const std::string program = ReadFile(path + ".nc");
    // Needle 0.5 from the dialog: a 2 x 1 pad takes 2 dots, offset 0.375.
    EXPECT_NE(program.find("G0 X15.000 Y20.000\r\nG0 X=X-0.375 Y=Y-0.000\r\n"), std::string::npos);
    EXPECT_NE(program.find("G0 X30.000 Y5.000\r\n"), std::string::npos);
}

TEST_F(GerberImportEntryTest, DrawingImportReachesGerberAfterThePlotImporter)
{
    const std::string gerber = Board("paste.gbr");
    // The plot importer has to turn the drawing down itself, since the Gerber importer is reached
    // after it.
    EXPECT_EQ(HpglImportEntry(gerber).CheckFile(), 0);
    const auto claimed = DrawingImportOrder::Claim(gerber, {});
    ASSERT_NE(claimed, nullptr);
    // Claim hands back a base pointer; the cast tells which importer took the file. For a file
    // that none of them recognises the pointer is null, as checked further down.
    EXPECT_NE(dynamic_cast<GerberImportEntry*>(claimed.get()), nullptr);

    const std::string plot = folder.Path() + "/plot.plt";
    std::ofstream(plot) << "IN;SP1;PU0,0;PD100,0,100,100,0,100,0,0;PU;SP0;";
    const auto plotter = DrawingImportOrder::Claim(plot, {});
    ASSERT_NE(plotter, nullptr);
    EXPECT_NE(dynamic_cast<HpglImportEntry*>(plotter.get()), nullptr);

    const std::string other = folder.Path() + "/notes.txt";
    std::ofstream(other) << "nothing to import\n";
    EXPECT_EQ(DrawingImportOrder::Claim(other, {}), nullptr);

    EXPECT_TRUE(DrawingImportOrder::OpensHotwireDialog(MachineKinds::FoamCutter));
    EXPECT_FALSE(DrawingImportOrder::OpensHotwireDialog(0));
}

TEST_F(GerberImportEntryTest, CancelWritesNothing)
{
    const std::string path = Board("paste.gbr");
    FakeUi ui;
    ui.ok = false;
    GerberImportEntry entry(path, &ui);
    ASSERT_EQ(entry.CheckFile(), 100);
    EXPECT_FALSE(entry.Import(nullptr));
    // The dialog did open once, so the missing program is due to the cancel and not to an earlier
    // refusal.
    EXPECT_EQ(ui.runs, 1);
    // Until a program has been written, the output name remains the drawing's own path. Callers
    // can therefore not be led to a file that does not exist.
    EXPECT_EQ(entry.GetOutputFileName(), path);
    EXPECT_FALSE(std::filesystem::exists(path + ".nc"));
}

// A file in a folder that takes no new file: the operator says where its
// program goes; a cancel there writes nothing.
TEST_F(GerberImportEntryTest, AFileInAReadOnlyFolderHasItsProgramWhereTheOperatorChooses)
{
    const std::string shelf = folder.Path() + "/shelf", other = folder.Path() + "/other";
    std::filesystem::create_directories(shelf);
    std::filesystem::create_directories(other);
    const std::string path = shelf + "/paste.gbr";
    std::filesystem::copy_file(Data + "/gerber/paste.gbr", path);
    // Must come after the drawing is copied in, because from here on the folder is meant to refuse
    // new files. Where it still accepts them, the case cannot be produced and the test is skipped.
    const UnwritableFolder readOnly(shelf);
    if (!readOnly.Holds())
        GTEST_SKIP() << "no folder here refuses new files";
    // The cancel comes first and the real choice second, on the same drawing. The count at the end
    // would thus also reveal a file left behind by the cancelled round.
    for (const std::string& place : {std::string(), other + "/paste.nc"}) {
        FakeUi ui;
        ui.place = place;
        GerberImportEntry entry(path, &ui);
        ASSERT_EQ(entry.CheckFile(), 100);
        EXPECT_EQ(entry.Import(nullptr), !place.empty()) << entry.LastError();
        EXPECT_EQ(ui.runs, 1);
        EXPECT_EQ(ui.asked, std::vector<std::string>{path});
        EXPECT_EQ(entry.GetOutputFileName(), place.empty() ? path : place);
        EXPECT_FALSE(std::filesystem::exists(path + ".nc"));
    }
    EXPECT_NE(ReadFile(other + "/paste.nc").find("G0 X30.000 Y5.000\r\n"), std::string::npos);
    // A default-made iterator marks the end, so this counts the folder's entries: the program and
    // nothing else, such as a leftover temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), {}), 1);
}

// A layer from which no pad was read makes no program: the operator is told
// so, with what was left out of it, on every way in.
TEST_F(GerberImportEntryTest, ALayerWithoutPadsIsRefusedNamingWhatWasLeftOut)
{
    struct Row {
        const char* name;
        const char* text;
        const char* leftOut; // null: nothing was left out
    };
    // In the first layer both D03 flashes come after the switch to clear polarity, so no pad is
    // read and the message counts 2 flashes. The second layer draws nothing at all, so its message
    // must have no "Left out:" part.
    const Row rows[] = {
        {"clear", "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%LPC*%\nD10*\nX1Y1D03*\nX5Y5D03*\nM02*\n",
         "Clear polarity (%LPC): 2 flashes"},
        {"empty", "%FSLAX24Y24*%\n%MOMM*%\nM02*\n", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = folder.Path() + "/" + r.name + ".gbr";
        std::ofstream(path, std::ios::binary) << r.text;
        FakeUi ui;
        GerberImportEntry entry(path, &ui);
        ASSERT_EQ(entry.CheckFile(), 100);
        EXPECT_FALSE(entry.Import(nullptr));
        EXPECT_EQ(ui.runs, 0) << "no settings for a program that cannot be";
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].rfind("Nothing to dispense in this drawing: no pad was read.", 0), 0u) << ui.shown[0];
        EXPECT_EQ(ui.shown[0].find("Left out:") != std::string::npos, r.leftOut != nullptr) << ui.shown[0];
        if (r.leftOut != nullptr) {
            EXPECT_NE(ui.shown[0].find(r.leftOut), std::string::npos) << ui.shown[0];
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".nc"));

        // The second way in: no user interface and a direct Convert. The default settings are
        // valid, so the refusal comes from the missing pads, and LastError must carry the same
        // text that the operator was shown.
        GerberImportEntry direct(path);
        EXPECT_FALSE(direct.Convert(DispenserSettings()));
        EXPECT_EQ(direct.LastError(), ui.shown[0]);
        EXPECT_FALSE(std::filesystem::exists(path + ".nc"));
    }
}

TEST_F(GerberImportEntryTest, RefusedFormatOrUnwritableFolderWritesNothing)
{
    const std::string incremental = folder.Path() + "/inc.gbr";
    std::ofstream(incremental) << "%FSLIX24Y24*%\n%ADD10C,0.5*%\nD10*\nX1Y1D03*\n";
    FakeUi ui;
    GerberImportEntry refused(incremental, &ui);
    // An incremental drawing is still recognised as Gerber with the full score. It is refused
    // later, in Import, so that the operator gets the reason and not merely an unknown file; the
    // settings dialog stays closed.
    ASSERT_EQ(refused.CheckFile(), 100);
    EXPECT_FALSE(refused.Import(nullptr));
    EXPECT_EQ(ui.runs, 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0], GERBER_Parser::Incremental);
    EXPECT_FALSE(std::filesystem::exists(incremental + ".nc"));

    // A missing file, and a folder in the program's place, fail with a reason.
    GerberImportEntry missing(folder.Path() + "/gone.gbr");
    EXPECT_FALSE(missing.Convert(DispenserSettings()));
    EXPECT_NE(missing.LastError().find("gone.gbr"), std::string::npos);
    const std::string blocked = Board("blocked.gbr");
    // A folder that takes the program's name, with something inside so that it cannot simply be
    // removed or replaced by a file. The check on "keep" below shows that the failed write left it
    // untouched.
    std::filesystem::create_directories(blocked + ".nc/keep");
    GerberImportEntry cannotWrite(blocked);
    EXPECT_FALSE(cannotWrite.Convert(DispenserSettings()));
    EXPECT_FALSE(cannotWrite.LastError().empty());
    EXPECT_EQ(cannotWrite.GetOutputFileName(), blocked);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.Path() + "/blocked.gbr.nc")->path().filename(), "keep");

    const std::string board = Board("paste.gbr");
    GerberImportEntry badSettings(board);
    DispenserSettings s;
    // Convert has to check the settings itself, since no dialog has done so on this path. The
    // error names the field by its label, and no program is written.
    s.dispensingHeight = -1;
    EXPECT_FALSE(badSettings.Convert(s));
    EXPECT_NE(badSettings.LastError().find("Z-Heigth G1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(board + ".nc"));
}

} // namespace
