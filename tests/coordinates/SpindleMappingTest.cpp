/*
 * Tests the conversion between drive and display positions of an axis, based on a table of
 * measured points with a nominal, a forward and a backward value. Points are added or read from a
 * file, CheckPoints judges them, and BuildTables turns them into evenly spaced conversion tables;
 * until that succeeds, positions pass through unchanged. DriveToDisplay and DisplayToDrive are
 * inverse to each other for the same direction. Some tests use their own SpindleMapping, others
 * the static one per axis, which the fixture clears afterwards together with the axis mapping.
 */
#include "coordinates/SpindleMapping.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"

#include <gtest/gtest.h>

#include <libalglib/interpolation.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Nominal, forward and backward in the order of SpindlePoint's constructor, so that tables can be
// written as brace lists.
struct Pt {
    double n, f, b;
};

// Starts from an empty table, so one object can be filled repeatedly. The points are only stored
// here; BuildTables has to follow before anything converts.
void FillSpindleTable(SpindleMapping& m, const std::vector<Pt>& pts, bool backlash = false)
{
    m.Clear();
    m.EnableBacklash(backlash);
    for (const Pt& p : pts)
        m.AddPoint(SpindlePoint(p.n, p.f, p.b));
}

// A measured screw over 0..500: a slow pitch wave, a slight stretch, and a
// backlash of 15 to 25 micrometres.
std::vector<Pt> MeasuredScrew()
{
    std::vector<Pt> pts;
    // Steps of 50 are exact in floating point, so the loop reaches 500 and gives 11 points. At n =
    // 0 forward is 0 and backward 0.025; the backlash then follows the cosine.
    for (double n = 0; n <= 500; n += 50) {
        const double f = n + 0.02 * std::sin(n / 80.0) + 0.0001 * n;
        pts.push_back({n, f, f + 0.02 + 0.005 * std::cos(n / 100.0)});
    }
    return pts;
}

class SpindleMappingTest : public testing::Test {
protected:
    // The axis mapping and the per-axis tables belong to the whole program, so both are put back
    // to empty. The zero-filled array leaves no slot in use.
    void TearDown() override
    {
        const int none[AxisMapping::NumSlots] = {};
        TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(none); });
        for (int a = 0; a < SpindleMapping::NumAxes; ++a)
            SpindleMapping::Get(a).Clear();
    }
};

} // namespace

