/*
 * Follows machine positions on their way to the drawn trail: LiveToolPath takes a position,
 * RotaryDisplay may turn it about the drum, GcgToolPath keeps it in a ring, and TrailMirror copies
 * the ring's changes for drawing. The ring tests number their points through x, so a lost,
 * repeated or misplaced point shows as a break in the sequence. The rotary tests share settings
 * held by an AppContext, which have to be set before a display or live path is reset from them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/AppContext.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "support/MallocCounter.h"
#include "toolpath/GcgToolPath.h"
#include "toolpath/LiveToolPath.h"
#include "toolpath/RotaryDisplay.h"
#include "toolpath/TrailMirror.h"
#include "toolpath/TurnMatrix.h"

namespace {
// The x is the point's running number. The largest used here, 299999, is still exact as a float,
// so the tests can compare x values for equality.
XyzVector Pt(int i)
{
    return XyzVector(i, 2.0 * i, -i);
}

// The points a mirror's strips draw, oldest first, without the repeated wrap slot.
std::vector<float> DrawnX(const TrailMirror& m)
{
    // A trail that runs past the end of the slots is drawn as two strips, the second starting
    // again at slot 0. That slot is skipped once the first strip has given points, since its point
    // has been drawn already and would appear twice in the comparison with RingX.
    TrailMirror::Span s[2];
    const int n = m.Strips(s);
    std::vector<float> xs;
    for (int k = 0; k < n; ++k)
        for (int i = s[k].first; i < s[k].first + s[k].count; ++i)
            if (xs.empty() || k == 0 || i != 0)
                xs.push_back(m.Slots()[static_cast<size_t>(i)].x);
    return xs;
}

std::vector<float> RingX(const GcgToolPath& t)
{
    std::vector<float> xs;
    for (const TrailPoint& p : t.Points())
        xs.push_back(p.x);
    return xs;
}
} // namespace

TEST(TrailRing, CapacityIsKeptInRange)
{
    // Sizes are held between 10000 and 1000000, and a negative one counts as too small. The
    // constructor and Init must agree on the result.
    const struct {
        int asked, got;
    } cases[] = {{5000, 10000}, {2000000, 1000000}, {50000, 50000}, {-1, 10000}};
    for (const auto& c : cases) {
        GcgToolPath t(c.asked);
        EXPECT_EQ(t.Capacity(), c.got) << c.asked;
        EXPECT_EQ(t.Init(c.asked), c.got) << c.asked;
    }
}

TEST(TrailRing, FullRingKeepsTheNewestCapacityMinusOne)
{
    GcgToolPath t(10000);
    for (int i = 0; i < 12000; ++i)
        t.AddPoint(Pt(i), true);
    // One slot stays unused, so 10000 slots hold 9999 points. Of the 12000 added, the first 2001
    // (x 0 to 2000) are gone and x 2001 is the oldest left.
    const auto xs = RingX(t);
    ASSERT_EQ(xs.size(), 9999u);
    EXPECT_EQ(xs.front(), 2001.0f);
    EXPECT_EQ(xs.back(), 11999.0f);
}

TEST(TrailRing, PointsAreStoredInViewSpaceWithTheirColour)
{
    GcgToolPath t(10000);
    t.AddPoint(XyzVector(1, 2, 3), true);
    t.AddPoint(XyzVector(4, 5, 6), false);
    const auto pts = t.Points();
    ASSERT_EQ(pts.size(), 2u);
    // View space takes machine Z as its y and the negated machine Y as its z, so (1, 2, 3) becomes
    // (1, 3, -2). The flag given to AddPoint picks the colour: yellow for true, cyan for false.
    EXPECT_EQ((std::vector<float>{pts[0].x, pts[0].y, pts[0].z}), (std::vector<float>{1, 3, -2}));
    EXPECT_EQ((std::vector<float>{pts[0].r, pts[0].g, pts[0].b}), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ((std::vector<float>{pts[1].r, pts[1].g, pts[1].b}), (std::vector<float>{0, 1, 1}));
}

// The mirror copies only what is new and draws exactly what the ring holds,
// across the wrap and after more points than fit in between two copies.
TEST(TrailRing, MirrorFollowsTheRingIncrementally)
{
    GcgToolPath t(10000);
    TrailMirror m;
    // A new mirror has nothing to build on, so its first copy asks for a full upload even though
    // the ring is still empty.
    t.CopyChanges(m);
    EXPECT_TRUE(m.NeedsFullUpload());
    m.ClearDirty();
    int next = 0;
    // The batches bring the trail to 9995 points, then past the end of the slots with the next 7,
    // and later overrun the whole ring with 25000 at once.
    for (int batch : {5, 9990, 7, 3, 25000, 1}) {
        for (int i = 0; i < batch; ++i)
            t.AddPoint(Pt(next++), true);
        t.CopyChanges(m);
        EXPECT_FALSE(m.NeedsFullUpload());
        int dirty = 0;
        for (const auto& s : m.Dirty())
            dirty += s.count;
        EXPECT_LE(m.Dirty().size(), 3u);
        // No more than the new points may be marked, or a full ring's 9999 if the batch was
        // larger, plus one for the repeated wrap slot. After the batch of 7 that is at most 8.
        EXPECT_LE(dirty, std::min(batch, 9999) + 1) << batch;
        EXPECT_EQ(DrawnX(m), RingX(t)) << "after " << batch;
        // Cleared only after the checks, so that the next round counts its own batch alone.
        m.ClearDirty();
    }
}

// The machine thread appends while the GUI copies: every copy shows an
// unbroken run of the newest points.
TEST(TrailRing, CopiesWhileAnotherThreadAppendsAreWhole)
{
    GcgToolPath t(10000);
    TrailMirror m;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300000; ++i)
            t.AddPoint(Pt(i), true);
        done = true;
    });
    int copies = 0;
    bool whole = true;
    // The second condition forces at least one copy even if the writer finishes before this loop
    // starts.
    while (!done || copies == 0) {
        t.CopyChanges(m);
        m.ClearDirty();
        const auto xs = DrawnX(m);
        // Neighbours must differ by exactly 1. A copy that mixed old and new slots would show a
        // jump here.
        for (size_t i = 1; i < xs.size() && whole; ++i)
            whole = xs[i] == xs[i - 1] + 1;
        ++copies;
    }
    // The writer must have ended before the last comparison, because the mirror and the ring are
    // read one after the other and would differ if points arrived in between.
    writer.join();
    EXPECT_TRUE(whole) << "after " << copies << " copies";
    t.CopyChanges(m);
    EXPECT_EQ(DrawnX(m), RingX(t));
    EXPECT_EQ(DrawnX(m).back(), 299999.0f);
}

TEST(TrailRing, ACapacityChangeWaitsForTheNextInit)
{
    GcgToolPath t(10000);
    TrailMirror m;
    for (int i = 0; i < 15000; ++i)
        t.AddPoint(Pt(i), false);
    t.CopyChanges(m);
    EXPECT_EQ(m.Capacity(), 10000);
    // Init drops the old trail as well as changing the size, so only the point added after it is
    // drawn. The mirror takes over the new capacity at its next copy and needs a full upload
    // again.
    t.Init(20000);
    t.AddPoint(Pt(1), false);
    t.CopyChanges(m);
    EXPECT_TRUE(m.NeedsFullUpload());
    EXPECT_EQ(m.Capacity(), 20000);
    EXPECT_EQ(DrawnX(m), (std::vector<float>{1}));
}

TEST(TurnMatrixTest, SignsOfBothAxes)
{
    const struct {
        int axis;
        double degrees;
        XyzVector in, out;
    } cases[] = {
        {0, 90, {0, 1, 0}, {0, 0, -1}},                                 // about X by minus the angle
        {0, 90, {0, 0, 1}, {0, 1, 0}},  {1, 90, {1, 0, 0}, {0, 0, -1}}, // about Y by plus the angle
        {1, 90, {0, 0, 1}, {1, 0, 0}},  {0, 0, {3, 4, 5}, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        TurnMatrix m;
        m.SetAxis(c.axis);
        m.SetAngle(c.degrees);
        const XyzVector r = m.Apply(c.in);
        // The tolerance is needed because the cosine of 90 degrees does not come out as exactly 0
        // in floating point.
        EXPECT_NEAR(r.x, c.out.x, 1e-12) << c.axis << " " << c.degrees;
        EXPECT_NEAR(r.y, c.out.y, 1e-12) << c.axis << " " << c.degrees;
        EXPECT_NEAR(r.z, c.out.z, 1e-12) << c.axis << " " << c.degrees;
    }
}

class RotaryTest : public ::testing::Test {
protected:
    // Stores the axis names and the drum in the shared settings, from where the tests read them
    // back through TheAxisMapping and TheAxisParameters. It therefore has to run before Reset. For
    // a drum along X the turning line lies at Y 10, Z 20, and the 7 has no effect.
    void Machine(const int names[9], int drumAxis)
    {
        m_context.Settings().EditAxisMapping([&](AxisMapping& m) { m.Assign(names); });
        m_context.Settings().EditAxisParameters([&](AxisParameters& p) {
            p.DrumAxis = drumAxis;
            p.DrumPos = XyzVector(7, 10, 20);
        });
    }
    AppContext m_context;
};

TEST_F(RotaryTest, DrumAxisNeedsItsTurningAxis)
{
    const int xyz[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    const int xyza[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    const int xyzb[9] = {1, 2, 3, 5, 0, 0, 0, 0, 0};
    const struct {
        const int* names;
        int drum;
        bool active;
        int index;
    } cases[] = {{xyz, 0, false, 3}, {xyza, 0, true, 3}, {xyzb, 1, true, 4}, {xyza, 1, false, 3}, {xyza, 2, false, 3}};
    for (const auto& c : cases) {
        Machine(c.names, c.drum);
        RotaryDisplay r;
        r.Reset(*TheAxisParameters(), *TheAxisMapping(), AxisVector());
        EXPECT_EQ(r.IsActive(), c.active) << c.drum;
        if (c.active) {
            EXPECT_EQ(r.AxisIndex(), c.index);
        }
    }
}

TEST_F(RotaryTest, PointsTurnAboutTheDrumLine)
{
    const int xyza[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    Machine(xyza, 0);
    RotaryDisplay r;
    r.Reset(*TheAxisParameters(), *TheAxisMapping(), AxisVector());
    AxisVector p;
    p[0] = 5;
    p[1] = 11; // one above the drum line in Y
    p[2] = 20;
    p[3] = 90;
    // Relative to the drum line the point is at (Y 1, Z 0). Turning by minus 90 degrees about X
    // takes that to (0, -1), which gives Y 10 and Z 19 once the line's position is added back.
    const AxisVector t = r.Turn(p);
    EXPECT_NEAR(t[0], 5, 1e-9); // X is along the axis
    EXPECT_NEAR(t[1], 10, 1e-9);
    EXPECT_NEAR(t[2], 19, 1e-9);
}

TEST_F(RotaryTest, LiveUpdateAddsOnlyMovesAndNeverAllocates)
{
    const int xyz[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    Machine(xyz, 0);
    LiveToolPath live(10000);
    live.Reset(10000, *TheAxisParameters(), *TheAxisMapping(), AxisVector());
#if !DZ_COUNT_MALLOC
    GTEST_SKIP() << "malloc cannot be counted in this build";
#else
    // The counter itself must see allocations, or the test proves nothing.
    ASSERT_GT(CountAllocations([] {
                  // The volatile pointer keeps the compiler from dropping the unused new and
                  // delete, which would leave nothing to count.
                  int* volatile p = new int(3);
                  delete p;
              }),
              0);
    AxisVector p;
    // Fetched before counting starts, so that only the updates themselves are measured.
    const auto params = TheAxisParameters();
    const auto mapping = TheAxisMapping();
    const long count = CountAllocations([&] {
        for (int i = 1; i <= 20000; ++i) {
            p[0] = i;
            live.UpdateActualPosition(p, true, *params, *mapping);
            live.UpdateActualPosition(p, true, *params, *mapping); // standing still adds nothing
        }
    });
    EXPECT_EQ(count, 0);
    // The ring is full and has dropped its oldest points, while the tool position still follows
    // the last update.
    EXPECT_EQ(live.Trail().Count(), 9999);
    EXPECT_EQ(live.ToolPosition()[0], 20000.0);
#endif
}

TEST_F(RotaryTest, ModelToolTrailTakesItsDepthFromA)
{
    const int xyza[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    Machine(xyza, 2); // no drum display: points go straight in
    LiveToolPath live(10000);
    live.Reset(10000, *TheAxisParameters(), *TheAxisMapping(), AxisVector());
    AxisVector p;
    p[0] = 1;
    p[2] = -4;
    p[3] = 6;
    live.UpdateActualPosition(p, false, *TheAxisParameters(), *TheAxisMapping());
    // The switch applies to points added from now on; those already in the trail keep their depth.
    // Each update also changes X, so that it counts as a move.
    live.SetDepthFromA(true);
    p[0] = 2;
    live.UpdateActualPosition(p, false, *TheAxisParameters(), *TheAxisMapping());
    live.SetDepthFromA(false);
    p[0] = 3;
    live.UpdateActualPosition(p, false, *TheAxisParameters(), *TheAxisMapping());
    const auto pts = live.Trail().Points();
    ASSERT_EQ(pts.size(), 4u);        // the start and three moves
    const float want[] = {-4, 6, -4}; // view y is machine Z
    // Index 0 is the start point left by Reset, so the moves begin at 1. Their depths come from Z,
    // then A, then Z again.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(pts[i + 1].y, want[i]) << i;
}

// With the drum display on as well, the model tool's trail and marker still
// take their depth from A (at A 0 the drum does not turn the point).
TEST_F(RotaryTest, ModelToolDepthFromAHoldsOnTheDrumToo)
{
    const int xyza[9] = {1, 2, 3, 4, 0, 0, 0, 0, 0};
    Machine(xyza, 0);
    LiveToolPath live(10000);
    live.Reset(10000, *TheAxisParameters(), *TheAxisMapping(), AxisVector());
    live.SetDepthFromA(true);
    AxisVector p;
    p[0] = 2;
    // Z is -4 while A stays 0, so a depth of 0 below can only have come from A.
    p[2] = -4;
    live.UpdateActualPosition(p, false, *TheAxisParameters(), *TheAxisMapping());
    const auto pts = live.Trail().Points();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[1].y, 0.0, 1e-6) << "view y is the depth, A 0";
    EXPECT_NEAR(live.ToolPosition()[2], 0.0, 1e-9) << "the marker at the same depth";
}
