#include "coordinates/SurfaceMapping.h"
#include "coordinates/SurfaceSpline.h"
#include "coordinates/SurfaceView.h"
#include "coordinates/Transformation.h"
#include "foundation/LogFilter.h"
#include "foundation/LogMessage.h"
#include "foundation/LogSink.h"
#include "parameters/ParaFile.h"

#include "support/MemorySink.h"
#include "support/ReadersAtWork.h"

#include <gtest/gtest.h>

#include <libalglib/interpolation.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using RecordingSink = MemorySink;

class SurfaceMappingTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldMask = LogFilter::GetMask();
        m_oldLevel = LogFilter::GetLevel();
        LogFilter::SetMask(LogOffsets);
        LogFilter::SetLevel(LogMessageLevel);
        m_previous = LogSink::Install(&m_sink);
    }
    void TearDown() override
    {
        LogSink::Install(m_previous);
        LogFilter::SetMask(m_oldMask);
        LogFilter::SetLevel(m_oldLevel);
    }

    RecordingSink m_sink;
    LogSink* m_previous = nullptr;
    int m_oldMask = 0;
    int m_oldLevel = 0;
};

double Smooth(double x, double y)
{
    return 0.4 * std::sin(x / 25.0) * std::cos(y / 18.0) + 0.002 * x;
}

// Runs `readers` threads that call good() over and over while write(pace)
// runs on this thread, which calls pace() between its steps to wait for the
// readers; the number of reads good() refused.
int CountBadReadsWhile(int readers, const std::function<bool()>& good,
                       const std::function<void(const std::function<void()>&)>& write)
{
    std::atomic<int> bad{0};
    ReadersAtWork threads(readers, [&](int) {
        if (!good())
            bad.fetch_add(1);
    });
    write([&] { threads.AwaitEachRead(); });
    threads.Stop();
    return bad.load();
}

} // namespace

TEST_F(SurfaceMappingTest, BoundariesAreCheckedAndCapped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double minX, minY, maxX, maxY;
        int dimX, dimY;
        bool ok;
    };
    const Case cases[] = {
        {0, 0, 100, 50, 2, 2, true},
        {-10, -20, 10, 20, SurfaceMapping::MaxNodes, 3, true},
        {0, 0, 0, 50, 2, 2, false},
        {0, 0, 100, 50, 1, 5, false},
        {0, 10, 100, 5, 3, 3, false},
        {0, 0, 100, 50, SurfaceMapping::MaxNodes + 1, 3, false},
        {0, 0, 100, 50, 3, 1000000, false},
        {nan, 0, 100, 50, 3, 3, false},
        {0, 0, inf, 50, 3, 3, false},
        {-1e308, 0, 1e308, 50, 3, 3, false},
        // Nodes too close to build slopes from, or that doubles cannot tell apart.
        {0, 0, 1e-300, 50, 3, 3, false},
        {0, 0, 1e-4, 50, 1000, 3, false},
        {1e15, 0, 1e15 + 1, 50, 1000, 2, false},
    };
    for (const Case& c : cases) {
        SurfaceMapping map;
        EXPECT_EQ(map.SetBoundaries(c.minX, c.minY, c.maxX, c.maxY, c.dimX, c.dimY), c.ok)
            << c.minX << " " << c.maxX << " " << c.dimX << " " << c.dimY;
        EXPECT_EQ(map.GetGrid().valid, c.ok);
        EXPECT_EQ(map.GetLastError().empty(), c.ok);
        map.Enable(true);
        EXPECT_EQ(map.IsEnabled(), c.ok);
    }
}

TEST_F(SurfaceMappingTest, EnablingAnInvalidMapLogsAndStaysOff)
{
    SurfaceMapping map;
    map.Enable(true);
    EXPECT_FALSE(map.IsEnabled());
    EXPECT_EQ(map.GetValue(1.0, 1.0), 0.0);
    EXPECT_TRUE(m_sink.Contains("SurfaceMapping on=1 Enable=0"));
}

TEST_F(SurfaceMappingTest, FlatMapGivesNoCorrection)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 50, 4, 3));
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 4; ++ix)
            map.SetValue(ix, iy, -2.5);
    map.Enable(true);
    ASSERT_TRUE(map.IsEnabled());
    EXPECT_DOUBLE_EQ(map.GetGrid().avgZ, -2.5);
    for (double x = -150; x <= 250; x += 12.5)
        for (double y = -60; y <= 110; y += 10)
            EXPECT_NEAR(map.GetValue(x, y), 0.0, 1e-12) << x << " " << y;
}