TEST_F(SpindleMappingTest, CheckRulesFindTheFailingPoint)
{
    struct Case {
        const char* what;
        std::vector<Pt> pts;
        bool backlash;
        double min, max;
        // 0 is a good table, 1 nominals that do not increase, 2 a deviation too high, 3 a slope
        // out of range, 4 a range that does not fit the stroke, and 5 a backlash below zero or too
        // large.
        int error;
        // A fault of the table as a whole marks no point: a single point and an inverted stroke
        // give error 4 with point codes of 0.
        std::vector<int> codes; // per point
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases sit on both sides of a limit. With a stroke of 1000, nominals starting at 90 pass
    // and at 110 fail. A slope fault marks the point that ends the segment: from 0 to 10 the
    // forward value rises 9.4, which is 0.94. In the backlash case 495 and 505.5 lie 10.5 apart,
    // but each stays near 500, so the deviation rule does not fire first. Not-a-number makes
    // ordinary comparisons false, yet it must still be reported.
    const Case cases[] = {
        {"straight line", {{0, 0, 0}, {1000, 1000, 1000}}, false, 0, 1000, 0, {0, 0}},
        {"one point", {{0, 0, 0}}, false, 0, 1000, 4, {0}},
        {"inverted stroke", {{0, 0, 0}, {1000, 1000, 1000}}, false, 1000, 0, 4, {0, 0}},
        {"all 1.5 % high", {{0, 15, 15}, {500, 515, 515}, {1000, 1015, 1015}}, false, 0, 1000, 2, {2, 2, 2}},
        {"slope 0.94", {{0, 0, 0}, {10, 9.4, 9.4}, {1000, 999.4, 999.4}}, false, 0, 1000, 3, {0, 3, 0}},
        {"slope 0.96", {{0, 0, 0}, {10, 9.6, 9.6}, {1000, 999.6, 999.6}}, false, 0, 1000, 0, {0, 0, 0}},
        {"equal nominals",
         {{0, 0, 0}, {500, 500, 500}, {500, 500.5, 500.5}, {1000, 1000, 1000}},
         false,
         0,
         1000,
         1,
         {0, 0, 1, 0}},
        {"backward below forward",
         {{0, 0, 0.01}, {500, 500, 499.99}, {1000, 1000, 1000.01}},
         true,
         0,
         1000,
         5,
         {0, 5, 0}},
        {"backward ignored without backlash",
         {{0, 0, -50}, {500, 500, 0}, {1000, 1000, 0}},
         false,
         0,
         1000,
         0,
         {0, 0, 0}},
        {"backlash above 1 %", {{0, 0, 0.5}, {500, 495, 505.5}, {1000, 1000, 1000.5}}, true, 0, 1000, 5, {0, 5, 0}},
        {"first nominal 11 % in", {{110, 110, 110}, {1000, 1000, 1000}}, false, 0, 1000, 4, {4, 0}},
        {"first nominal 9 % in", {{90, 90, 90}, {1000, 1000, 1000}}, false, 0, 1000, 0, {0, 0}},
        {"last nominal 11 % short", {{0, 0, 0}, {890, 890, 890}}, false, 0, 1000, 4, {0, 4}},
        {"not a number", {{0, 0, 0}, {500, nan, 500}, {1000, 1000, 1000}}, false, 0, 1000, 2, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpindleMapping m;
        FillSpindleTable(m, c.pts, c.backlash);
        // CheckPoints returns true exactly when the error code is 0.
        EXPECT_EQ(m.CheckPoints(c.min, c.max), c.error == 0);
        EXPECT_EQ(m.GetErrorCode(), c.error);
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(m.GetPointCode(static_cast<int>(i)), c.codes[i]) << "point " << i;
    }
}

TEST_F(SpindleMappingTest, LastFailureNamesErrorCodeAndPosition)
{
    SpindleMapping m;
    FillSpindleTable(m, {{0, 15, 15}, {500, 515, 515}, {1000, 1015, 1015}});
    EXPECT_FALSE(m.BuildTables(0, 1000));
    EXPECT_EQ(m.GetErrorCode(), SpindleMapping::DeviationTooHigh);
    // Three points fail here, and the position kept is that of the last one.
    EXPECT_EQ(m.GetErrorPos(), 1000.0);
    EXPECT_FALSE(m.IsValid());
    // After a failed build both conversions return their input, so a bad table does not shift the
    // axis.
    EXPECT_EQ(m.DriveToDisplay(123.0, true), 123.0);
    EXPECT_EQ(m.DisplayToDrive(123.0, false), 123.0);
}

TEST_F(SpindleMappingTest, StraightTableConvertsToItself)
{
    SpindleMapping m;
    FillSpindleTable(m, {{-100, -100, -100}, {300, 300, 300}});
    ASSERT_TRUE(m.BuildTables(-100, 300));
    // The table covers -100 to 300, and the loop runs 150 past both ends, so the conversion must
    // also continue in a straight line outside the table.
    for (double x = -250; x <= 450; x += 3.7) {
        EXPECT_NEAR(m.DriveToDisplay(x, true), x, 1e-9);
        EXPECT_NEAR(m.DriveToDisplay(x, false), x, 1e-9);
        EXPECT_NEAR(m.DisplayToDrive(x, true), x, 1e-9);
    }
    EXPECT_NEAR(m.GetMinDeviation(), 0.0, 1e-12);
    EXPECT_NEAR(m.GetMaxDeviation(), 0.0, 1e-12);
}

TEST_F(SpindleMappingTest, TablesAreTheNaturalSplineResampledAt1001Points)
{
    const std::vector<Pt> pts = MeasuredScrew();
    SpindleMapping m;
    FillSpindleTable(m, pts, true);
    ASSERT_TRUE(m.BuildTables(0, 500));

    // Reference: the numerical library's natural cubic spline through the same points.
    std::vector<double> xs, fs, bs;
    for (const Pt& p : pts) {
        xs.push_back(p.n);
        fs.push_back(p.f);
        bs.push_back(p.b);
    }
    alglib::real_1d_array ax, af, ab;
    ax.setcontent(static_cast<alglib::ae_int_t>(xs.size()), xs.data());
    af.setcontent(static_cast<alglib::ae_int_t>(fs.size()), fs.data());
    ab.setcontent(static_cast<alglib::ae_int_t>(bs.size()), bs.data());
    alglib::spline1dinterpolant sf, sb;
    // Boundary type 2 with value 0.0 sets the second derivative to zero at both ends, which is
    // what makes the cubic spline natural.
    alglib::spline1dbuildcubic(ax, af, ax.length(), 2, 0.0, 2, 0.0, sf);
    alglib::spline1dbuildcubic(ax, ab, ax.length(), 2, 0.0, 2, 0.0, sb);

    // 1001 entries enclose 1000 intervals, so the entries lie 0.5 apart. Comparing at exactly
    // these positions keeps interpolation between entries out of the result.
    const double step = 500.0 / 1000;
    // Forward is exactly 0 at nominal 0, so a deviation of 0 does occur and is a valid start for
    // both extremes.
    double minDev = 0, maxDev = 0;
    for (int i = 0; i < SpindleMapping::TableSize; ++i) {
        const double x = i * step;
        EXPECT_NEAR(m.DriveToDisplay(x, true), alglib::spline1dcalc(sf, x), 1e-9) << x;
        EXPECT_NEAR(m.DriveToDisplay(x, false), alglib::spline1dcalc(sb, x), 1e-9) << x;
        minDev = std::min({minDev, alglib::spline1dcalc(sf, x) - x, alglib::spline1dcalc(sb, x) - x});
        maxDev = std::max({maxDev, alglib::spline1dcalc(sf, x) - x, alglib::spline1dcalc(sb, x) - x});
    }
    EXPECT_NEAR(m.GetMinDeviation(), minDev, 1e-9);
    EXPECT_NEAR(m.GetMaxDeviation(), maxDev, 1e-9);
    // The measured points themselves come back closely.
    for (const Pt& p : pts)
        EXPECT_NEAR(m.DriveToDisplay(p.n, true), p.f, 1e-6);
}

TEST_F(SpindleMappingTest, NominalToActualAndBackRoundTrips)
{
    SpindleMapping m;
    FillSpindleTable(m, MeasuredScrew(), true);
    ASSERT_TRUE(m.BuildTables(0, 500));
    for (bool forward : {true, false}) {
        // The range goes 80 past both ends, and the step of 0.731 lands mostly between table
        // entries, so the inverse is tested inside the segments and outside the table too.
        for (double x = -80; x <= 580; x += 0.731) {
            const double a = m.DriveToDisplay(x, forward);
            EXPECT_NEAR(m.DisplayToDrive(a, forward), x, 1e-9) << x << " forward=" << forward;
        }
    }
}

TEST_F(SpindleMappingTest, BacklashAppliesOnDirectionChange)
{
    // GetBacklash looks the table up by axis number, so this test has to use the static table and
    // not a local one.
    SpindleMapping& m = SpindleMapping::Get(1);
    FillSpindleTable(m, MeasuredScrew(), true);
    ASSERT_TRUE(m.BuildTables(0, 500));
    double largest = 0;
    for (const Pt& p : MeasuredScrew()) {
        // Approaching the same nominal from above lands further up by the measured backlash.
        EXPECT_NEAR(m.DriveToDisplay(p.n, false) - m.DriveToDisplay(p.n, true), p.b - p.f, 1e-6);
        // To reach one actual position, the drive stops short when coming from above.
        EXPECT_NEAR(m.DisplayToDrive(p.f, true) - m.DisplayToDrive(p.f, false), p.b - p.f, 1e-4);
        largest = std::max(largest, p.b - p.f);
    }
    // The result is the largest gap in the built tables, not in the measured points. It may lie
    // slightly above the largest measured value, 0.025 at nominal 0, but not below it.
    EXPECT_NEAR(SpindleMapping::GetBacklash(1), largest, 1e-4);
    EXPECT_GE(SpindleMapping::GetBacklash(1), largest - 1e-12);
    // An axis number without a table yields 0 instead of failing.
    EXPECT_EQ(SpindleMapping::GetBacklash(9), 0.0);

    // Without backlash both directions use the forward table.
    m.EnableBacklash(false);
    // The tables are built again after the flag changes. The comparison below is exact because
    // both directions then read the same values.
    ASSERT_TRUE(m.BuildTables(0, 500));
    EXPECT_EQ(m.DriveToDisplay(123.4, false), m.DriveToDisplay(123.4, true));
}

TEST_F(SpindleMappingTest, PointEditing)
{
    SpindleMapping m;
    // AddPoint returns the index at which the point was sorted in. 10 goes to 0, then 0 goes in
    // front of it, the second 10 goes behind the first at 2, and 5 goes to 1. The order is then 0,
    // 5, 10 (10.1), 10 (11).
    EXPECT_EQ(m.AddPoint(SpindlePoint(10, 10.1, 10.2)), 0);
    EXPECT_EQ(m.AddPoint(SpindlePoint(0, 0, 0)), 0);
    EXPECT_EQ(m.AddPoint(SpindlePoint(10, 11, 12)), 2); // after the equal nominal
    EXPECT_EQ(m.AddPoint(SpindlePoint(5, 5, 5)), 1);
    ASSERT_EQ(m.GetNumPoints(), 4);
    SpindlePoint p(-1, -1, -1);
    m.GetPoint(2, p);
    EXPECT_EQ(p.forward, 10.1);
    m.GetPoint(3, p);
    EXPECT_EQ(p.forward, 11);

    SpindlePoint untouched(7, 7, 7);
    // With four points the valid indexes are 0 to 3. Outside them GetPoint leaves its argument as
    // it was, and SetPoint and RemovePoint do nothing.
    m.GetPoint(4, untouched);
    m.GetPoint(-1, untouched);
    EXPECT_EQ(untouched.nominal, 7);
    m.SetPoint(4, SpindlePoint(1, 1, 1));
    m.RemovePoint(-1);
    m.RemovePoint(4);
    EXPECT_EQ(m.GetNumPoints(), 4);
    // Takes out the 5, so the first of the two tens moves down to index 1.
    m.RemovePoint(1);
    EXPECT_EQ(m.GetNumPoints(), 3);
    m.GetPoint(1, p);
    EXPECT_EQ(p.nominal, 10);

    FillSpindleTable(m, {{0, 0, 0}, {100, 100, 100}});
    ASSERT_TRUE(m.BuildTables(0, 100));
    m.SetPoint(1, SpindlePoint(100, 100.5, 100.5));
    EXPECT_FALSE(m.IsValid()); // edited points need a new build
}

TEST_F(SpindleMappingTest, KeysAndFileRoundTrip)
{
    // The name is given for axis 0, and the digit after "Axis" is replaced by the axis number.
    EXPECT_EQ(SpindleMapping::MakeAxisKey("Axis0NumPoints", 3), "Axis3NumPoints");
    ParaFile file(ParaFile::WholeFile);
    SpindleMapping m;
    FillSpindleTable(m, MeasuredScrew(), true);
    m.EnableMapping(true);
    m.Write(2, file);
    std::string text;
    // Point numbers in the keys have two digits. Only the presence of this key matters; the next
    // call overwrites text.
    ASSERT_TRUE(file.GetValue("Axis2DispPosForw_03", text));
    ASSERT_TRUE(file.GetValue("Axis2NumPoints", text));
    EXPECT_EQ(text, "11");

    SpindleMapping r;
    r.Read(2, file);
    EXPECT_TRUE(r.IsMappingEnabled());
    EXPECT_TRUE(r.IsBacklashEnabled());
    ASSERT_EQ(r.GetNumPoints(), 11);
    for (int i = 0; i < 11; ++i) {
        SpindlePoint a, b;
        m.GetPoint(i, a);
        r.GetPoint(i, b);
        // The values pass through text in the file, so they are compared with a tolerance and not
        // exactly.
        EXPECT_NEAR(a.nominal, b.nominal, 1e-9);
        EXPECT_NEAR(a.forward, b.forward, 1e-9);
        EXPECT_NEAR(a.backward, b.backward, 1e-9);
    }
    // Enabled in the file, but nothing converts until the tables are built.
    EXPECT_EQ(r.DriveToDisplay(250.0, true), 250.0);
    ASSERT_TRUE(r.BuildTables(0, 500));
    EXPECT_NE(r.DriveToDisplay(250.0, true), 250.0);
}

TEST_F(SpindleMappingTest, ReadFillsMissingColumnsAndRefusesDamage)
{
    ParaFile file(ParaFile::WholeFile);
    // Point 0 has only its nominal, and neither point has a backward value. The missing forward
    // value reads as 0.0, and a missing backward value takes over the forward one.
    file.SetValue("Axis4NumPoints", "2");
    file.SetValue("Axis4DrivePos_00", "0.0");
    file.SetValue("Axis4DrivePos_01", "100.0");
    file.SetValue("Axis4DispPosForw_01", "100.2");
    SpindleMapping m;
    m.Read(4, file);
    ASSERT_EQ(m.GetNumPoints(), 2);
    SpindlePoint p;
    m.GetPoint(0, p);
    EXPECT_EQ(p.forward, 0.0);
    EXPECT_EQ(p.backward, 0.0);
    m.GetPoint(1, p);
    EXPECT_EQ(p.forward, 100.2);
    EXPECT_EQ(p.backward, 100.2); // the forward one

    // A negative count reads as no points; a count beyond the cap refuses the
    // table and switches its mapping off.
    struct Case {
        const char* count;
        bool enabled;
    };
    for (const Case c : {Case{"-4", true}, Case{"1001", false}, Case{"2000000000", false}}) {
        file.SetValue("Axis4NumPoints", c.count);
        // Set again for each case, because the expected flag must come from this read and not from
        // the one before.
        file.SetValue("Axis4EnableMapping", "1");
        m.Read(4, file);
        // The object held two points from the read above, so a count of 0 also shows that the old
        // points are dropped.
        EXPECT_EQ(m.GetNumPoints(), 0) << c.count;
        EXPECT_EQ(m.IsMappingEnabled(), c.enabled) << c.count;
    }
}

TEST_F(SpindleMappingTest, WriteAllReplacesOnlyThePitchKeys)
{
    // Keys of another kind share the file with the pitch keys and must survive both writes.
    ParaFile file(ParaFile::WholeFile);
    file.SetValue("SurfaceDimX", "3");
    file.SetValue("SurfaceValueZ_00", "0.25");
    SpindleMapping& axis0 = SpindleMapping::Get(0);
    FillSpindleTable(axis0, {{0, 0, 0}, {10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}});
    SpindleMapping::WriteAll(file);
    std::string text;
    ASSERT_TRUE(file.GetValue("Axis0DrivePos_04", text));

    // The table shrinks from five points to two. The keys of points 02 to 04 have to disappear
    // from the file, or they would stay behind as leftovers of the longer table.
    FillSpindleTable(axis0, {{0, 0, 0}, {40, 40, 40}});
    SpindleMapping::WriteAll(file);
    EXPECT_FALSE(file.GetValue("Axis0DrivePos_04", text));
    EXPECT_FALSE(file.GetValue("Axis0DispPosBack_02", text));
    ASSERT_TRUE(file.GetValue("Axis0DrivePos_01", text));
    EXPECT_EQ(text, "40.0");
    ASSERT_TRUE(file.GetValue("SurfaceValueZ_00", text));
    EXPECT_EQ(text, "0.25");
    EXPECT_TRUE(file.GetValue("SurfaceDimX", text));
    // An axis without points still gets its count written, as 0.
    ASSERT_TRUE(file.GetValue("Axis8NumPoints", text));
    EXPECT_EQ(text, "0");

    SpindleMapping::ReadAll(file);
    EXPECT_EQ(SpindleMapping::Get(0).GetNumPoints(), 2);
}

TEST_F(SpindleMappingTest, OnlyAxesInUseCountAsSwitchedOn)
{
    // Slots X, Y, none, Z: slot 2 is not in use.
    const int names[AxisMapping::NumSlots] = {FindAxisName("X"), FindAxisName("Y"), 0, FindAxisName("Z")};
    TheSettingsStore().EditAxisMapping([&](AxisMapping& m) { m.Assign(names); });
    ASSERT_TRUE(TheAxisMapping()->IsAxisActive(3));
    ASSERT_FALSE(TheAxisMapping()->IsAxisActive(2));

    // An axis out of use does not count even when its own flags are on.
    SpindleMapping::Get(2).EnableMapping(true);
    SpindleMapping::Get(2).EnableBacklash(true);
    EXPECT_FALSE(SpindleMapping::AnyMappingEnabled());
    EXPECT_FALSE(SpindleMapping::AnyBacklashEnabled());

    // Mapping and backlash are switched on at different axes, which shows that the two queries
    // look at separate flags.
    SpindleMapping::Get(3).EnableMapping(true);
    EXPECT_TRUE(SpindleMapping::AnyMappingEnabled());
    EXPECT_FALSE(SpindleMapping::AnyBacklashEnabled());
    SpindleMapping::Get(0).EnableBacklash(true);
    EXPECT_TRUE(SpindleMapping::AnyBacklashEnabled());

    SpindleMapping::Get(3).EnableMapping(false);
    SpindleMapping::Get(0).EnableBacklash(false);
    EXPECT_FALSE(SpindleMapping::AnyMappingEnabled());
    EXPECT_FALSE(SpindleMapping::AnyBacklashEnabled());
}
