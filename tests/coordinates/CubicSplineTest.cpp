/*
 * Tests a band matrix solver and the cubic spline, largely against references computed in another
 * way. The solver is compared with a dense elimination written here, and the spline with ALGLIB
 * inside its points and with hand-worked values or straight lines outside them. Refused input is
 * covered too: access outside the band, a zero pivot and unusable point lists. The random cases
 * use fixed seeds, so a failure can be repeated.
 */
#include "coordinates/CubicSpline.h"
#include "coordinates/BandMatrix.h"

#include <gtest/gtest.h>

#include <libalglib/interpolation.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Dense Gaussian elimination with partial pivoting: an independent reference
// for the band solver.
std::vector<double> DenseSolve(std::vector<std::vector<double>> a, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t k = 0; k < n; ++k) {
        // Finds the row with the largest entry in column k. Swapping it up keeps the factors f at
        // most 1 in size and avoids a zero pivot as long as the matrix is not singular.
        size_t p = k;
        for (size_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[p][k]))
                p = i;
        std::swap(a[k], a[p]);
        // The right side must be swapped along with the rows, or the equations would get the wrong
        // constants.
        std::swap(b[k], b[p]);
        for (size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up. The index is unsigned, so it is tested before it is
    // decremented; a condition of i >= 0 would never end the loop.
    for (size_t i = n; i-- > 0;) {
        double s = b[i];
        for (size_t j = i + 1; j < n; ++j)
            s -= a[i][j] * x[j];
        x[i] = s / a[i][i];
    }
    return x;
}

// Cubic spline of the numerical library, built independently of ours; kinds
// as ours: 1 first derivative given, 2 second derivative given.
double ReferenceSpline(const std::vector<double>& x, const std::vector<double>& y, double t, int leftKind = 2,
                       double left = 0.0, int rightKind = 2, double right = 0.0)
{
    alglib::real_1d_array ax, ay;
    ax.setcontent(static_cast<alglib::ae_int_t>(x.size()), x.data());
    ay.setcontent(static_cast<alglib::ae_int_t>(y.size()), y.data());
    alglib::spline1dinterpolant s;
    // The kinds are passed on as plain numbers. The defaults, a second derivative of 0 at both
    // ends, give the natural spline.
    alglib::spline1dbuildcubic(ax, ay, static_cast<alglib::ae_int_t>(x.size()), leftKind, left, rightKind, right, s);
    return alglib::spline1dcalc(s, t);
}

} // namespace

TEST(BandMatrixTest, SolvesTridiagonalExample)
{
    // The arguments are the size, then the diagonals above and below the main one. The loop fills
    // the rows (2, 1, 0), (1, 2, 1) and (0, 1, 2).
    BandMatrix a(3, 1, 1);
    for (int i = 0; i < 3; ++i) {
        a.At(i, i) = 2.0;
        if (i > 0)
            a.At(i, i - 1) = 1.0;
        if (i < 2)
            a.At(i, i + 1) = 1.0;
    }
    EXPECT_EQ(a.Dim(), 3);
    EXPECT_EQ(a.NumUpper(), 1);
    EXPECT_EQ(a.NumLower(), 1);
    // With false the call decomposes the matrix first. The solution (1, -1, 1) can be checked by
    // hand: 2 - 1 = 1, 1 - 2 + 1 = 0 and -1 + 2 = 1.
    const std::vector<double> x = a.LuSolve({1.0, 0.0, 1.0}, false);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], -1.0, 1e-15);
    EXPECT_NEAR(x[2], 1.0, 1e-15);
    // This is the reciprocal of the 2.0 originally stored in row 1, not of the pivot 2 - 0.5 = 1.5
    // left after elimination.
    EXPECT_DOUBLE_EQ(a.SavedDiag(1), 0.5);

    // A second solve on the decomposed matrix must not decompose again.
    const std::vector<double> again = a.LuSolve({1.0, 0.0, 1.0}, true);
    EXPECT_EQ(again, x);
    // A different right side shows that the kept factors are really used: row sums of 3, 4 and 3
    // give the solution (1, 1, 1).
    const std::vector<double> other = a.LuSolve({3.0, 4.0, 3.0}, true);
    EXPECT_NEAR(other[0], 1.0, 1e-14);
    EXPECT_NEAR(other[1], 1.0, 1e-14);
    EXPECT_NEAR(other[2], 1.0, 1e-14);
}

