// Reading drawings into the post processor: which entities are taken, how
// blocks, mirrored arcs and paper space come out, and what is refused.
#include "DxfTestFiles.h"

#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "import/DXF_Parser.h"
#include "import/DrawingImportOrder.h"
#include "import/ProgramBudget.h"
#include "import/SegmentEditor.h"
#include "support/MallocCounter.h"
#include "support/MemorySink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using PP = PostProcessor;
using namespace DxfTestFiles;

const PP::tLayer& LayerOf(DXF_Parser& p, const std::string& name)
{
    PP& pp = p.GetPostProcessor();
    const int i = pp.GetLayerIndex(name);
    return pp.m_layers[static_cast<std::size_t>(i)];
}

int ElementCount(const PP::tLayer& layer)
{
    int n = 0;
    for (const auto& s : layer.m_segments)
        n += static_cast<int>(s.m_elements.size());
    return n;
}

// Centre and radius of every arc and circle of a layer, rounded to 1e-6.
std::set<std::tuple<long, long, long>> Circles(const PP::tLayer& layer)
{
    std::set<std::tuple<long, long, long>> out;
    for (const auto& s : layer.m_segments)
        for (const auto& e : s.m_elements)
            if (e.m_kind == PP::ELEM_ARC || e.m_kind == PP::ELEM_CIRCLE)
                out.emplace(std::lround(e.m_centre.x * 1e6), std::lround(e.m_centre.y * 1e6),
                            std::lround(e.m_radius * 1e6));
    return out;
}

std::tuple<long, long, long> C(double x, double y, double r)
{
    return {std::lround(x * 1e6), std::lround(y * 1e6), std::lround(r * 1e6)};
}

// Keeps the import filter's log lines of a test.
class ImportLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mask = LogFilter::GetMask();
        m_level = LogFilter::GetLevel();
        LogFilter::SetMask(LogImportFilter);
        LogFilter::SetLevel(LogDebug);
        m_previous = LogSink::Install(&m_sink);
    }
    void TearDown() override
    {
        LogFilter::SetMask(m_mask);
        LogFilter::SetLevel(m_level);
        LogSink::Install(m_previous);
    }
    int m_mask = 0, m_level = 0;
    LogSink* m_previous = nullptr;
    MemorySink m_sink;
};

using DxfParserLog = ImportLog;

TEST_F(DxfParserLog, LinesPointsAndTheAuxiliaryLineRule)
{
    DXF_Parser p(Path("lines_r12.dxf"));
    ASSERT_EQ(p.CheckFile(), 100);
    EXPECT_TRUE(m_sink.Contains("Hilfslinie (0.000, 25.000) (70.000, 25.000) ignoriert"));
    const auto& outline = LayerOf(p, "Outline");
    // Four lines and the arc with line type AXES; the AXES line is gone.
    EXPECT_EQ(ElementCount(outline), 5);
    for (const auto& s : outline.m_segments)
        for (const auto& e : s.m_elements)
            EXPECT_FALSE(e.m_kind == PP::ELEM_LINE && e.m_start.y == 25 && e.m_end.y == 25);
    EXPECT_EQ(Circles(outline), (std::set{C(35, 40, 10)}));
    // A layer named AXES is cut when its line type is not.
    EXPECT_EQ(ElementCount(LayerOf(p, "AXES")), 1);
    EXPECT_EQ(LayerOf(p, "Holes").m_points.size(), 2u);
    EXPECT_TRUE(p.Skipped().empty());
    EXPECT_FALSE(p.GetPostProcessor().IsTangentialMode());
}

