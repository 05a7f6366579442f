// The hole-job import: recognition, the hole list, the milling-program copy,
// the hole geometry and the whole job written and run on the simulated machine.
#include "import/HoleModelView.h"
#include "import/Horseshoe_Import.h"
#include "parameters/ParaFile.h"
#include "toolpath/StlReader.h"

#include "DxfTestFiles.h"
#include "support/NcsimRun.h"
#include "support/SavedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
const std::string Data = DZ_TEST_DATA_DIR;

// The view's model operations on an STL file's extents; the model read
// counts only once it was shown.
class FakeModelView : public HoleModelView {
public:
    bool ReadModel(const std::string& path) override
    {
        // The path is noted before the read is tried, so a test can see which model was asked for
        // even when reading it fails.
        loadedPath = path;
        try {
            const StlMesh mesh = StlReader::ReadFile(path);
            for (int i = 0; i < 3; ++i) {
                min[i] = mesh.extents.min[static_cast<std::size_t>(i)];
                max[i] = mesh.extents.max[static_cast<std::size_t>(i)];
            }
            read = true;
        } catch (const StlError&) {
            // A failed read leaves min and max as they were, so the read flag alone tells whether
            // they belong to the last path.
            read = false;
        }
        return read;
    }
    // Showing after a failed read clears the flag again, because it copies read instead of being
    // set to true.
    void ShowModel() override { shown = read; }
    void SetModelTool(int t) override { tool = t; }
    // Both corners are filled in either way; the return value says whether they count, which takes
    // a model that was read and then shown.
    bool GetModelExtents(XyzVector& lo, XyzVector& hi) override
    {
        lo = XyzVector(min[0], min[1], min[2]);
        hi = XyzVector(max[0], max[1], max[2]);
        return shown;
    }
    void SetModelOffset(const XyzVector& o) override { offset = o; }

    std::string loadedPath;
    bool read = false, shown = false;
    double min[3] = {}, max[3] = {};
    int tool = 0;
    XyzVector offset;
};

class HorseshoeImportTest : public ::testing::Test {
protected:
    // Each test works on its own copies of the three job files, so it may overwrite or add files
    // without touching the shared test data.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Create("holes-"));
        for (const char* ext : {"txt", "din", "stl"})
            fs::copy_file(Data + "/horseshoe/holes." + ext, Path(std::string("holes.") + ext));
        m_settingsPath = Path("GuiSettings.txt");
        // The settings begin as an empty file, which gives Open something to read while no key is
        // set yet. The golden test later looks for every key in this same file.
        std::ofstream(m_settingsPath) << "";
        ASSERT_TRUE(m_settings.Open(m_settingsPath));
    }

    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }
    // Binary mode keeps the line ends exactly as the test wrote them, on any platform.
    void Put(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    TempFolder m_folder;
    std::string m_settingsPath;
    ParaFile m_settings;
    FakeModelView m_view;
};