TEST(BandMatrixTest, MatchesDenseSolverOnRandomBandSystems)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    struct Shape {
        int n, u, l;
    };
    // The shapes include a single element without side diagonals and bands that are wider above or
    // wider below, so swapped upper and lower widths would show.
    for (const Shape s : {Shape{1, 0, 0}, Shape{5, 1, 1}, Shape{8, 2, 1}, Shape{9, 1, 3}, Shape{12, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << "n=" << s.n << " u=" << s.u << " l=" << s.l);
        BandMatrix band(s.n, s.u, s.l);
        std::vector<std::vector<double>> dense(s.n, std::vector<double>(s.n, 0.0));
        for (int i = 0; i < s.n; ++i) {
            // The limits cut the band at the matrix edges: with n=5, u=1 and l=1, row 0 has
            // columns 0 to 1 and row 4 has columns 3 to 4. A row has at most 5 side entries of
            // size up to 1 against a diagonal of at least 9, so the diagonal dominates.
            for (int j = std::max(0, i - s.l); j <= std::min(s.n - 1, i + s.u); ++j) {
                // Diagonal dominance keeps elimination without pivoting stable.
                const double e = i == j ? 10.0 + v(rng) : v(rng);
                band.At(i, j) = e;
                dense[i][j] = e;
            }
        }
        std::vector<double> b(s.n);
        for (double& e : b)
            e = v(rng) * 5.0;
        const std::vector<double> expected = DenseSolve(dense, b);
        EXPECT_TRUE(band.LuDecompose());
        // The matrix was decomposed in the line above, so true must be passed to use those
        // factors.
        const std::vector<double> got = band.LuSolve(b, true);
        for (int i = 0; i < s.n; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-12) << "i=" << i;
    }
}

TEST(BandMatrixTest, RefusesAccessOutsideTheBandAndReportsZeroPivot)
{
    BandMatrix a(4, 1, 0);
    // With one diagonal above and none below, row i holds only columns i and i + 1. The three
    // accesses fall below the band, above it and past the last row.
    EXPECT_THROW(a.At(1, 0), std::out_of_range);
    EXPECT_THROW(a.At(0, 2), std::out_of_range);
    EXPECT_THROW(a.At(4, 4), std::out_of_range);
    EXPECT_THROW(a.LSolve({1.0}), std::invalid_argument);
    a.At(0, 0) = 1.0;
    a.At(1, 1) = 1.0;
    a.At(3, 3) = 1.0; // row 2 keeps a zero diagonal
    // A zero pivot is reported by the return value, whereas wrong indexes and a right side of the
    // wrong length throw.
    EXPECT_FALSE(a.LuDecompose());

    BandMatrix empty;
    EXPECT_EQ(empty.Dim(), 0);
}

TEST(CubicSplineTest, ThreePointNaturalSplineHasKnownValues)
{
    // Worked by hand: the middle second derivative is -3, so k2 = (0, -1.5, 0),
    // f(0.5) = 0.6875 and the end slopes are +1.5 and -1.5.
    CubicSpline s;
    ASSERT_TRUE(s.SetPoints({0.0, 1.0, 2.0}, {0.0, 1.0, 0.0}, true));
    EXPECT_DOUBLE_EQ(s.Evaluate(0.5), 0.6875);
    EXPECT_DOUBLE_EQ(s.Evaluate(1.5), 0.6875);
    EXPECT_NEAR(s.Evaluate(1.0), 1.0, 1e-15);
    // Outside the points the curve goes on along the end slopes: 0 + (-2) * 1.5 = -3 on the left,
    // and 0 + 2 * (-1.5) = -3 on the right.
    EXPECT_NEAR(s.Evaluate(-2.0), -3.0, 1e-14);
    EXPECT_NEAR(s.Evaluate(4.0), -3.0, 1e-14);
}