TEST_F(SurfaceMappingTest, RaisedMiddleNodeGivesItsHeightAboveTheBorder)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            map.SetValue(ix, iy, ix == 1 && iy == 1 ? 4.0 : 3.0);
    map.Enable(true);
    ASSERT_TRUE(map.IsEnabled());
    EXPECT_DOUBLE_EQ(map.GetGrid().avgZ, 3.0);
    EXPECT_NEAR(map.GetValue(50, 50), 1.0, 1e-12);
    for (double x : {0.0, 50.0, 100.0})
        for (double y : {0.0, 100.0}) {
            EXPECT_NEAR(map.GetValue(x, y), 0.0, 1e-12);
            EXPECT_NEAR(map.GetValue(y, x), 0.0, 1e-12);
        }
    // The stored heights stay reduced by the average; off and on changes nothing.
    EXPECT_DOUBLE_EQ(map.GetNode(1, 1), 1.0);
    map.Enable(false);
    EXPECT_EQ(map.GetValue(50, 50), 0.0);
    map.Enable(true);
    EXPECT_NEAR(map.GetGrid().avgZ, 0.0, 1e-15);
    EXPECT_NEAR(map.GetValue(50, 50), 1.0, 1e-12);
}

TEST_F(SurfaceMappingTest, ReproducesNodesAndIsSmoothBetweenThem)
{
    const int nx = 21, ny = 16;
    const double maxX = 200, maxY = 150;
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, maxX, maxY, nx, ny));
    const double gx = maxX / (nx - 1), gy = maxY / (ny - 1);
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            map.SetValue(ix, iy, Smooth(ix * gx, iy * gy));
    map.Enable(true);
    ASSERT_TRUE(map.IsEnabled());
    const double avg = map.GetGrid().avgZ;

    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            EXPECT_NEAR(map.GetValue(ix * gx, iy * gy), Smooth(ix * gx, iy * gy) - avg, 1e-9);

    // Between the nodes, away from the border cells, the spline follows the
    // smooth surface the nodes were sampled from.
    for (double x = 2 * gx; x <= maxX - 2 * gx; x += gx / 3)
        for (double y = 2 * gy; y <= maxY - 2 * gy; y += gy / 3)
            EXPECT_NEAR(map.GetValue(x, y), Smooth(x, y) - avg, 2e-3) << x << " " << y;

    // Continuous slope across node lines and the rectangle's edges.
    const double e = 1e-6;
    for (double x : {3 * gx, 10 * gx, 0.0, maxX}) {
        const double y = 37.0;
        const double left = (map.GetValue(x, y) - map.GetValue(x - e, y)) / e;
        const double right = (map.GetValue(x + e, y) - map.GetValue(x, y)) / e;
        EXPECT_NEAR(left, right, 1e-4) << "x=" << x;
    }
}

TEST_F(SurfaceMappingTest, TaperFadesToZeroOneWidthOutside)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(100, 200, 300, 300, 3, 3));
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            map.SetValue(ix, iy, ix == 1 && iy == 1 ? 2.0 : 0.0);
    map.Enable(true);
    ASSERT_TRUE(map.IsEnabled());
    const double w = 200, h = 100;

    for (double y : {150.0, 250.0, 320.0}) {
        EXPECT_EQ(map.GetValue(100 - w, y), 0.0);
        EXPECT_EQ(map.GetValue(100 - w - 0.5, y), 0.0);
        EXPECT_EQ(map.GetValue(300 + w, y), 0.0);
        EXPECT_EQ(map.GetValue(1e300, y), 0.0);
    }
    EXPECT_EQ(map.GetValue(200, 200 - h), 0.0);
    EXPECT_EQ(map.GetValue(200, 300 + h + 7), 0.0);

    // Against a surface built here from the same nodes, with the ring of
    // zeros one width/height beyond the edges, and the cosine weights
    // (1 - cos(pi t)) / 2 per axis, t falling from 1 at the edge to 0.
    const std::vector<double> xs = {100 - w, 100, 200, 300, 300 + w};
    const std::vector<double> ys = {200 - h, 200, 250, 300, 300 + h};
    std::vector<double> f(25, 0.0);
    f[2 * 5 + 2] = 2.0;
    alglib::real_1d_array ax, ay, af;
    ax.setcontent(5, xs.data());
    ay.setcontent(5, ys.data());
    af.setcontent(25, f.data());
    alglib::spline2dinterpolant ref;
    alglib::spline2dbuildbicubicv(ax, 5, ay, 5, af, 1, ref);
    auto weight = [](double v, double lo, double hi) {
        const double d = v < lo ? lo - v : (v > hi ? v - hi : 0.0);
        const double t = std::max(0.0, 1.0 - d / (hi - lo));
        return (1.0 - std::cos(3.141592653589793 * t)) / 2.0;
    };
    for (double x = -120; x <= 520; x += 17)
        for (double y = 90; y <= 410; y += 13) {
            const double want = weight(x, 100, 300) * weight(y, 200, 300) * alglib::spline2dcalc(ref, x, y);
            EXPECT_NEAR(map.GetValue(x, y), want, 1e-12) << x << " " << y;
        }
    EXPECT_TRUE(std::isnan(map.GetValue(std::numeric_limits<double>::quiet_NaN(), 250)));
}