TEST_F(HorseshoeImportTest, CheckFileTakesOnlyWholeHoleJobs)
{
    {
        Horseshoe_Import job(Path("holes.txt"), m_view, m_settings);
        // Checked before CheckFile is called: the constructor itself has the view read the model
        // that shares the job's base name.
        EXPECT_EQ(m_view.loadedPath, Path("holes.stl"));
        EXPECT_EQ(job.CheckFile(), 100);
        // The ending is appended, not exchanged, so the output of holes.txt is holes.txt.nc.
        EXPECT_EQ(job.GetOutputFileName(), Path("holes.txt.nc"));
        // The check only reads: the view gets the model with the import.
        EXPECT_FALSE(m_view.shown);
    }
    // No marker line.
    Put("plain.txt", "StudHole X: 1, Y: 2, Height: 3\n");
    // With a good milling program and model beside it, only the text of plain.txt can be the
    // reason for the 0.
    fs::copy_file(Path("holes.din"), Path("plain.din"));
    fs::copy_file(Path("holes.stl"), Path("plain.stl"));
    {
        Horseshoe_Import plain(Path("plain.txt"), m_view, m_settings);
        EXPECT_EQ(plain.CheckFile(), 0);
        // Not a hole job: the next importer is asked without a word.
        EXPECT_EQ(plain.LastError(), "");
    }
    // A model that does not load, and a missing milling program: the job says which file.
    fs::copy_file(Path("holes.txt"), Path("nomodel.txt"));
    fs::copy_file(Path("holes.din"), Path("nomodel.din"));
    // The model breaks off in the middle of its first facet, so the file exists but cannot be read
    // as a mesh.
    Put("nomodel.stl", "solid x\nfacet normal\n");
    fs::copy_file(Path("holes.txt"), Path("nodin.txt"));
    fs::copy_file(Path("holes.stl"), Path("nodin.stl"));
    // Each pair holds the job to open and the file its message has to name. No nodin.din was made
    // above, so that job lacks its milling program.
    for (const auto& [input, named] : {std::pair{"nomodel.txt", "nomodel.stl"}, std::pair{"nodin.txt", "nodin.din"}}) {
        Horseshoe_Import job(Path(input), m_view, m_settings);
        EXPECT_EQ(job.CheckFile(), 0) << input;
        EXPECT_NE(job.LastError().find(named), std::string::npos) << job.LastError();
    }
}

TEST_F(HorseshoeImportTest, ANonHoleFileLeavesAnExistingProgramUntouched)
{
    Put("plain.txt", "just text\n");
    fs::copy_file(Path("holes.din"), Path("plain.din"));
    fs::copy_file(Path("holes.stl"), Path("plain.stl"));
    Put("plain.nc", "G0 X1\nM30\n");
    Horseshoe_Import job(Path("plain.txt"), m_view, m_settings);
    EXPECT_EQ(job.CheckFile(), 0);
    // Import is called in spite of the failed check and has to refuse by itself; the caller's
    // order of calls is not what protects the existing program.
    EXPECT_FALSE(job.Import(nullptr));
    EXPECT_EQ(DxfTestFiles::Read(Path("plain.nc")), "G0 X1\nM30\n");
    // A hole job's check creates nothing either; only the import writes.
    Horseshoe_Import holes(Path("holes.txt"), m_view, m_settings);
    EXPECT_EQ(holes.CheckFile(), 100);
    EXPECT_FALSE(fs::exists(Path("holes.txt.nc")));
}

