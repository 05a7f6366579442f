#include "foundation/ArcExtents.h"
#include "foundation/WorkToMachineConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Utils;

namespace {

constexpr double kEps = 1e-9;

void ExpectBox(const XyzVector& min, const XyzVector& max, XyzVector wantMin, XyzVector wantMax, const char* what,
               double eps = kEps)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(min[i], wantMin[i], eps) << what << " min[" << i << "]";
        EXPECT_NEAR(max[i], wantMax[i], eps) << what << " max[" << i << "]";
    }
}

struct ArcCase {
    const char* what;
    XyzVector start, centre, end;
    bool clockwise;
    int plane;
    double radius, startDeg, endDeg, sweepDeg;
    XyzVector min, max;
};

TEST(ArcExtents, PlainWalkFindsTheQuadrantPoints)
{
    const double s = std::sqrt(0.5);
    const ArcCase cases[] = {
        {"quarter 0..90", {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, false, 2, 1, 0, 90, 90, {0, 0, 0}, {1, 1, 0}},
        {"half 0..180", {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, false, 2, 1, 0, 180, 180, {-1, 0, 0}, {1, 1, 0}},
        {"quarter about (-10,0)",
         {-9, 0, 0},
         {-10, 0, 0},
         {-10, 1, 0},
         false,
         2,
         1,
         0,
         90,
         90,
         {-10, 0, 0},
         {-9, 1, 0}},
        {"crossing 0 deg", {s, -s, 0}, {0, 0, 0}, {s, s, 0}, false, 2, 1, -45, 45, 90, {s, -s, 0}, {1, s, 0}},
        {"crossing 90 deg", {s, s, 0}, {0, 0, 0}, {-s, s, 0}, false, 2, 1, 45, 135, 90, {-s, s, 0}, {s, 1, 0}},
        {"crossing 180 deg", {-s, s, 0}, {0, 0, 0}, {-s, -s, 0}, false, 2, 1, 135, 225, 90, {-1, -s, 0}, {-s, s, 0}},
        {"crossing 270 deg", {-s, -s, 0}, {0, 0, 0}, {s, -s, 0}, false, 2, 1, 225, 315, 90, {-s, -1, 0}, {s, -s, 0}},
        {"crossing 270 and 0", {-s, -s, 0}, {0, 0, 0}, {s, s, 0}, false, 2, 1, 225, 405, 180, {-s, -1, 0}, {1, s, 0}},
        {"full circle from 0", {3, 2, 5}, {2, 2, 5}, {3, 2, 5}, false, 2, 1, 0, 360, 360, {1, 1, 5}, {3, 3, 5}},
        {"full circle from 45",
         {2 + s, 2 + s, 0},
         {2, 2, 0},
         {2 + s, 2 + s, 0},
         false,
         2,
         1,
         45,
         405,
         360,
         {1, 1, 0},
         {3, 3, 0}},
        {"Z/X plane half",
         {0, 0, 2},
         {0, 0, 0},
         {0, 0, -2},
         false,
         1,
         2,
         0,
         180,
         180,
         {0, 0, -2},
         {2, 0, 2}}, // a1 = Z, a2 = X
        {"Y/Z plane half",
         {0, 1, 0},
         {0, 0, 0},
         {0, -1, 0},
         false,
         0,
         1,
         0,
         180,
         180,
         {0, -1, 0},
         {0, 1, 1}}, // a1 = Y, a2 = Z
        {"clockwise half 0..180",
         {-1, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         true,
         2,
         1,
         180,
         0,
         180,
         {-1, 0, 0},
         {1, 1, 0}}, // walked from its end at 0 degrees
    };
    for (const ArcCase& c : cases) {
        XyzVector min, max;
        ArcExtents(nullptr, c.start, c.centre, c.end, c.clockwise, c.plane, c.radius, c.startDeg, c.endDeg, c.sweepDeg,
                   &min, &max);
        ExpectBox(min, max, c.min, c.max, c.what);
    }
}

TEST(ArcExtents, ClockwiseEqualsCounterClockwiseWithEndsSwapped)
{
    const double s = std::sqrt(0.5);
    XyzVector a(s, -s, 1), b(-s, -s, 4), centre(0, 0, 0);
    XyzVector minCw, maxCw, minCcw, maxCcw;
    // Counter-clockwise from a (-45) to b (225) sweeps 270 degrees through 0, 90 and 180.
    ArcExtents(nullptr, a, centre, b, false, 2, 1, -45, 225, 270, &minCcw, &maxCcw);
    ArcExtents(nullptr, b, centre, a, true, 2, 1, 225, -45, 270, &minCw, &maxCw);
    ExpectBox(minCw, maxCw, minCcw, maxCcw, "swapped");
    ExpectBox(minCcw, maxCcw, {-1, -s, 1}, {1, 1, 4}, "270 degrees");
}

// A helix whose sweep passes four quadrant points still ends at its final height.
TEST(ArcExtents, HelixEndHeightIsAlwaysInTheBox)
{
    const double s = std::sqrt(0.5);
    XyzVector start(s, s, 0), end(s * std::cos(0.6) / s, std::sin(0.6), 7), centre(0, 0, 0);
    XyzVector min, max;
    // 45 degrees up through 90, 180, 270 and 360 to about 394 degrees.
    const double endDeg = 360 + 0.6 / 0.017453292519943295;
    ArcExtents(nullptr, start, centre, end, false, 2, 1, 45, endDeg, endDeg - 45, &min, &max);
    ExpectBox(min, max, {-1, -1, 0}, {1, 1, 7}, "helix");
}

// Rotation about Z by 30 degrees plus a shift; counts its conversions.
class RotatingConverter final : public WorkToMachineConverter {
public:
    AxisVector WorkToMachine(const AxisVector& w) const override
    {
        ++calls;
        const double a = 30 * 0.017453292519943295;
        AxisVector m = w;
        m[0] = std::cos(a) * w[0] - std::sin(a) * w[1] + 100;
        m[1] = std::sin(a) * w[0] + std::cos(a) * w[1];
        m[2] = w[2] - 5;
        return m;
    }
    bool IsRotated() const override { return rotated; }
    bool IsDistorted() const override { return false; }
    bool rotated = true;
    mutable int calls = 0;
};

TEST(ArcExtents, TransformedArcIsSampledFinelyInMachineCoordinates)
{
    RotatingConverter rot;
    XyzVector min, max;
    ArcExtents(&rot, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, false, 2, 1, 0, 180, 180, &min, &max);
    EXPECT_EQ(rot.calls, 37); // begin, every 5 degrees, end
    // The rotated upper half circle spans angles 30..210 about (100, 0): exact extremes
    // at 90 and 180 degrees, both multiples of 5.
    ExpectBox(min, max, {99, std::sin(210 * 0.017453292519943295), -5},
              {100 + std::cos(30 * 0.017453292519943295), 1, -5}, "rotated half");

    // A converter that only shifts keeps the 90-degree walk.
    RotatingConverter shift;
    shift.rotated = false;
    ArcExtents(&shift, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, false, 2, 1, 0, 180, 180, &min, &max);
    EXPECT_EQ(shift.calls, 3);

    // A full circle with the fine walk stays within 72 intermediate points and is closed.
    RotatingConverter full;
    ArcExtents(&full, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false, 2, 1, 0, 360, 360, &min, &max);
    EXPECT_EQ(full.calls, 73);
    ExpectBox(min, max, {99, -1, -5}, {101, 1, -5}, "rotated full circle");
}

TEST(ArcExtents, SweepBeyondOneTurnCoversOneTurnAndTheEnd)
{
    XyzVector min, max;
    ArcExtents(nullptr, {1, 0, 0}, {0, 0, 0}, {0, 1, 9}, false, 2, 1, 0, 450, 450, &min, &max);
    ExpectBox(min, max, {-1, -1, 0}, {1, 1, 9}, "one and a quarter turns");
}

} // namespace
