/*
 * Checks the box that ArcExtents puts round an arc or helix, both in the arc's own coordinates and
 * after a WorkToMachineConverter has mapped its points. The first tests compare with boxes worked
 * out by hand, within a small tolerance. Two test converters count how often they are asked, which
 * shows how finely the arc was walked. The later tests compare boxes bit for bit: BoxCall holds
 * one set of arguments, and its box from a new thread is the reference for the box it gives on a
 * thread that has already handled other arcs.
 */
#include "foundation/ArcExtents.h"
#include "foundation/WorkToMachineConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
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

// The tables fill these members by position, so the order here must match theirs. The plane is the
// index of the axis the arc turns about: 2 turns X towards Y, 1 turns Z towards X, 0 turns Y
// towards Z. Angles are degrees from the first of those two axes. The sweep is positive for a
// clockwise arc too, as in 180 to 0 with a sweep of 180.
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
    // Both the cosine and the sine of 45 degrees. Arcs between such points have an extreme at the
    // quadrant point they pass, not at an end: from -45 to 45 degrees both ends have x near 0.707,
    // yet the box must reach x = 1.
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
    // Point b lies at -135 degrees, written as 225 below so that the end angle equals the start
    // angle plus the sweep: -45 + 270.
    XyzVector a(s, -s, 1), b(-s, -s, 4), centre(0, 0, 0);
    XyzVector minCw, maxCw, minCcw, maxCcw;
    // Counter-clockwise from a (-45) to b (225) sweeps 270 degrees through 0, 90 and 180.
    ArcExtents(nullptr, a, centre, b, false, 2, 1, -45, 225, 270, &minCcw, &maxCcw);
    // Points and angles trade places while the sweep stays +270, so both calls describe the same
    // curve.
    ArcExtents(nullptr, b, centre, a, true, 2, 1, 225, -45, 270, &minCw, &maxCw);
    ExpectBox(minCw, maxCw, minCcw, maxCcw, "swapped");
    // The arc does not pass 270 degrees, so the lowest y is that of its two ends, -s, while the
    // other three sides reach 1. The heights 1 and 4 come from the ends.
    ExpectBox(minCcw, maxCcw, {-1, -s, 1}, {1, 1, 4}, "270 degrees");
}

// A helix whose sweep passes four quadrant points still ends at its final height.
TEST(ArcExtents, HelixEndHeightIsAlwaysInTheBox)
{
    const double s = std::sqrt(0.5);
    // The two factors s cancel up to rounding, which puts the end at (cos 0.6, sin 0.6) on the
    // unit circle, about 34.4 degrees.
    XyzVector start(s, s, 0), end(s * std::cos(0.6) / s, std::sin(0.6), 7), centre(0, 0, 0);
    XyzVector min, max;
    // 45 degrees up through 90, 180, 270 and 360 to about 394 degrees.
    const double endDeg = 360 + 0.6 / 0.017453292519943295;
    ArcExtents(nullptr, start, centre, end, false, 2, 1, 45, endDeg, endDeg - 45, &min, &max);
    // The last quadrant point, at 360 degrees, comes before the end, so a box built from the start
    // and the quadrant points alone would stop short of z = 7.
    ExpectBox(min, max, {-1, -1, 0}, {1, 1, 7}, "helix");
}