TEST_F(HorseshoeImportTest, HoleLines)
{
    // One line of a job with the values expected from it. In rows that are not valid, the columns
    // after the flag are only fillers and are not compared.
    struct Case {
        const char* line;
        bool valid;
        HoleGeometry::Kind kind;
        int type;
        double x, y, height, angle;
    };
    // Stands for the angle carried over from an earlier hole: a line without an Angle must take it
    // over and leave it unchanged.
    const double prev = 12.5; // the angle of the hole line before
    // The valid rows show that a missing Type gives 0, that text may stand before the marker, that
    // the stud name counts when a spike name precedes it, and that an angle of 30 is stored as
    // -30. The others fail on a blank before the comma, a Type or Angle that is no number, a
    // missing Y or Height, and a name without its stars.
    const Case cases[] = {
        {"*** Nailhole *** X: 10.5, Y: 20, Height: 8.2", true, HoleGeometry::HOLE_NAIL, 0, 10.5, 20, 8.2, prev},
        {"*** TrotterHole *** Type: 3, X: 1, Y: -2, Height: 6, Angle: 30  ", true, HoleGeometry::HOLE_TROTTER, 3, 1, -2,
         6, -30},
        {"x *** SliderHole *** Type: 1, X: 1, Y: 2, Height: 5   ", true, HoleGeometry::HOLE_SLIDER, 1, 1, 2, 5, prev},
        {"*** SpikeHole *** *** StudHole *** X: 1, Y: 2, Height: 3", true, HoleGeometry::HOLE_STUD, 0, 1, 2, 3, prev},
        {"*** Nailhole *** X: 12 , Y: 3, Height: 8", false, HoleGeometry::HOLE_NAIL, 0, 0, 0, 0, 0},
        {"*** Nailhole *** Type: a, X: 1, Y: 3, Height: 8", false, HoleGeometry::HOLE_NAIL, 0, 0, 0, 0, 0},
        {"*** Nailhole *** X: 1, Height: 8", false, HoleGeometry::HOLE_NAIL, 0, 0, 0, 0, 0},
        {"*** Nailhole *** X: 1, Y: 2", false, HoleGeometry::HOLE_NAIL, 0, 0, 0, 0, 0},
        {"*** Nailhole *** X: 1, Y: 2, Height: 3, Angle: x", false, HoleGeometry::HOLE_NAIL, 0, 0, 0, 0, 0},
        {"Nailhole X: 1, Y: 2, Height: 3", false, HoleGeometry::HOLE_NAIL, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Horseshoe_Import::HoleLine hole;
        // Set anew for each row, since the parser writes to it; otherwise the -30 of the Trotter
        // row would carry over into the rows after it.
        double angle = prev;
        // ASSERT stops the test at a wrong verdict, so the comparisons below never look at a hole
        // that was not filled.
        ASSERT_EQ(Horseshoe_Import::ParseHoleLine(c.line, hole, angle), c.valid) << c.line;
        if (!c.valid)
            continue;
        EXPECT_EQ(hole.kind, c.kind) << c.line;
        EXPECT_EQ(hole.type, c.type) << c.line;
        EXPECT_DOUBLE_EQ(hole.x, c.x) << c.line;
        EXPECT_DOUBLE_EQ(hole.y, c.y) << c.line;
        EXPECT_DOUBLE_EQ(hole.height, c.height) << c.line;
        EXPECT_DOUBLE_EQ(hole.angle, c.angle) << c.line;
        // The angle goes in as the last one and comes out as the one for the next line, so it has
        // to match the hole's own.
        EXPECT_DOUBLE_EQ(angle, c.angle) << c.line;
    }
}

TEST_F(HorseshoeImportTest, MillingProgramCopy)
{
    // Start values other than zero show that the offset is added to and not replaced: 1 + 10 gives
    // 11 and 2 + 20 gives 22. The 10 and 20 come from the second rapid move counted back from M05.
    double ox = 1, oy = 2;
    const std::string out = Horseshoe_Import::CopyMillingProgram(
        {"(Z first)", "G00 X10 Y20", "G01 X15", "G00 X30 Y40", "M05", "G64 P0.05", "G01 Z-2 (Zz)", "M30"}, ox, oy);
    // Capital Z becomes W even inside comments, while the small z stays. M05 is dropped, the G64
    // line gains the tool change with G54 after it, and M30 turns into a move of W to its machine
    // zero.
    EXPECT_EQ(out, "(W first)\nG00 X10 Y20\nG01 X15\nG00 X30 Y40\nG64 P0.05 T1 M6\nG54\nG01 W-2 (Wz)\nG53 G0 W0\n");
    EXPECT_DOUBLE_EQ(ox, 11);
    EXPECT_DOUBLE_EQ(oy, 22);

    // A Z word after the Y value spoils the Y text; the first line is never looked at.
    ox = oy = 0;
    // Counted back from M05, the second rapid move is X10 Y20 Z5. Its X still adds 10, but the Y
    // text now runs on into the Z word and adds nothing.
    Horseshoe_Import::CopyMillingProgram({"G00 X1 Y1", "G00 X10 Y20 Z5", "G00 X30 Y40", "M05"}, ox, oy);
    EXPECT_DOUBLE_EQ(ox, 10);
    EXPECT_DOUBLE_EQ(oy, 0);
    ox = oy = 0;
    // The only other rapid move stands in the first line, so no second one is found and both
    // offsets keep their zeros.
    Horseshoe_Import::CopyMillingProgram({"G00 X1 Y1", "G00 X30 Y40", "M05", "M05"}, ox, oy);
    EXPECT_DOUBLE_EQ(ox, 0);
    EXPECT_DOUBLE_EQ(oy, 0);
}

// Arcs of a stud hole with the default values: radius, start and end angle.
TEST_F(HorseshoeImportTest, StudRings)
{
    HoleParameters params;
    PostProcessor pp;
    // The layer is begun before the hole is added, because the rings are read back from
    // m_layers[0] below.
    pp.PP_SmartWOP(DL_LayerData("studs", 0), 0, "");
    HoleGeometry geometry(pp, params);
    ASSERT_TRUE(geometry.AddStudHole(0, 0, 0));
    std::vector<double> radii;
    // Collects the ring radii in cutting order. Arcs whose centre lies off the X axis are passed
    // over, and arcs that follow each other with the same radius count as one ring.
    for (const auto& seg : pp.m_layers[0].m_segments)
        for (const auto& e : seg.m_elements)
            if (e.m_kind == PostProcessor::ELEM_ARC && std::fabs(e.m_centre.y) < 1e-9 &&
                (radii.empty() || std::fabs(radii.back() - e.m_radius) > 1e-9))
                radii.push_back(e.m_radius);
    // The radius grows by 1.5 from 0.5 to 2.0 and 3.5; a full step more would give 5.0, so the
    // last one is shortened to end on 4.0.
    EXPECT_EQ(radii, (std::vector<double>{0.5, 2.0, 3.5, 4.0}));
    // One joined contour.
    EXPECT_EQ(pp.m_layers[0].m_segments.size(), 1u);
    EXPECT_FALSE(geometry.AddStudHole(2, 0, 0));
}

TEST_F(HorseshoeImportTest, RectangularHolesAndTheirSets)
{
    HoleParameters params;
    PostProcessor pp;
    HoleGeometry geometry(pp, params);
    // Types past the end of each hole's range are refused: 2 for nail and slider holes, 4 for
    // trotter holes, whose type 3 is accepted below.
    EXPECT_FALSE(geometry.AddNailHole(2, 0, 0, 8, 0));
    EXPECT_FALSE(geometry.AddSliderHole(2, 0, 0, 8, 0));
    EXPECT_FALSE(geometry.AddTrotterHole(4, 0, 0, 6, 0));
    // A refused hole must leave nothing behind, not even an empty layer.
    EXPECT_TRUE(pp.IsEmpty());
    pp.PP_SmartWOP(DL_LayerData("trotter", 0), 0, "");
    pp.m_layers[0].m_params.m_3d = true;
    ASSERT_TRUE(geometry.AddTrotterHole(3, 0, 0, 6, 0));
    // The taper starts at the "trot18" outer size continued up to the start height.
    const double t = params[HoleParameters::ToolR];
    const double xo = params[HoleParameters::Trot18 + HoleParameters::Xo] / 2 - t;
    const double xi = params[HoleParameters::Trot18 + HoleParameters::Xi] / 2 - t;
    // The taper narrows by xo - xi over the height of 6, so each unit above the top widens the
    // path by a sixth of that difference.
    const double start = xo + params[HoleParameters::StartZ] * (xo - xi) / 6;
    const auto& first = pp.m_layers.at(0).m_segments.at(0).m_elements.front();
    EXPECT_NEAR(first.m_start.x, start, 1e-9);
    // The cut begins at Z 7, above the hole's height of 6.
    EXPECT_NEAR(first.m_start.z, 7, 1e-9);
    // Starts far above any real end point, so the first element already replaces it.
    double lowest = 1e9;
    for (const auto& e : pp.m_layers[0].m_segments[0].m_elements)
        lowest = std::min(lowest, e.m_end.z);
    // Through the full height, and no deeper than one step.
    EXPECT_LT(lowest, 1e-9);
    EXPECT_GT(lowest, -params[HoleParameters::StepZ]);
}

TEST_F(HorseshoeImportTest, BadValuesAreRefusedAtOnce)
{
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"horse_step_R", "0"},
        {"horse_step_Z", "-1"},
        {"horse_nail1_Z", "0"},
        {"horse_nail0_Z", "0"},
    };
    // Each round has one bad value in a settings object of its own, so a message can only come
    // from the key under test.
    for (const Case& c : cases) {
        ParaFile settings;
        Put("bad.txt", std::string(c.key) + "=" + c.value + "\n");
        ASSERT_TRUE(settings.Open(Path("bad.txt")));
        Horseshoe_Import job(Path("holes.txt"), m_view, settings);
        // The check still accepts the job: it does not judge the settings, and the refusal comes
        // from Import.
        ASSERT_EQ(job.CheckFile(), 100);
        EXPECT_FALSE(job.Import(nullptr)) << c.key;
        EXPECT_NE(job.LastError().find(c.key), std::string::npos) << job.LastError();
        // The values are refused before any output is begun, so not even a partial program is
        // found.
        EXPECT_FALSE(fs::exists(Path("holes.txt.nc"))) << c.key;
    }
}

