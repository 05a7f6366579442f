/*
 * Checks which mist nozzle is switched on for a direction of motion: 20 for X+, 21 for X-, 22 for
 * Y+ and 23 for Y-. The tests steer a MistNozzles with unit vectors made from an angle and record
 * what it switches. The choice depends on earlier updates as well as the current direction, so the
 * order of moves within a test matters.
 */
#include "realmachine/MistNozzles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Outputs {
    std::vector<std::pair<int, bool>> calls;
    std::set<int> on;
    // The returned function writes into this object, which must outlive it and stay in place.
    std::function<void(int, bool)> Setter()
    {
        return [this](int output, bool state) {
            calls.emplace_back(output, state);
            if (state)
                on.insert(output);
            else
                on.erase(output);
        };
    }
};

void MoveAt(MistNozzles& mist, double degrees, bool m7, Outputs& out)
{
    const double r = degrees * M_PI / 180.0;
    mist.Update(std::cos(r), std::sin(r), m7, out.Setter());
}

TEST(MistNozzles, EachDirectionSwitchesItsSectorsNozzleAndOnlyOneIsOn)
{
    struct Case {
        double degrees;
        int output;
    } cases[] = {{0, 20}, {44, 20}, {46, 22}, {134, 22}, {136, 21}, {224, 21}, {226, 23}, {314, 23}, {316, 20}};
    for (const Case& c : cases) {
        // A fresh object for each angle: after 44 degrees, 46 would still hold nozzle 20.
        MistNozzles mist;
        Outputs out;
        MoveAt(mist, c.degrees, true, out);
        EXPECT_EQ(mist.GetOutput(), c.output) << c.degrees;
        EXPECT_EQ(out.on, std::set<int>{c.output}) << c.degrees;
    }
}

TEST(MistNozzles, TheCurrentSectorReachesFiveDegreesFurther)
{
    MistNozzles mist;
    Outputs out;
    MoveAt(mist, 10, true, out);
    ASSERT_EQ(mist.GetOutput(), 20);
    MoveAt(mist, 49, true, out); // within 45 + 5: stays
    EXPECT_EQ(mist.GetOutput(), 20);
    MoveAt(mist, 51, true, out);
    EXPECT_EQ(mist.GetOutput(), 22);
    MoveAt(mist, 41, true, out); // now Y+ holds down to 40
    EXPECT_EQ(mist.GetOutput(), 22);
    MoveAt(mist, 39, true, out);
    EXPECT_EQ(mist.GetOutput(), 20);
    MoveAt(mist, 313, true, out); // X+ holds from 310 on
    EXPECT_EQ(mist.GetOutput(), 20);
    // The old nozzle goes off before the new one comes on, and moves within a held sector make no
    // call.
    const std::vector<std::pair<int, bool>> expected = {{20, true}, {20, false}, {22, true}, {22, false}, {20, true}};
    EXPECT_EQ(out.calls, expected);
}

TEST(MistNozzles, StandingStillKeepsTheNozzleAndM7OffSwitchesItOff)
{
    MistNozzles mist;
    Outputs out;
    MoveAt(mist, 180, true, out);
    mist.Update(0, 0, true, out.Setter());
    EXPECT_EQ(out.on, std::set<int>{21});
    mist.Update(0, 0, false, out.Setter());
    EXPECT_TRUE(out.on.empty());
    // 0 means no nozzle is on.
    EXPECT_EQ(mist.GetOutput(), 0);
    // Back on without motion: the last direction decides.
    mist.Update(0, 0, true, out.Setter());
    EXPECT_EQ(out.on, std::set<int>{21});
}

TEST(MistNozzles, HalfWidthNinetyUsesOnlyXAndZeroOnlyY)
{
    for (const double width : {90.0, 0.0}) {
        MistNozzles mist;
        mist.SetHalfWidth(width);
        Outputs out;
        std::set<int> used;
        // The step of 7 makes the second turn hit other angles than the first: 364 becomes 4. The
        // sweep starts at 0, so with width 0 even motion straight along X must pick a Y nozzle.
        for (int degrees = 0; degrees < 720; degrees += 7) {
            MoveAt(mist, degrees % 360, true, out);
            used.insert(mist.GetOutput());
        }
        EXPECT_EQ(used, width == 90.0 ? std::set<int>({20, 21}) : std::set<int>({22, 23})) << width;
    }
}

} // namespace