TEST_F(SurfaceMappingTest, IgnoresValuesOutsideTheGridAndNonFiniteHeights)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 10, 10, 3, 2));
    EXPECT_FALSE(map.SetValue(3, 0, 1.0));
    EXPECT_FALSE(map.SetValue(-1, 0, 1.0));
    EXPECT_FALSE(map.SetValue(0, 2, 1.0));
    EXPECT_FALSE(map.SetValue(1, 1, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(map.SetValue(1, 1, std::numeric_limits<double>::infinity()));
    EXPECT_NE(map.GetLastError(), "");
    EXPECT_TRUE(map.SetValue(2, 1, 0.5));
    for (int iy = 0; iy < 2; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            EXPECT_EQ(map.GetNode(ix, iy), ix == 2 && iy == 1 ? 0.5 : 0.0);
    map.Enable(true);
    EXPECT_TRUE(map.IsEnabled());
}

TEST_F(SurfaceMappingTest, SurfaceTheLibraryCannotBuildLeavesTheMapOff)
{
    // Finite heights whose border average overflows: the build fails inside
    // the numerical library, which must not escape, nor lose the heights.
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 10, 10, 3, 3));
    ASSERT_TRUE(map.SetValue(0, 0, 1.7e308));
    ASSERT_TRUE(map.SetValue(1, 0, -1.7e308));
    map.Enable(true);
    EXPECT_FALSE(map.IsEnabled());
    EXPECT_EQ(map.GetValue(5, 5), 0.0);
    EXPECT_NE(map.GetLastError().find("could not be built"), std::string::npos) << map.GetLastError();
    EXPECT_TRUE(m_sink.Contains("could not be built"));
    EXPECT_EQ(map.GetNode(0, 0), 1.7e308);
    EXPECT_EQ(map.GetNode(1, 0), -1.7e308);

    // Sane heights afterwards build normally.
    ASSERT_TRUE(map.SetValue(0, 0, 0.0));
    ASSERT_TRUE(map.SetValue(1, 0, 0.0));
    map.Enable(true);
    EXPECT_TRUE(map.IsEnabled());
    EXPECT_EQ(map.GetLastError(), "");
}

// The module beside an installed program is taken; the build tree's only for
// a program inside that tree, so an installed program never opens a file from
// a folder another user may own.
TEST(SurfaceSplineModuleTest, AnInstalledProgramOpensOnlyTheModuleItWasInstalledWith)
{
    static std::string present;
    const auto exists = [](const std::string& path) { return path == present; };
    const std::string tree = "/home/dev/build";
    const std::string built = "/home/dev/build/src/coordinates/libdz_surface_spline.so";
    struct Case {
        const char* executable;
        const char* installedFile; // the one file that exists
        std::string expected;
    };
    for (const Case& c : {
             Case{"/usr/bin/dodizor2", "/usr/bin/../lib/dodizor2/libdz_surface_spline.so",
                  "/usr/bin/../lib/dodizor2/libdz_surface_spline.so"},
             Case{"/usr/bin/dodizor2", "", "/usr/bin/../lib/dodizor2/libdz_surface_spline.so"},
             Case{"/home/dev/build/tools/ncsim/ncsim", "", built},
             Case{"/home/dev/build2/tools/ncsim/ncsim", "",
                  "/home/dev/build2/tools/ncsim/../lib/dodizor2/libdz_surface_spline.so"},
             Case{"/home/dev/buildX", "", "/home/dev/../lib/dodizor2/libdz_surface_spline.so"},
         }) {
        present = c.installedFile;
        EXPECT_EQ(SurfaceSplineModulePath(c.executable, "lib/dodizor2/libdz_surface_spline.so", tree, built, exists),
                  c.expected)
            << c.executable;
    }
}