// A listed hole that cannot be cut stops the job naming its line; no
// program goes out without it.
TEST_F(HorseshoeImportTest, AHoleThatCannotBeCutStopsTheJob)
{
    // The bad hole line, the text of the settings file to go with it, and the words the message
    // must contain.
    struct Case {
        const char* line;
        const char* setting;
        const char* why;
    };
    const Case cases[] = {
        {"*** SliderHole *** Type: 0, X: 70, Y: 25, Height: 0", "", "taper depth"},
        {"*** Nailhole *** X: 10.5, Y: 20, Height: 9000000", "", "too many pieces"},
        {"*** Nailhole *** X: 10.5, Y: 20, Height: 8.2", "horse_nail0_Xi=1\n", "horse_nail0_Xi"},
    };
    for (const Case& c : cases) {
        // Clears the output name first, so that the last check of the round speaks for this case
        // alone.
        fs::remove(Path("holes.txt.nc"));
        Put("holes.txt", std::string("Hole job\n*** StudHole *** Type: 0, X: 10, Y: 10, Height: 8\n") + c.line + "\n");
        Put("GuiSettings.txt", c.setting);
        // A new object reads the file just rewritten; the fixture's own settings were opened while
        // it was still empty.
        ParaFile settings;
        ASSERT_TRUE(settings.Open(Path("GuiSettings.txt")));
        Horseshoe_Import job(Path("holes.txt"), m_view, settings);
        ASSERT_EQ(job.CheckFile(), 100) << c.line;
        EXPECT_FALSE(job.Import(nullptr)) << c.line;
        EXPECT_NE(job.LastError().find("line 3"), std::string::npos) << job.LastError();
        EXPECT_NE(job.LastError().find(c.why), std::string::npos) << job.LastError();
        EXPECT_FALSE(fs::exists(Path("holes.txt.nc"))) << c.line;
    }
}