TEST(CubicSplineTest, StraightInputGivesTheLineEverywhere)
{
    struct Case {
        std::vector<double> x;
        bool cubic;
    };
    // Two points are the fewest that are accepted and leave no inner point. The longer list has
    // uneven gaps, so a solution that assumed equal spacing would fail.
    const Case cases[] = {
        {{0.0, 10.0}, true},
        {{0.0, 10.0}, false},
        {{-3.0, -1.0, 0.5, 2.0, 7.0, 7.25}, true},
        {{-3.0, -1.0, 0.5, 2.0, 7.0, 7.25}, false},
    };
    for (const Case& c : cases) {
        std::vector<double> y;
        for (double xi : c.x)
            y.push_back(0.75 * xi - 2.0);
        CubicSpline s;
        ASSERT_TRUE(s.SetPoints(c.x, y, c.cubic));
        // The range goes beyond both ends of each point list, so extrapolation is checked along
        // with the inside.
        for (double t = -20.0; t <= 20.0; t += 0.37)
            EXPECT_NEAR(s.Evaluate(t), 0.75 * t - 2.0, 1e-12) << "t=" << t << " cubic=" << c.cubic;
    }
}

TEST(CubicSplineTest, MatchesIndependentNaturalSpline)
{
    std::mt19937 rng(11);
    // A gap of at least 0.2 keeps x strictly ascending, which SetPoints requires.
    std::uniform_real_distribution<double> gap(0.2, 3.0);
    std::uniform_real_distribution<double> val(-5.0, 5.0);
    for (int n : {3, 4, 7, 25}) {
        std::vector<double> x, y;
        double xi = -4.0;
        for (int i = 0; i < n; ++i) {
            x.push_back(xi);
            y.push_back(val(rng));
            xi += gap(rng);
        }
        CubicSpline s;
        ASSERT_TRUE(s.SetPoints(x, y, true));
        const double lo = x.front(), hi = x.back();
        // Gives 401 samples including both end points, and none outside, so the comparison does
        // not depend on how the library extrapolates.
        for (int i = 0; i <= 400; ++i) {
            const double t = lo + (hi - lo) * i / 400.0;
            EXPECT_NEAR(s.Evaluate(t), ReferenceSpline(x, y, t), 1e-10) << "n=" << n << " t=" << t;
        }
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(s.Evaluate(x[i]), y[i], 1e-12);
    }
}

TEST(CubicSplineTest, MatchesIndependentSplineWithGivenEndDerivatives)
{
    const std::vector<double> x = {-1.0, 0.5, 1.0, 2.5, 4.0, 4.5};
    const std::vector<double> y = {2.0, -1.0, 0.5, 0.25, 3.0, 2.0};
    struct Case {
        CubicSpline::BoundaryKind lk;
        double lv;
        CubicSpline::BoundaryKind rk;
        double rv;
    };
    using K = CubicSpline::BoundaryKind;
    // The boundary kinds convert to numbers when handed to ReferenceSpline, so the enum values
    // must stay equal to the library's codes, 1 and 2.
    for (const Case c : {Case{K::FirstDerivative, 1.5, K::FirstDerivative, -2.0},
                         Case{K::SecondDerivative, 3.0, K::FirstDerivative, 0.0},
                         Case{K::FirstDerivative, -0.5, K::SecondDerivative, -4.0}}) {
        CubicSpline s(c.lk, c.lv, c.rk, c.rv);
        ASSERT_TRUE(s.SetPoints(x, y, true));
        for (double t = -1.0; t <= 4.5; t += 0.01)
            EXPECT_NEAR(s.Evaluate(t), ReferenceSpline(x, y, t, c.lk, c.lv, c.rk, c.rv), 1e-10)
                << "t=" << t << " kinds " << c.lk << " " << c.rk;
        if (c.lk == K::FirstDerivative) {
            // The slope just inside the left end, taken as a difference over a step of 1e-7. The
            // wider tolerance allows for the curvature within that step.
            EXPECT_NEAR((s.Evaluate(-1.0 + 1e-7) - s.Evaluate(-1.0)) / 1e-7, c.lv, 1e-5);
        }
    }
}