TEST_F(SurfaceMappingTest, SaveAndLoadRoundTrip)
{
    ParaFile file(ParaFile::WholeFile);
    file.SetValue("Axis0NumPoints", "0"); // another owner's key in the same file
    {
        SurfaceMapping map;
        ASSERT_TRUE(map.SetBoundaries(-5, 2, 45, 32, 4, 3));
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 4; ++ix)
                map.SetValue(ix, iy, 0.125 * ix - 0.5 * iy);
        map.Enable(true);
        ASSERT_TRUE(map.IsEnabled());
        map.Save(file);
    }
    std::string text;
    ASSERT_TRUE(file.GetValue("SurfaceValueZ_11", text));
    EXPECT_TRUE(file.GetValue("Axis0NumPoints", text));

    SurfaceMapping loaded;
    EXPECT_TRUE(loaded.Load(file));
    EXPECT_FALSE(loaded.IsEnabled()); // Load never switches the map on
    // Loading does not build the surface: no average is taken off yet.
    EXPECT_EQ(loaded.GetGrid(), (SurfaceMapping::Grid{true, 4, 3, -5, 2, 45, 32, 0.0}));
    // The heights come back reduced by the border average of the saved map.
    // Border nodes (corners twice): rows 0 and 2 sum to -2.5, columns 0 and 3 to -1.875; over 14.
    const double avg = -0.3125;
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 4; ++ix)
            EXPECT_NEAR(loaded.GetNode(ix, iy), 0.125 * ix - 0.5 * iy - avg, 1e-9);

    // A smaller map saved into the same file leaves no stale heights behind.
    SurfaceMapping small;
    ASSERT_TRUE(small.SetBoundaries(0, 0, 1, 1, 2, 2));
    small.Save(file);
    EXPECT_TRUE(file.GetValue("SurfaceValueZ_03", text));
    EXPECT_FALSE(file.GetValue("SurfaceValueZ_04", text));
    EXPECT_FALSE(loaded.Load(file)); // saved while off
    EXPECT_TRUE(loaded.GetGrid().valid);
}

TEST_F(SurfaceMappingTest, LoadRefusesDamagedFiles)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const Case cases[] = {
        {{}}, // no surface keys at all
        {{{"SurfaceMaxX", "10"}, {"SurfaceMaxY", "10"}, {"SurfaceDimX", "5000"}, {"SurfaceDimY", "5000"}}},
        {{{"SurfaceMaxX", "10"}, {"SurfaceMaxY", "10"}, {"SurfaceDimX", "2"}, {"SurfaceDimY", "-3"}}},
        // the last of four heights is missing
        {{{"SurfaceMaxX", "10"},
          {"SurfaceMaxY", "10"},
          {"SurfaceDimX", "2"},
          {"SurfaceDimY", "2"},
          {"SurfaceValueZ_00", "1"},
          {"SurfaceValueZ_01", "1"},
          {"SurfaceValueZ_02", "1"},
          {"SurfaceEnable", "1"}}},
    };
    for (const Case& c : cases) {
        ParaFile file(ParaFile::WholeFile);
        for (const auto& [k, v] : c.lines)
            file.SetValue(k, v);
        SurfaceMapping map;
        EXPECT_FALSE(map.Load(file));
        EXPECT_FALSE(map.GetGrid().valid);
        map.Enable(true);
        EXPECT_FALSE(map.IsEnabled());
    }
}

TEST_F(SurfaceMappingTest, RebuildWhileOtherThreadsEvaluate)
{
    // Two maps with a known value at the middle node: 1 and 2. Readers may
    // see 0 (off), 1 or 2, and nothing else, whatever the rebuild is doing.
    SurfaceMapping map;
    auto build = [&map](double middle) {
        ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
        map.SetValue(1, 1, middle);
        map.Enable(true);
        ASSERT_TRUE(map.IsEnabled());
    };
    build(1.0);

    const int bad = CountBadReadsWhile(
        3,
        [&map] {
            const double v = map.GetValue(50, 50);
            return std::fabs(v) < 1e-12 || std::fabs(v - 1.0) < 1e-12 || std::fabs(v - 2.0) < 1e-12;
        },
        [&](const std::function<void()>& pace) {
            for (int i = 0; i < 200; ++i) {
                pace();
                build(i % 2 ? 1.0 : 2.0);
                map.Enable(false);
                map.Enable(true);
            }
        });
    EXPECT_EQ(bad, 0);
}