// Rotation about Z by 30 degrees plus a shift; counts its conversions.
class RotatingConverter final : public WorkToMachineConverter {
public:
    AxisVector WorkToMachine(const AxisVector& w) const override
    {
        // The method is const, hence the mutable counter. The tests expect exact counts, so one
        // conversion more or less fails them.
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
    // WorkToMachine still applies its turn here. The answer of IsRotated alone differs, and it
    // selects the coarser step: 0, 90 and 180 degrees make three calls.
    shift.rotated = false;
    ArcExtents(&shift, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, false, 2, 1, 0, 180, 180, &min, &max);
    EXPECT_EQ(shift.calls, 3);

    // A full circle with the fine walk stays within 72 intermediate points and is closed.
    RotatingConverter full;
    ArcExtents(&full, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false, 2, 1, 0, 360, 360, &min, &max);
    // A turn of 360 degrees in steps of 5 has 72 steps and so 73 points, with start and end both
    // counted although they coincide.
    EXPECT_EQ(full.calls, 73);
    ExpectBox(min, max, {99, -1, -5}, {101, 1, -5}, "rotated full circle");
}

TEST(ArcExtents, SweepBeyondOneTurnCoversOneTurnAndTheEnd)
{
    XyzVector min, max;
    // 450 degrees ends where 90 does, at (0, 1), but at height 9. The first turn already fills x
    // and y from -1 to 1, so z = 9 has to come from the end point.
    ArcExtents(nullptr, {1, 0, 0}, {0, 0, 0}, {0, 1, 9}, false, 2, 1, 0, 450, 450, &min, &max);
    ExpectBox(min, max, {-1, -1, 0}, {1, 1, 9}, "one and a quarter turns");
}

// A converter given by an affine form of X, Y and Z, which it reports only
// when `affine` is set (a mapped surface reports none).
class AffineConverter final : public WorkToMachineConverter {
public:
    // The first nine entries are a 3 by 3 matrix stored row by row, the last three the shift, so
    // the origin maps to (7, -3, 2). No matrix entry is zero, so each input axis affects each
    // output axis.
    AffineConverter()
    {
        const double a = 30 * 0.017453292519943295;
        const double m[12] = {std::cos(a), -std::sin(a), 0.25, std::sin(a), std::cos(a), 0.5,
                              0.125,       -0.25,        1,    7,           -3,          2};
        std::memcpy(map, m, sizeof map);
    }
    AxisVector WorkToMachine(const AxisVector& w) const override
    {
        ++calls;
        AxisVector m = w;
        // Keep the order and grouping of these sums. Floating-point addition is not associative,
        // and BoxesInARowAreThoseEachGivesAloneThroughItsConverter compares boxes made through
        // this method bit for bit with boxes made while AffineXyz supplies the map.
        for (int r = 0; r < 3; ++r)
            m[r] = map[3 * r + 2] * w[2] + (map[3 * r] * w[0] + map[3 * r + 1] * w[1]) + map[9 + r];
        return m;
    }
    bool IsRotated() const override { return rotated; }
    bool IsDistorted() const override { return distorted; }
    // On false the output array is left untouched, so a caller may read it only after true.
    bool AffineXyz(double out[12]) const override
    {
        if (affine)
            std::memcpy(out, map, sizeof map);
        return affine;
    }
    double map[12];
    bool rotated = false, distorted = false, affine = true;
    mutable int calls = 0;
};

// One complete set of arguments for ArcExtents. The defaults are a half circle of radius 2 about
// (3, 4), from (5, 4) to (1, 4), rising from z = 1 to 2. The converter is held by value, so a copy
// can be changed without affecting the call it was copied from.
struct BoxCall {
    explicit BoxCall(const char* name) : what(name) {}
    const char* what;
    bool converted = true;
    AffineConverter converter;
    XyzVector start{5, 4, 1}, centre{3, 4, 0}, end{1, 4, 2};
    bool clockwise = false;
    int plane = 2;
    double radius = 2, startDeg = 0, endDeg = 180, sweepDeg = 180;