// A hole job kept in the parameter folder has no program written beside it.
TEST_F(HorseshoeImportTest, NoProgramIsWrittenIntoTheParameterFolder)
{
    // Made before setenv, while the variable still has the value it had outside the test.
    const SavedEnvironment environment{"XDG_CONFIG_HOME"};
    // The last argument of 1 replaces a value that is already set. The configuration folder is now
    // the test's own, and dodizor2 below it becomes the parameter folder.
    setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1);
    fs::create_directories(Path("dodizor2"));
    for (const char* ext : {"txt", "din", "stl"})
        fs::copy_file(Path(std::string("holes.") + ext), Path(std::string("dodizor2/holes.") + ext));
    Horseshoe_Import job(Path("dodizor2/holes.txt"), m_view, m_settings);
    // The place of the job does not matter to the check; only Import, which would write, refuses
    // it.
    ASSERT_EQ(job.CheckFile(), 100);
    EXPECT_FALSE(job.Import(nullptr));
    EXPECT_FALSE(fs::exists(Path("dodizor2/holes.txt.nc")));
    EXPECT_NE(job.LastError().find("it lies in " + Path("dodizor2")), std::string::npos) << job.LastError();
}

TEST_F(HorseshoeImportTest, NonFiniteValuesAreNamed)
{
    HoleParameters params;
    EXPECT_EQ(params.Check(), "");
    // A value is addressed by the start of its group plus the offset within it, and the message
    // has to give the key that belongs to that sum.
    params[HoleParameters::Trot08 + HoleParameters::Yo] = std::nan("");
    EXPECT_NE(params.Check().find("horse_trot08_Yo"), std::string::npos) << params.Check();
}

