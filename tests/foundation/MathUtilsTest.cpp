/*
 * Checks rounding, vector lengths and the conversion between Cartesian and polar coordinates, with
 * angles in degrees. Each polar case is converted there and back, so the two directions are also
 * tested against each other.
 */
#include "foundation/MathUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace Utils;

TEST(MathUtilsTest, RoundToInt)
{
    // Halves go up, not away from zero: 2.5 gives 3, but -2.5 gives -2. Values outside the int
    // range stop at its ends, and NaN gives 0.
    struct {
        double in;
        int out;
    } cases[] = {{2.5, 3},  {-2.5, -2},      {-2.6, -3},       {0.49999, 0},
                 {-0.5, 0}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (auto c : cases)
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(MathUtilsTest, Hypot)
{
    EXPECT_DOUBLE_EQ(Hypot(3, 4), 5.0);
    EXPECT_DOUBLE_EQ(Hypot3(2, 3, 6), 7.0);
    EXPECT_DOUBLE_EQ(Hypot(-3, 0), 3.0);
}

struct PolarCase {
    double dx, dy, angle, length;
};

class ToPolarTest : public ::testing::TestWithParam<PolarCase> {};

TEST_P(ToPolarTest, AngleAndLength)
{
    const PolarCase& c = GetParam();
    // Start values that no correct result can have, so an output left unwritten is noticed.
    double angle = -1, length = -1;
    ToPolar(c.dx, c.dy, &angle, &length);
    EXPECT_NEAR(angle, c.angle, 1e-9);
    EXPECT_NEAR(length, c.length, 1e-12);
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 360.0);
    // Back again.
    double x, y;
    FromPolar(angle, length, &x, &y);
    EXPECT_NEAR(x, c.dx, 1e-9);
    EXPECT_NEAR(y, c.dy, 1e-9);
}

// In the last point the angle is a tiny negative number; adding 360 rounds to exactly 360.0, which
// has to come out as 0 to stay below 360.
INSTANTIATE_TEST_SUITE_P(Points, ToPolarTest,
                         ::testing::Values(PolarCase{0, 0, 0, 0}, PolarCase{1, 0, 0, 1}, PolarCase{0, 1, 90, 1},
                                           PolarCase{-1, 0, 180, 1}, PolarCase{0, -1, 270, 1},
                                           PolarCase{1, -1, 315, std::sqrt(2.0)}, PolarCase{3, 4, 53.13010235415598, 5},
                                           PolarCase{-3, -4, 233.13010235415598, 5},
                                           PolarCase{-4, 3, 143.13010235415598, 5}, PolarCase{1, -1e-20, 0, 1}));

TEST(MathUtilsTest, FromPolarQuarterTurn)
{
    double x, y;
    FromPolar(90, 2, &x, &y);
    // The cosine of 90 degrees is about 6.1e-17 in double; times 2 that gives this value. The
    // result is not snapped to zero.
    EXPECT_NEAR(x, 1.2246e-16, 1e-19);
    EXPECT_NE(x, 0.0);
    EXPECT_EQ(y, 2.0);
}

} // namespace