    std::pair<XyzVector, XyzVector> Box() const
    {
        std::pair<XyzVector, XyzVector> box;
        ArcExtents(converted ? &converter : nullptr, start, centre, end, clockwise, plane, radius, startDeg, endDeg,
                   sweepDeg, &box.first, &box.second);
        return box;
    }
    // The box of a thread that has boxed nothing before.
    std::pair<XyzVector, XyzVector> FreshBox() const
    {
        std::pair<XyzVector, XyzVector> box;
        // A new thread starts with its own thread-local state, so nothing kept by earlier calls on
        // the test's thread can enter this box. The join comes before the return, which makes the
        // write to the local box complete and visible.
        std::thread([&] { box = Box(); }).join();
        return box;
    }
};

// Compares bytes, which is stricter than a tolerance or ==: 0.0 and -0.0 differ here.
bool SameBits(const std::pair<XyzVector, XyzVector>& a, const std::pair<XyzVector, XyzVector>& b)
{
    return std::memcmp(&a.first, &b.first, sizeof a.first) == 0 &&
           std::memcmp(&a.second, &b.second, sizeof a.second) == 0;
}

// Arcs boxed one after the other on one thread: each box is that arc's own.
TEST(ArcExtents, BoxAfterAnotherArcIsThatArcsOwn)
{
    // Each entry alters one argument or converter setting of an otherwise default call. The
    // altered arc need not be consistent, for example radius 3 with a start 2 from the centre,
    // because its box is compared only with other boxes from the same arguments or with the base
    // box.
    std::vector<std::pair<const char*, std::function<void(BoxCall&)>>> changes = {
        {"start x", [](BoxCall& c) { c.start.x += 0.5; }},
        {"start y", [](BoxCall& c) { c.start.y -= 0.5; }},
        {"start z", [](BoxCall& c) { c.start.z -= 2; }},
        {"centre x", [](BoxCall& c) { c.centre.x += 0.5; }},
        {"centre y", [](BoxCall& c) { c.centre.y += 0.5; }},
        {"end x", [](BoxCall& c) { c.end.x -= 0.5; }},
        {"end y", [](BoxCall& c) { c.end.y += 0.5; }},
        {"end z", [](BoxCall& c) { c.end.z += 2; }},
        {"radius", [](BoxCall& c) { c.radius = 3; }},
        {"start angle", [](BoxCall& c) { c.startDeg = 100; }},
        {"end angle", [](BoxCall& c) { c.endDeg = 270; }},
        {"sweep", [](BoxCall& c) { c.sweepDeg = 270; }},
        {"clockwise", [](BoxCall& c) { c.clockwise = !c.clockwise; }},
        {"plane", [](BoxCall& c) { c.plane = 1; }},
        {"no converter", [](BoxCall& c) { c.converted = false; }},
        {"rotated", [](BoxCall& c) { c.converter.rotated = true; }},
        {"distorted", [](BoxCall& c) { c.converter.distorted = true; }},
    };
    // The index is captured by value, so each function keeps its own map entry after the loop
    // moves on.
    for (int i = 0; i < 12; ++i)
        changes.emplace_back("map entry", [i](BoxCall& c) { c.converter.map[i] += 0.5; });

    // Walked from its start counter-clockwise, from its end clockwise: each
    // number shows in the box of one of the two.
    std::vector<bool> shown(changes.size(), false);
    for (const bool clockwise : {false, true}) {
        BoxCall base{"base"};
        base.clockwise = clockwise;
        const auto baseBox = base.FreshBox();
        for (size_t i = 0; i < changes.size(); ++i) {
            BoxCall other{changes[i].first};
            // Set before the change is applied, so that the "clockwise" entry flips the direction
            // away from the base arc's.
            other.clockwise = clockwise;
            changes[i].second(other);
            const auto otherBox = other.FreshBox();
            // When both boxes are equal, a box wrongly carried over from the base arc could not be
            // told from the right one, so this direction proves nothing for the entry.
            if (SameBits(otherBox, baseBox))
                continue;
            shown[i] = true;
            // Makes the base arc the last one boxed on this thread, so the next call differs from
            // its predecessor in just the one changed value.
            base.Box();
            EXPECT_TRUE(SameBits(other.Box(), otherBox)) << other.what << " #" << i << " after the base arc";
            EXPECT_TRUE(SameBits(base.Box(), baseBox)) << "the base arc after " << other.what << " #" << i;
            EXPECT_TRUE(SameBits(base.Box(), baseBox)) << "the base arc twice";
        }
    }
    // An entry skipped in both directions would have tested nothing, so it fails here.
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_TRUE(shown[i]) << changes[i].first << " #" << i << " never changes the box";
}

// The walk's cosines and sines are kept per angle, and a converter's affine
// form stands in for its calls: arcs whose walks pass many angles, some a turn
// or more apart, boxed in a row on one thread, give the boxes each gives alone
// through the converter's own WorkToMachine.
TEST(ArcExtents, BoxesInARowAreThoseEachGivesAloneThroughItsConverter)
{
    std::vector<BoxCall> calls;
    for (const bool rotated : {false, true}) {
        for (int i = 0; i < 40; ++i) {
            BoxCall c{rotated ? "rotated" : "plain"};
            c.converter.rotated = rotated;
            c.converted = rotated || i % 2 == 0;
            c.clockwise = i % 3 == 0;
            c.plane = i % 3;
            // Starts run from -725 to 737.5 degrees and sweeps from 20 to 683, so the walks cover
            // negative angles and several turns. The points keep their defaults and need not fit
            // these angles, since equal arguments only have to give equal boxes.
            c.startDeg = -725.0 + 37.5 * i;
            c.sweepDeg = 20.0 + 17.0 * i;
            c.endDeg = c.startDeg + c.sweepDeg;
            c.radius = 1.0 + i;
            calls.push_back(c);
        }
    }
    std::vector<std::pair<XyzVector, XyzVector>> alone;
    for (const BoxCall& c : calls) {
        // The reference comes from a copy without the affine form, so a converter in use is asked
        // through WorkToMachine.
        BoxCall asked = c;
        asked.converter.affine = false;
        alone.push_back(asked.FreshBox());
    }
    // The second round meets angles that the first has already walked on this thread.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_TRUE(SameBits(calls[i].Box(), alone[i]))
                << calls[i].what << " #" << i << " start " << calls[i].startDeg << " round " << round;
}

TEST(ArcExtents, ConverterWithoutAnAffineFormIsAskedEveryTime)
{
    BoxCall call{"mapped surface"};
    call.converter.affine = false;
    const auto first = call.Box();
    const int calls = call.converter.calls;
    EXPECT_GT(calls, 0);
    // The surface under the same numbers moved: the same arc boxes anew.
    call.converter.map[11] += 1;
    const auto second = call.Box();
    // Twice the count means that the second box asked for as many points as the first, with none
    // reused.
    EXPECT_EQ(call.converter.calls, 2 * calls);
    // Entry 11 is the shift in Z, so both z bounds rise by the 1 added to it.
    EXPECT_EQ(second.first.z, first.first.z + 1);
    EXPECT_EQ(second.second.z, first.second.z + 1);
}

} // namespace