TEST_F(SurfaceMappingTest, GridSnapshotIsNeverTorn)
{
    // One thread switches between two grids, builds each and clears the map;
    // readers must only ever see one whole state, never parts of two.
    using Grid = SurfaceMapping::Grid;
    const Grid a{true, 3, 3, 0, 0, 100, 100, 0.0};
    const Grid b{true, 5, 2, -40, 10, 60, 35, 0.0};
    const double heightA = 1.5, heightB = -0.75;
    // A build takes the border mean, here the one height of all nodes, off every node.
    auto built = [](Grid g, double height) {
        g.avgZ = height;
        return g;
    };
    const std::vector<Grid> allowed = {Grid{}, a, built(a, heightA), b, built(b, heightB)};
    SurfaceMapping map;
    auto build = [&map](const Grid& g, double height) {
        ASSERT_TRUE(map.SetBoundaries(g.minX, g.minY, g.maxX, g.maxY, g.dimX, g.dimY));
        for (int iy = 0; iy < g.dimY; ++iy)
            for (int ix = 0; ix < g.dimX; ++ix)
                map.SetValue(ix, iy, height);
        map.Enable(true);
        ASSERT_TRUE(map.IsEnabled());
    };

    const int torn = CountBadReadsWhile(
        2,
        [&] {
            const Grid g = map.GetGrid();
            return std::find(allowed.begin(), allowed.end(), g) != allowed.end();
        },
        [&](const std::function<void()>& pace) {
            for (int i = 0; i < 300; ++i) {
                pace();
                build(a, heightA);
                build(b, heightB);
                map.Clear();
            }
        });
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(map.GetGrid(), Grid{});
}

TEST(SurfaceDisplayStepTest, StepFollowsTheNodeSpacing)
{
    struct Case {
        int n;
        double min, max, step;
    };
    for (const Case c : {Case{3, 0, 100, 5}, Case{2, 0, 1000, 100}, Case{11, 0, 10, 0.2}, Case{2, 0, 4, 0.8},
                         Case{1001, 0, 1000, 5}}) {
        EXPECT_DOUBLE_EQ(SurfaceMapping::DisplayStep(c.n, c.min, c.max), c.step) << c.n << " " << c.max;
    }
}

namespace {

class RecordingView : public SurfaceView {
public:
    void ClearSurface() override { ++clears; }
    void SetSurface(int cellsX, int cellsY, const std::vector<XyzVector>& s) override
    {
        cx = cellsX;
        cy = cellsY;
        samples = s;
    }
    int clears = 0;
    int cx = -1, cy = -1;
    std::vector<XyzVector> samples;
};

} // namespace

TEST_F(SurfaceMappingTest, DisplaySamplesTheCorrectedPlaneThroughTheTransformation)
{
    SurfaceMapping& map = TheSurfaceMapping();
    map.Clear();
    RecordingView view;
    Transformation t;
    map.DisplaySurface(t, view);
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(view.cx, -1); // nothing to show for an invalid map

    // 3 by 3 nodes over 0..100: spacing 50, step 5, 40 cells across the
    // rectangle widened by one spacing on each side.
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
    map.SetValue(1, 1, 1.0);
    AxisVector off;
    off[0] = 1000;
    off[2] = -5;
    t.SetOffset(off);
    t.SetMapping(true);
    ASSERT_TRUE(t.IsSurfaceMapped());
    map.DisplaySurface(t, view);
    EXPECT_EQ(view.clears, 2);
    EXPECT_EQ(view.cx, 40);
    EXPECT_EQ(view.cy, 40);
    ASSERT_EQ(view.samples.size(), 41u * 41u);
    // First sample at one spacing before both edges, then X runs fastest.
    EXPECT_DOUBLE_EQ(view.samples[0].x, 1000 - 50);
    EXPECT_DOUBLE_EQ(view.samples[0].y, -50);
    EXPECT_DOUBLE_EQ(view.samples[1].x, 1000 - 45);
    // The middle node shows its height above the border, plus the offset.
    const XyzVector& middle = view.samples[20 * 41 + 20];
    EXPECT_DOUBLE_EQ(middle.x, 1050);
    EXPECT_DOUBLE_EQ(middle.y, 50);
    EXPECT_NEAR(middle.z, -5 + 1.0, 1e-12);
    t.SetMapping(false);
    map.Clear();
}