TEST_F(HorseshoeImportTest, TinyStepsAreCapped)
{
    HoleParameters params;
    // The steps are positive and finite, so a check for zero or less would let them pass. Going
    // from radius 0.5 to 4.0 would take 3.5 billion rings, so the work itself must be limited.
    params[HoleParameters::StepR] = 1e-9;
    params[HoleParameters::StepZ] = 1e-9;
    PostProcessor pp;
    HoleGeometry geometry(pp, params);
    EXPECT_FALSE(geometry.AddStudHole(0, 0, 0));
    EXPECT_FALSE(geometry.AddNailHole(0, 0, 0, 8, 0));
    EXPECT_FALSE(geometry.AddSliderHole(0, 0, 0, 5, 0));
    EXPECT_FALSE(geometry.LastSkip().empty());
    // The limit must apply before anything is handed on, since a hole begun and then given up
    // would leave elements here.
    EXPECT_TRUE(pp.IsEmpty());
}

TEST_F(HorseshoeImportTest, HoleJobToGoldenProgramThatRuns)
{
    Horseshoe_Import job(Path("holes.txt"), m_view, m_settings);
    ASSERT_EQ(job.CheckFile(), 100);
    ASSERT_TRUE(job.Import(nullptr)) << job.LastError();
    EXPECT_EQ(m_view.tool, 1);
    // Model corner (-5, -10) to the origin, then the second rapid move before M05.
    EXPECT_DOUBLE_EQ(m_view.offset.x, 15);
    EXPECT_DOUBLE_EQ(m_view.offset.y, 30);
    EXPECT_DOUBLE_EQ(m_view.offset.z, 0);

    std::string text = DxfTestFiles::Read(Path("holes.txt.nc"));
    // The program contains the path of the temporary folder, which differs between runs, so it is
    // replaced before comparing. The loop ends because the replacement does not contain the path.
    for (auto p = text.find(m_folder.Path()); p != std::string::npos; p = text.find(m_folder.Path()))
        text.replace(p, m_folder.Path().size(), "<dir>");
    const std::string golden = Data + "/golden/holes.nc";
    // With the variable set, the golden file is rewritten first and the comparison below passes by
    // itself. The single checks after it still test the new text.
    if (std::getenv("DZ_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, DxfTestFiles::Read(golden));
    EXPECT_NE(text.find("G01 W-2 F1000\n"), std::string::npos);
    EXPECT_NE(text.find("G90 G64 P0.05 T1 M6\nG54\n"), std::string::npos);
    EXPECT_NE(text.find("G53 G0 W0\n"), std::string::npos);
    EXPECT_EQ(text.find("M05"), std::string::npos);
    for (const char* layer : {"studs", "nails", "spikes", "trotter", "slider"})
        EXPECT_NE(text.find(layer), std::string::npos) << layer;
    EXPECT_NE(text.find("M6 T2\nM4 S18000\nG55\n"), std::string::npos);

    // Every key is in the settings now.
    ParaFile saved;
    ASSERT_TRUE(saved.Open(m_settingsPath));
    for (int id = 0; id < HoleParameters::Count; ++id)
        EXPECT_GE(saved.FindKey(HoleParameters::Key(id)), 0) << HoleParameters::Key(id);

    const std::vector<json> run =
        NcsimRun::Run(DZ_NCSIM, Data + "/ncsim-params-w", Path("holes.txt.nc"), Path("trace.json"));
    ASSERT_FALSE(run.empty());
    // The failure text is the raw trace, and stopping here keeps the next line from looking up a
    // result in something that is no object.
    ASSERT_TRUE(run.back().is_object()) << DxfTestFiles::Read(Path("trace.json"));
    EXPECT_EQ(run.back()["result"], "completed") << run.back().dump();
}

} // namespace