TEST(CubicSplineTest, ForcedLinearExtrapolationDropsTheCurvature)
{
    const std::vector<double> x = {0.0, 1.0, 2.0};
    const std::vector<double> y = {0.0, 1.0, 0.0};
    // With a second derivative of 2 given at both ends the continuation would
    // be a parabola; forced linear extrapolation keeps only the end slopes.
    CubicSpline curved(CubicSpline::SecondDerivative, 2.0, CubicSpline::SecondDerivative, 2.0);
    CubicSpline straight(CubicSpline::SecondDerivative, 2.0, CubicSpline::SecondDerivative, 2.0, true);
    ASSERT_TRUE(curved.SetPoints(x, y, true));
    ASSERT_TRUE(straight.SetPoints(x, y, true));
    // Forcing the line must change nothing between the points, so both splines have to agree
    // exactly here.
    for (double t : {0.25, 1.0, 1.75})
        EXPECT_DOUBLE_EQ(curved.Evaluate(t), straight.Evaluate(t));
    // The samples at t - 0.5 and t + 0.5 also lie outside 0 to 2, on the same side as t. A second
    // difference is therefore taken within one continuation and gives f'' times the step squared:
    // 0 for a line, 2 * 0.25 = 0.5 for the parabola.
    for (double t : {-3.0, -1.0, 3.0, 5.0}) {
        const double d2 = straight.Evaluate(t + 0.5) - 2 * straight.Evaluate(t) + straight.Evaluate(t - 0.5);
        EXPECT_NEAR(d2, 0.0, 1e-12) << t;
        const double c2 = curved.Evaluate(t + 0.5) - 2 * curved.Evaluate(t) + curved.Evaluate(t - 0.5);
        EXPECT_NEAR(c2, 0.25 * 2.0, 1e-12) << t; // f'' = 2 over a step of 0.5
    }
}

TEST(CubicSplineTest, ExtrapolatesLinearlyWithTheEndSlopes)
{
    const std::vector<double> x = {0.0, 1.0, 3.0, 4.0};
    const std::vector<double> y = {1.0, 2.0, 0.0, 1.0};
    CubicSpline s;
    ASSERT_TRUE(s.SetPoints(x, y, true));
    const double eps = 1e-6;
    // The end slopes are estimated from just inside the points, so the checks that use them allow
    // 1e-5.
    const double slopeLeft = (s.Evaluate(eps) - s.Evaluate(0.0)) / eps;
    const double slopeRight = (s.Evaluate(4.0) - s.Evaluate(4.0 - eps)) / eps;
    // Natural ends: no curvature at the ends, so the continuation is a line.
    EXPECT_NEAR(s.Evaluate(-2.0), 1.0 - 2.0 * slopeLeft, 1e-5);
    EXPECT_NEAR(s.Evaluate(6.0), 1.0 + 2.0 * slopeRight, 1e-5);
    // Equal steps outside must change the value equally. No estimated slope enters here, so the
    // tolerance can be much tighter.
    EXPECT_NEAR(s.Evaluate(-1.0) - s.Evaluate(-2.0), s.Evaluate(-2.0) - s.Evaluate(-3.0), 1e-12);
}

TEST(CubicSplineTest, RefusesInvalidPointsAndKeepsThePreviousSpline)
{
    CubicSpline s;
    // A spline without points answers NaN.
    EXPECT_TRUE(std::isnan(s.Evaluate(1.0)));
    ASSERT_TRUE(s.SetPoints({0.0, 1.0}, {0.0, 2.0}, true));
    // In order: a single point, lists of different length, a repeated x, a descending x, a NaN in
    // x and an infinite y.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> bad = {
        {{0.0}, {1.0}},
        {{0.0, 1.0}, {1.0}},
        {{0.0, 1.0, 1.0}, {1.0, 2.0, 3.0}},
        {{0.0, 2.0, 1.0}, {1.0, 2.0, 3.0}},
        {{0.0, NAN, 1.0}, {1.0, 2.0, 3.0}},
        {{0.0, 1.0, 2.0}, {1.0, INFINITY, 3.0}},
    };
    for (const auto& [x, y] : bad)
        EXPECT_FALSE(s.SetPoints(x, y, true));
    // The first line, with slope 2, must still be in place: 0.5 * 2 = 1. Many of the refused lists
    // have three points, so the count would give away a partial takeover.
    EXPECT_DOUBLE_EQ(s.Evaluate(0.5), 1.0);
    EXPECT_EQ(s.NumPoints(), 2u);
}