TEST_F(DxfParserLog, PolylinesAreTakenAndOtherKindsCounted)
{
    DXF_Parser p(Path("shapes_r2000.dxf"));
    ASSERT_EQ(p.CheckFile(), 100);
    EXPECT_TRUE(m_sink.Contains("DXF: 1 SPLINE left out"));
    const auto& contour = LayerOf(p, "Contour");
    // Closed LWPOLYLINE of four vertices (one bulge) and a circle.
    EXPECT_EQ(ElementCount(contour), 5);
    int closed = 0;
    for (const auto& s : contour.m_segments)
        closed += s.m_closed ? 1 : 0;
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(ElementCount(LayerOf(p, "Open")), 2);
    const std::map<std::string, int> skipped{{"ELLIPSE", 1}, {"SPLINE", 1}, {"TEXT", 1}};
    EXPECT_EQ(p.Skipped(), skipped);
    EXPECT_EQ(p.SkippedText(), "ELLIPSE: 1, SPLINE: 1, TEXT: 1");
}

// Every entity taken leaves its trace at debug level, as it was stored.
TEST_F(DxfParserLog, EveryEntityTakenLeavesItsTrace)
{
    struct Case {
        const char* file;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {"lines_r12.dxf", {"LINE (", "ARC C(", "POINT    (", "PP: Line added to end of segment: ", "PP: Point added."}},
        {"shapes_r2000.dxf",
         {"VERTEX   (", "PP: Vertex added.", "CIRCLE   (", "PPclose: PolyLine contains 4 elements.",
          "PP: closing PolyLine on Layer ", "PP: tPolyLine::Start.", "PP: tPolyLine::Add. Started?:1",
          "PP: tPolyLine::Stopp.", "PP-PolyArc: Seg ", "PP-PolyLine: Seg "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_sink.lines.clear();
        DXF_Parser p(Path(c.file));
        ASSERT_EQ(p.CheckFile(), 100);
        for (const std::string& trace : c.traces)
            EXPECT_TRUE(m_sink.Contains(trace)) << trace;
    }
}

// Writing the program traces each move as it was written, and each layer of holes.
TEST_F(DxfParserLog, WritingTracesEveryMoveAndTheDrillLayers)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dxf_write_trace"));
    struct Case {
        const char* file;
        std::vector<std::string> traces;
    };
    const Case cases[] = {
        {"lines_r12.dxf", {"Line X: ", "Arc, X: ", "Processing Drill Data."}},
        {"shapes_r2000.dxf", {"Polyline X: ", "PolyArc, X: ", "Circle to X: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string copy = folder.Path() + "/" + c.file;
        std::filesystem::copy_file(Path(c.file), copy, std::filesystem::copy_options::overwrite_existing);
        DXF_Parser p(copy);
        ASSERT_EQ(p.CheckFile(), 100);
        m_sink.lines.clear();
        ASSERT_TRUE(p.GetPostProcessor().WriteNcFile(copy, false, 0));
        for (const std::string& trace : c.traces)
            EXPECT_TRUE(m_sink.Contains(trace)) << trace;
    }
}

// Writing names each layer of contours and each segment it reaches: one the
// editor switched off is skipped, one given own values says so.
TEST_F(DxfParserLog, WritingNamesEveryLayerAndSegment)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dxf_segment_trace"));
    const std::string copy = folder.Path() + "/segments_r12.dxf";
    std::filesystem::copy_file(Path("segments_r12.dxf"), copy, std::filesystem::copy_options::overwrite_existing);
    DXF_Parser p(copy);
    ASSERT_EQ(p.CheckFile(), 100);
    SegmentEditor editor(p.GetPostProcessor());
    ASSERT_TRUE(editor.Select(0));
    const int offLayer = editor.SelectedLayer();
    const int offSegment = editor.SelectedSegment();
    editor.SetEnabled(false);
    ASSERT_TRUE(editor.Select(1));
    const int ownLayer = editor.SelectedLayer();
    const int ownSegment = editor.SelectedSegment();
    editor.SetOwnValues(true);
    const auto& own = p.GetPostProcessor()
                          .m_layers.at(static_cast<std::size_t>(ownLayer))
                          .m_segments.at(static_cast<std::size_t>(ownSegment));
    m_sink.lines.clear();
    ASSERT_TRUE(p.GetPostProcessor().WriteNcFile(copy, false, 0));
    const auto named = [](int layer, int segment) {
        return "Layer: " + std::to_string(layer) + ", Segment: " + std::to_string(segment);
    };
    for (const std::string& trace :
         {std::string("Processing Vector Data"), named(offLayer, offSegment), std::string("skipped"),
          named(ownLayer, ownSegment), "Segment contains: " + std::to_string(own.m_elements.size()) + " elements",
          std::string("Segment contains his own values")})
        EXPECT_TRUE(m_sink.Contains(trace)) << trace;
    EXPECT_EQ(m_sink.Count("Segment contains his own values"), 1u);
    EXPECT_EQ(m_sink.Count("skipped"), 1u);
}

// Joining whole segments names each open segment it tries.
TEST_F(DxfParserLog, OptimizingNamesTheSegmentsItTries)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dxf_optimize"));
    // The third line joins the first while read; the second is joined to them only by the optimisation.
    std::string entities;
    for (const auto& [x1, x2] : {std::pair{0, 10}, std::pair{20, 30}, std::pair{10, 20}})
        entities += "0\nLINE\n8\nCut\n10\n" + std::to_string(x1) + "\n20\n0\n30\n0\n11\n" + std::to_string(x2) +
                    "\n21\n0\n31\n0\n";
    const std::string path = folder.Path() + "/three.dxf";
    std::ofstream(path) << "0\nSECTION\n2\nENTITIES\n" << entities << "0\nENDSEC\n0\nEOF\n";
    DXF_Parser p(path);
    ASSERT_EQ(p.CheckFile(), 100);
    PP& pp = p.GetPostProcessor();
    const int layer = pp.GetLayerIndex("Cut");
    ASSERT_GE(layer, 0);
    ASSERT_EQ(pp.m_layers[static_cast<std::size_t>(layer)].m_segments.size(), 2u);
    m_sink.lines.clear();
    pp.OptimizeAllSegments();
    EXPECT_TRUE(m_sink.Contains("PP: Try to optimize Segment: 0 on Layer: " + std::to_string(layer)));
    EXPECT_TRUE(m_sink.Contains("Optimize: Segment 1 added at end"));
}

TEST(DxfParser, BlockContentsArePlacedAtEveryInsert)
{
    DXF_Parser p(Path("insert_r12.dxf"));
    ASSERT_EQ(p.CheckFile(), 100);
    const auto& pegs = LayerOf(p, "Pegs");
    // One plain insert, one scaled by 2 and turned by 90 degrees, a 2 x 2 array.
    EXPECT_EQ(pegs.m_segments.size(), 6u);
    EXPECT_EQ(Circles(pegs),
              (std::set{C(20, 20, 5), C(100, 20, 10), C(20, 100, 5), C(50, 100, 5), C(20, 125, 5), C(50, 125, 5)}));
    // Nothing is cut at the block's own coordinates.
    for (const auto& s : pegs.m_segments)
        for (const auto& e : s.m_elements)
            EXPECT_GT(e.m_start.x, 14.0);
}

TEST(DxfParser, DownwardExtrusionIsMirroredAndPaperSpaceLeftOut)
{
    DXF_Parser p(Path("extrusion_r12.dxf"));
    ASSERT_EQ(p.CheckFile(), 100);
    const auto& layer = LayerOf(p, "Mirror");
    EXPECT_EQ(Circles(layer), (std::set{C(40, 10, 10)}));
    // The mirrored arc ends where the line starts: one segment.
    ASSERT_EQ(layer.m_segments.size(), 1u);
    EXPECT_EQ(ElementCount(layer), 2);
    EXPECT_EQ(p.Skipped().at("paper space"), 1);
}

TEST(DxfParser, ALayerTableAloneIsReadButHasNothingToCut)
{
    DXF_Parser p(Path("layers_only_r12.dxf"));
    EXPECT_EQ(p.CheckFile(), 0);
    EXPECT_EQ(p.LastError(), "Nothing to cut in this drawing.");
    EXPECT_EQ(p.GetPostProcessor().m_layers.size(), 2u);
}

TEST(DxfParser, RawMaterialLayerTurnsTheKnifeOn)
{
    const std::pair<const char*, bool> cases[] = {{"1_Rohmaterial", true},
                                                  {"Rohmaterial", false},
                                                  {"Rohmaterial_2", false},
                                                  {"Platte Rohmaterial", true},
                                                  {"rohmaterial_1", false}};
    for (const auto& [name, knife] : cases) {
        DXF_Parser p("unused.dxf");
        std::istringstream in(OneLayer(name));
        ASSERT_TRUE(p.ReadDxf(in)) << name;
        EXPECT_EQ(p.GetPostProcessor().IsTangentialMode(), knife) << name;
    }
}

// A drawing of n lines on one layer.
std::string ManyLines(int n)
{
    std::string d = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
        d += "0\nLINE\n8\nL\n10\n" + std::to_string(i * 3) + "\n20\n0\n11\n" + std::to_string(i * 3 + 1) + "\n21\n1\n";
    return d + "0\nENDSEC\n0\nEOF\n";
}

TEST(DxfParser, ReadingReportsProgressAndCanBeCancelled)
{
    for (const bool cancel : {false, true}) {
        std::vector<long> seen;
        std::vector<int> percents;
        DxfImportContext c;
        c.progress = [&](long entities, int percent) {
            seen.push_back(entities);
            percents.push_back(percent);
            return !cancel;
        };
        DXF_Parser p("many.dxf", c);
        std::istringstream in(ManyLines(3000));
        EXPECT_EQ(p.ReadDxf(in), !cancel);
        EXPECT_EQ(seen, cancel ? std::vector<long>{1024} : std::vector<long>({1024, 2048}));
        // How far through the text, growing with the entities (3000 in all).
        for (std::size_t i = 0; i < percents.size(); ++i) {
            EXPECT_GT(percents[i], 30 * static_cast<int>(i + 1)) << i;
            EXPECT_LT(percents[i], 40 * static_cast<int>(i + 1)) << i;
        }
        EXPECT_EQ(p.GetPostProcessor().IsEmpty(), cancel);
    }
}

// Blocks inserting blocks ten times over name millions of lines in a few kB:
// the import counts what all levels place before it places any of it, and
// refuses a drawing whose program could not be written (100 times its size,
// at least 1 MB) at once, taking no memory for what it would place. What
// fits is placed whole, and a block inserting itself stops at the depth limit.
TEST(DxfParser, BlocksInsertingBlocksArePlacedOnlyWithinTheProgramsBound)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dxf-blocks-"));
    // Eight bytes an entity at least: " X0.0000" and its line end.
    const std::string refused = "The blocks of this drawing place more than ";
    const struct {
        const char* name;
        std::string text;
        long lines; // 0: refused
    } cases[] = {
        {"10^2", DxfFanOut(2, 10), 100},
        {"10^4", DxfFanOut(4, 10), 10000},
        {"an array of 300 x 300 lines", DxfDrawing(DxfBlock("L0", DxfOneLine), DxfInsert("L0", 0, 300, 300)), 90000},
        // 111,111 inserts and 100,000 lines.
        {"10^5", DxfFanOut(5, 10), 0},
        {"10^6", DxfFanOut(6, 10), 0},
        {"10^9", DxfFanOut(9, 10), 0},
        {"10^12", DxfFanOut(12, 10), 0},
        {"3^16", DxfFanOut(16, 3), 0},
        // Past the depth limit nothing is placed, but the inserts are visited.
        {"10^30", DxfFanOut(30, 10), 0},
        {"an array of 400 x 400 lines", DxfDrawing(DxfBlock("L0", DxfOneLine), DxfInsert("L0", 0, 400, 400)), 0},
        {"a block inserting itself", DxfDrawing(DxfBlock("A", DxfOneLine + DxfInsert("A", 1)), DxfInsert("A", 0)), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/blocks.dxf";
        std::ofstream(path, std::ios::binary) << c.text;
        // As the drawing import on its worker claims it.
        std::vector<int> reports;
        DrawingImportOrder::Uis uis;
        uis.plots = false;
        uis.progress = [&](int percent) {
            reports.push_back(percent);
            return true;
        };
        uis.dxf = [&](const std::string& p) {
            DxfImportContext context;
            context.progress = [&](long, int percent) { return uis.progress(percent); };
            return std::make_unique<DXF_Parser>(p, std::move(context));
        };
        std::string refusal;
        std::unique_ptr<Importer> claimed;
        const long allocations = CountAllocations([&] { claimed = DrawingImportOrder::Claim(path, uis, &refusal); });
        if (c.lines == 0) {
            EXPECT_EQ(claimed, nullptr);
            const std::uint64_t limit = ProgramBudget::LimitFor(c.text.size());
            EXPECT_EQ(refusal, refused + std::to_string(limit / 8) + " entities: its program would be larger than " +
                                   ProgramBudget::SizeText(limit) + ", the most a drawing of " +
                                   ProgramBudget::SizeText(c.text.size()) + " may give.");
#if DZ_COUNT_MALLOC
            // Reading the drawing takes fewer than one a byte of it.
            EXPECT_LT(allocations, static_cast<long>(c.text.size())) << "allocations while the drawing was read";
#endif
            continue;
        }
        (void)allocations;
        ASSERT_NE(claimed, nullptr) << refusal;
        auto& parser = dynamic_cast<DXF_Parser&>(*claimed);
        EXPECT_EQ(ElementCount(LayerOf(parser, "0")), c.lines);
        // Long placing reports how far it is, as the reading does.
        EXPECT_GE(reports.size(), static_cast<std::size_t>(c.lines / 1024));
    }
}

// Abort on the progress while one INSERT places its block: the placing stops
// at the next report and nothing of the drawing is kept.
TEST(DxfParser, AbortIsHeardWhileABlockIsPlaced)
{
    long reported = 0;
    DxfImportContext c;
    c.progress = [&](long entities, int) {
        reported = entities;
        return false;
    };
    DXF_Parser p("grid.dxf", c);
    std::istringstream in(DxfDrawing(DxfBlock("L0", DxfOneLine), DxfInsert("L0", 0, 300, 300)));
    EXPECT_FALSE(p.ReadDxf(in));
    // The drawing has two entities: the report came from inside the INSERT.
    EXPECT_EQ(reported, 1024);
    EXPECT_TRUE(p.GetPostProcessor().IsEmpty());
}

TEST(DxfParser, UnreadableDrawingsScoreZero)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dxf-bad-"));
    const std::string whole = Read(Path("lines_r12.dxf"));
    static const char binary[] = "AutoCAD Binary DXF\r\n\x1a\0\x00\x01\xff\xfe";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"binary", std::string(binary, sizeof binary - 1)},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"cut before EOF", whole.substr(0, whole.rfind("EOF"))},
        {"plain text", "hello\nworld\n"},
        {"no layers", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n"},
    };
    for (const auto& [what, text] : cases) {
        const std::string path = folder.Path() + "/bad.dxf";
        std::ofstream(path, std::ios::binary) << text;
        DXF_Parser p(path);
        EXPECT_EQ(p.CheckFile(), 0) << what;
        EXPECT_FALSE(p.Import(nullptr)) << what;
    }
    DXF_Parser missing(folder.Path() + "/none.dxf");
    EXPECT_EQ(missing.CheckFile(), 0);
}

TEST(DxfParser, FileNamesWithUmlautsBlanksAndParentheses)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("dxf-names-"));
    for (const char* name : {"Teil ä.dxf", "part (2).dxf", "Grüße (Entwurf) 1.dxf"}) {
        const std::string path = folder.Path() + "/" + name;
        std::filesystem::copy_file(Path("lines_r12.dxf"), path);
        DXF_Parser p(path);
        EXPECT_EQ(p.CheckFile(), 100) << name;
        EXPECT_EQ(p.GetOutputFileName(), path);
    }
}

} // namespace
