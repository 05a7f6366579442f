// Small drawings in every output mode: each written program must equal its
// golden file (under a decimal-comma locale too) and run on the simulated
// machine to its end, with its cutting moves inside the drawing's extents.
#include "WriterFixture.h"

#include "parameters/ParaFile.h"
#include "parameters/ToolTable.h"
#include "support/LocaleScope.h"
#include "support/NcsimRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using PP = PostProcessor;
using json = nlohmann::json;
using NcsimRun::CutBox;

const std::string Data = DZ_TEST_DATA_DIR;

void GoldenLine(PP& pp, double x1, double y1, double x2, double y2, const std::string& layer)
{
    pp.GCaddLine(DL_LineData(x1, y1, 0, x2, y2, 0), layer);
}

// Each vertex is x, y and bulge; the bulge shapes the piece that starts at that vertex. With
// closed set, a last piece leads back to the first vertex.
void Poly(PP& pp, const std::string& layer, bool closed, std::initializer_list<std::array<double, 3>> vertices)
{
    pp.GCaddPolyline(DL_PolylineData(static_cast<int>(vertices.size()), 0, 0, closed ? 1 : 0), layer, closed, 0);
    for (const auto& v : vertices)
        pp.GCaddVertex(DL_VertexData(v[0], v[1], 0, v[2]));
    pp.GCendSequence();
}

void Layer(PP& pp, const std::string& name, const std::string& text = "")
{
    pp.PP_SmartWOP(DL_LayerData(name, 0), 0, text);
}

// Machining values of a plain layer.
void Values(PP& pp, const std::string& name, int tool, double depth)
{
    // GetLayerIndex adds the layer if the name is new, so this may run before or after the
    // geometry is given.
    auto& p = pp.m_layers[pp.GetLayerIndex(name)].m_params;
    p.m_tool = tool;
    p.m_spindleSpeed = 15000;
    p.m_zDepth = depth;
    p.m_zFeed = 200;
    p.m_xyFeed = 1200;
}

// A rectangle with a rounded corner, a circle and an open line.
void Drawing(PP& pp, const std::string& layer)
{
    // The bulge is tan(22.5 degrees), a quarter turn: from (60,30) to (50,40) around (50,30) with
    // radius 10.
    Poly(pp, layer, true, {{10, 10, 0}, {60, 10, 0}, {60, 30, 0.4142135623730951}, {50, 40, 0}, {10, 40, 0}});
    pp.GCaddCircle(DL_CircleData(100, 25, 0, 8), layer);
    GoldenLine(pp, 20, 60, 70, 60, layer);
    // Ends where the line before it ends, so intake has to reverse it to run (70,60)->(90,70)
    // behind that line.
    GoldenLine(pp, 90, 70, 70, 60, layer);
}

// The name is both the stem of the golden file and the test's name. The build function runs on
// more than one PostProcessor, so it must give the same job each time and keep no state between
// calls.
struct Mode {
    const char* name;
    std::function<void(PP&)> build;
    std::array<double, 3> end; // position at the end of the run
    bool checkExtents = true;
};

const ToolTable& Tools()
{
    // Loaded once and kept for the whole run, because each PostProcessor is handed a pointer to
    // it. If the file does not open, the table simply stays empty.
    static ToolTable tools = [] {
        ToolTable t;
        ParaFile f;
        if (f.Open(Data + "/ncsim-params/ToolTable.txt"))
            t.Load(f);
        return t;
    }();
    return tools;
}

const Mode Modes[] = {
    // The two-line job written out line by line in the writer tests.
    {"two_lines",
     [](PP& pp) {
         pp.m_settings.m_zSafe = 5;
         Values(pp, "L", 1, -2);
         // Values has just created layer 0. The three settings below replace its general ones, so
         // this job runs at 12000, not 15000.
         auto& p = pp.m_layers[0].m_params;
         p.m_spindleSpeed = 12000;
         p.m_zFeed = 100;
         p.m_xyFeed = 600;
         GoldenLine(pp, 1, 2, 10, 5, "L");
         GoldenLine(pp, 10, 5, 10, 20, "L");
     },
     {0, 0, 0}},
    {"plain",
     [](PP& pp) {
         pp.m_settings.m_zSafe = 10;
         pp.m_settings.m_passInfeed = 2;
         pp.m_settings.m_rampAngle = 30;
         Drawing(pp, "Outline");
         Values(pp, "Outline", 1, -5);
         // The other modes write their segments just as intake left them.
         pp.OptimizeAllSegments();
     },
     {0, 0, 0}},
    {"laser",
     [](PP& pp) {
         pp.m_settings.m_laserMode = true;
         pp.m_settings.m_laserPower = 70;
         pp.m_settings.m_zSafe = 10;
         Drawing(pp, "Cut");
         Values(pp, "Cut", 1, 0);
     },
     {0, 0, 0}},
    {"knife",
     [](PP& pp) {
         pp.SetTangentialMode(true);
         pp.m_settings.m_zSafe = 15;
         Drawing(pp, "Knife");
         Values(pp, "Knife", 2, -1);
     },
     {0, 0, 0}},
    {"custom",
     [](PP& pp) {
         pp.m_settings.m_zSafe = 10;
         pp.m_settings.m_progStart = "G21\nG90 G49\nG0 Z25";
         // The last height commanded is Z30, which is why this mode expects to end at {0, 0, 30}.
         pp.m_settings.m_progEnd = "M5\nG0 Z30\nG0 X0 Y0\nM30";
         pp.m_settings.m_offsetMode = PP::OFFSET_LOWER_LEFT;
         pp.m_settings.m_lineNumbers = false;
         Drawing(pp, "L");
         Values(pp, "L", 1, -3);
     },
     {0, 0, 30}},
    {"drill_inch",
     [](PP& pp) {
         // Coordinates in inches; heights and depths are machine values.
         pp.m_settings.m_zSafe = 10;
         pp.m_settings.m_scale = 25.4;
         const int cycles[] = {81, 82, 83, 0};
         for (int i = 0; i < 4; ++i) {
             const std::string name = "D" + std::to_string(cycles[i]);
             // Three points per layer, with rows at y = 1, 1.5, 2 and 2.5. Scaled by 25.4 they
             // span 25.4 to 76.2 in x and 25.4 to 63.5 in y.
             for (int k = 0; k < 3; ++k)
                 pp.GCaddPoint(DL_PointData(1 + k, 1 + i * 0.5, 0), name, 0);
             auto& p = pp.m_layers[pp.GetLayerIndex(name)].m_params;
             p.m_drillCycle = cycles[i];
             // The first two layers take tool 4 and the other two tool 2, so the job needs more
             // than one tool.
             p.m_drillTool = i < 2 ? 4 : 2;
             p.m_spindleSpeed = 8000;
             p.m_drillDepth = -5;
             p.m_drillRetract = 2;
             p.m_drillDwell = 0.5;
             p.m_drillPeck = 1.5;
             p.m_drillFeed = 150;
         }
     },
     {0, 0, 0}},
    {"smartwop_single",
     [](PP& pp) {
         pp.SetSmartWopMode(true);
         Layer(pp, "W_FM6000FZ2000S18000ZW10");
         Layer(pp, "W_D6ZP4ZF3AB20");
         Layer(pp, "WERKSTK_19");
         Layer(pp, "Z12F4000FZ1000");
         Layer(pp, "Z8F3000");
         // Drawn on a layer already announced above, so the shapes join that layer by its exact
         // name.
         Drawing(pp, "Z12F4000FZ1000");
         pp.GCaddPoint(DL_PointData(30, 25, 0), "Z8F3000", 0);
         pp.GCaddPoint(DL_PointData(40, 25, 0), "Z8F3000", 0);
     },
     {0, 0, 0}},
    {"smartwop_changer",
     [](PP& pp) {
         pp.SetSmartWopMode(true);
         Layer(pp, "W1D6S18000FM6000FZ2000ZP5ZF4AB20ZW15");
         Layer(pp, "W2D3S20000FM3000FZ1000ZP2ZF2AB20ZW10");
         Layer(pp, "WERKSTK_19");
         Layer(pp, "Z12W1F4000FZ1000");
         Layer(pp, "Z15W2");
         Drawing(pp, "Z12W1F4000FZ1000");
         Poly(pp, "Z15W2", true, {{70, 5, 0}, {80, 5, 0}, {80, 15, 0}});
         std::string error;
         // Called once all layers and shapes are in. A failure puts the error text into the
         // report, and the build still goes on.
         EXPECT_TRUE(pp.AssignSmartWopTools(error)) << error;
     },
     {0, 0, 0}},
    {"smartwop_multi",
     [](PP& pp) {
         pp.SetSmartWopMultiToolMode(true);
         Drawing(pp, "Pocket");
         pp.GCaddPoint(DL_PointData(30, 25, 0), "Holes", 0);
         // In this mode the values come as texts in the drawing, while the layer names are plain
         // words. The texts on Pocket and Holes each stand on the layer that holds the shapes.
         pp.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "WERKSTK_18", "", 0), "Info");
         pp.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "W1D6S18000FM5000FZ1500ZP5ZF3AB20ZW20", "", 0),
                      "Info");
         pp.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "Z10W1", "", 0), "Pocket");
         pp.GCaddText(DL_TextData(0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "Z6W1", "", 0), "Holes");
         std::string error;
         EXPECT_TRUE(pp.AssignSmartWopTools(error)) << error;
     },
     {0, 0, 0}},
    {"clamex",
     [](PP& pp) {
         pp.SetSmartWopMode(true);
         Layer(pp, "W_FM6000FZ2000S18000ZW10");
         Layer(pp, "W_D6ZP4ZF3AB20");
         Layer(pp, "WERKSTK_19");
         Layer(pp, "Z19F4000");
         Layer(pp, "CLAMEX_9_5");
         // One slot line runs right to left and the other upwards, so two directions are covered.
         // Both lie inside the outline drawn last.
         GoldenLine(pp, 300, 200, 200, 200, "CLAMEX_9_5");
         GoldenLine(pp, 400, 100, 400, 300, "CLAMEX_9_5");
         Poly(pp, "Z19F4000", true, {{150, 50, 0}, {450, 50, 0}, {450, 350, 0}, {150, 350, 0}});
     },
     {0, 0, 0},
     // The slot profile reaches 2.5 mm past each end of its line.
     false},
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty: it would match everywhere and the loop
    // would not end.
    for (auto p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

class GoldenPrograms : public WriterFixture, public ::testing::WithParamInterface<Mode> {};

TEST_P(GoldenPrograms, MatchGoldenAndRunToTheEnd)
{
    const Mode& mode = GetParam();
    PP pp(&Tools());
    mode.build(pp);
    // The test folder's path can appear in the program and differ from run to run, so a fixed mark
    // takes its place before the comparison.
    const std::string text = Replace(Write(pp), m_folder.Path(), "<dir>");
    const std::string golden = Data + "/golden/" + mode.name + ".nc";
    // The variable only has to exist; its value does not matter. The stream is a temporary that
    // closes at the end of its statement, so the comparison below reads the new file and cannot
    // show what changed. Check such changes by comparing the golden files themselves.
    if (std::getenv("DZ_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << text;
    }
    EXPECT_EQ(text, Read(golden)) << "golden " << golden;
    {
        LocaleScope de("de_DE.UTF-8");
        if (de.Ok()) {
            // Built afresh under the locale, so that both reading the values and writing the
            // numbers meet the decimal comma. Where the locale is not installed, this part is
            // skipped.
            PP again(&Tools());
            mode.build(again);
            EXPECT_EQ(Replace(Write(again), m_folder.Path(), "<dir>"), text);
        }
    }

    const std::vector<json> run =
        NcsimRun::Run(DZ_NCSIM, Data + "/ncsim-params", Source() + ".nc", m_folder.Path() + "/trace.json");
    // The last record is used next, and back() on an empty vector is undefined.
    ASSERT_FALSE(run.empty());
    const json& summary = run.back();
    ASSERT_TRUE(summary.is_object());
    ASSERT_EQ(summary["result"], "completed") << summary.dump();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(summary["position"][i].get<double>(), mode.end[i], 1e-6) << summary.dump();

    // Even without the extents check, the mode has been held to its golden text, a completed run
    // and its end position.
    if (!mode.checkExtents)
        return;
    double box[4];
    const int feeds = CutBox(run, box);
    // Without a single cutting move there would be no box to compare.
    ASSERT_GT(feeds, 0);
    // SmartWOP jobs are compared without the scale, whatever the settings hold.
    const double s = (pp.m_smartWopMode || pp.m_smartWopMultiTool) ? 1.0 : pp.m_settings.m_scale;
    const auto& e = pp.m_extents;
    // The offset is in drawing units, so it is added before scaling. With an offset of 0, a
    // minimum of 1 at scale 25.4 must show up as 25.4 on the machine.
    EXPECT_NEAR(box[0], (e.min.x + pp.m_zeroOffset.x) * s, 5e-4);
    EXPECT_NEAR(box[1], (e.min.y + pp.m_zeroOffset.y) * s, 5e-4);
    EXPECT_NEAR(box[2], (e.max.x + pp.m_zeroOffset.x) * s, 5e-4);
    EXPECT_NEAR(box[3], (e.max.y + pp.m_zeroOffset.y) * s, 5e-4);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, GoldenPrograms, ::testing::ValuesIn(Modes),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace
