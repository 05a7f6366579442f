// The plot view transform, fitting, zooming, axis ticks and labels, point
// data bounds, line clipping and the covariance ellipse.

#include "widgets/CovarianceEllipse.h"
#include "widgets/PlotLineClipper.h"
#include "widgets/PlotPoints.h"
#include "widgets/PlotScale.h"
#include "widgets/PlotView.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Checks the computing parts behind a plot with numbers worked out by hand. PlotView maps data to
// pixels by a scale and an origin at the left and top edge, with y growing upwards in data and
// downwards in pixels. PlotScale derives ticks and labels from that view, PlotPoints keeps data
// with padded bounds, and PlotLineClipper cuts lines to the plot. CovarianceEllipse builds an
// outline from a covariance, then turns and moves it by a pose.
TEST(PlotView, FitPutsTheRangeInTheMiddleOfThePlotArea)
{
    // 200 pixels over 10 units give 20, and 100 over 2 give 50. With the aspect locked both axes
    // take the smaller scale, 20; the height then shows 5 units centred on 0, so the top edge is
    // at 2.5.
    struct {
        bool lock;
        double sx, sy, x0, y0;
    } cases[] = {
        {false, 20, 50, 0, 1},
        {true, 20, 20, 0, 2.5},
    };
    for (const auto& c : cases) {
        PlotView v;
        v.SetLockAspect(c.lock);
        v.Fit(0, 10, -1, 1, 200, 100);
        EXPECT_DOUBLE_EQ(v.GetScaleX(), c.sx) << c.lock;
        EXPECT_DOUBLE_EQ(v.GetScaleY(), c.sy) << c.lock;
        EXPECT_DOUBLE_EQ(v.GetOriginX(), c.x0) << c.lock;
        EXPECT_DOUBLE_EQ(v.GetOriginY(), c.y0) << c.lock;
        EXPECT_DOUBLE_EQ(v.PixelToX(100), 5) << c.lock;
        EXPECT_EQ(v.XToPixel(5), 100);
        EXPECT_EQ(v.YToPixel(0), 50);
    }
    PlotView flat;
    flat.Fit(3, 3, 2, 2, 200, 100);
    EXPECT_EQ(flat.GetScaleX(), 1) << "a zero span must not divide by zero";
    EXPECT_EQ(flat.GetScaleY(), 1);
}

TEST(PlotView, ScrollBarsCoverTheDataAndTheDesiredRange)
{
    // The data reaches beyond the fitted range on each side, so it alone sets the bar ranges.
    // Without margins, x spans 14 units at 20 pixels, which is 280, and the view starts 2 units
    // in, at 40. Vertically, 4.5 units at 50 give 225, and the top edge lies 0.5 below the data's,
    // at 25.
    const PlotView::Box data{-2, 12, -3, 1.5};
    struct {
        PlotView::Margins margins;
        PlotView::ScrollBar h, v;
    } cases[] = {
        {{}, {40, 200, 280}, {25, 100, 225}},
        {{10, 20, 10, 20}, {32, 160, 224}, {20, 80, 180}},
    };
    for (const auto& c : cases) {
        PlotView view;
        // Margins must be set before Fit(), which scales to the area left over: here 160 by 80
        // pixels in the second case, giving scales of 16 and 40.
        view.SetMargins(c.margins);
        view.Fit(0, 10, -1, 1, 200, 100);
        const PlotView::ScrollBar h = view.HorizontalBar(data, 200), v = view.VerticalBar(data, 100);
        EXPECT_EQ(h.position, c.h.position) << c.margins.left;
        EXPECT_EQ(h.thumb, c.h.thumb) << c.margins.left;
        EXPECT_EQ(h.range, c.h.range) << c.margins.left;
        EXPECT_EQ(v.position, c.v.position) << c.margins.left;
        EXPECT_EQ(v.thumb, c.v.thumb) << c.margins.left;
        EXPECT_EQ(v.range, c.v.range) << c.margins.left;

        // Scrolling to the bars' own positions leaves the view where it is;
        // to 0 it shows the data's left or top edge at the plot area's edge.
        const double x0 = view.GetOriginX(), y0 = view.GetOriginY();
        // The flag picks the axis: false scrolls horizontally, true vertically.
        view.ScrollTo(h.position, false, data);
        view.ScrollTo(v.position, true, data);
        EXPECT_DOUBLE_EQ(view.GetOriginX(), x0);
        EXPECT_DOUBLE_EQ(view.GetOriginY(), y0);
        view.ScrollTo(0, false, data);
        view.ScrollTo(0, true, data);
        EXPECT_DOUBLE_EQ(view.PixelToX(c.margins.left), -2);
        EXPECT_DOUBLE_EQ(view.PixelToY(c.margins.top), 1.5);
    }
}

TEST(PlotView, ZoomKeepsThePointedDataPointAndTheAspect)
{
    PlotView v;
    v.Fit(0, 10, -1, 1, 200, 100);
    // Taken before the zoom: the data point under pixel (37, 81) has to be there afterwards too,
    // while the x scale grows from 20 to 30.
    const double x = v.PixelToX(37), y = v.PixelToY(81);
    v.ZoomIn(37, 81);
    EXPECT_DOUBLE_EQ(v.GetScaleX(), 30);
    EXPECT_NEAR(v.PixelToX(37), x, 1e-12);
    EXPECT_NEAR(v.PixelToY(81), y, 1e-12);
    v.ZoomOut(v.CentreX(), v.CentreY());
    v.ZoomOut(v.CentreX(), v.CentreY());
    EXPECT_DOUBLE_EQ(v.GetScaleY() / v.GetScaleX(), 2.5);
    // The desired range follows, so a resize keeps the zoomed view.
    const double x0 = v.GetOriginX();
    // Refit() works from the stored desired range, so this would jump back to the first view if
    // zooming changed only the scale and origin.
    v.Refit(200, 100);
    EXPECT_NEAR(v.GetOriginX(), x0, 1e-9);
}

TEST(PlotView, ManyZoomsStopAtTheScaleLimitsAndTicksStayBounded)
{
    for (bool in : {true, false}) {
        PlotView v;
        // The scales start at 192 and 540. Zooming in therefore brings y to the upper limit first,
        // and zooming out brings x to the lower one.
        v.Fit(1e6, 1e6 + 10, -1, 1, 1920, 1080);
        for (int i = 0; i < 200; ++i)
            in ? v.ZoomIn(700, 300) : v.ZoomOut(700, 300);
        // The larger scale stops at the upper limit, the smaller at the lower.
        EXPECT_DOUBLE_EQ(in ? v.GetScaleY() : v.GetScaleX(), in ? PlotView::kMaxScale : PlotView::kMinScale);
        // At a limit both scales stop together, otherwise the aspect would drift with each further
        // zoom.
        EXPECT_DOUBLE_EQ(v.GetScaleY() / v.GetScaleX(), 540.0 / 192.0);
        const auto xs = PlotScale::XTicks(v);
        const auto ys = PlotScale::YTicks(v);
        EXPECT_GT(xs.size(), 0u);
        EXPECT_LE(xs.size(), size_t(PlotScale::MaxTicks(1920)));
        EXPECT_LE(ys.size(), size_t(2 * PlotScale::MaxTicks(1080)));
        // Far points clamp instead of overflowing the pixel conversion.
        EXPECT_GT(v.XToPixel(1e300), 1 << 29);
        // Large y values lie far above the plot, hence the negative pixel.
        EXPECT_LT(v.YToPixel(1e300), -(1 << 29));
    }
}

TEST(PlotView, PanMovesTheViewAndTheDesiredRange)
{
    PlotView v;
    v.Fit(0, 10, -1, 1, 200, 100);
    // 40 pixels at scale 20 move the left edge from 0 to 2, and 25 at scale 50 lower the top edge
    // from 1 to 0.5.
    v.PanBy(40, -25); // pointer moved 40 left and 25 down
    EXPECT_DOUBLE_EQ(v.GetOriginX(), 2);
    EXPECT_DOUBLE_EQ(v.GetOriginY(), 0.5);
    v.Refit(200, 100);
    EXPECT_DOUBLE_EQ(v.GetOriginX(), 2) << "a pan survives a resize";
    EXPECT_DOUBLE_EQ(v.GetOriginY(), 0.5);
}

TEST(PlotScale, StepAndNumberFormat)
{
    // The step is a power of ten, 10 to the dig, chosen so that ticks do not crowd. At 12.8 pixels
    // per unit a step of 1 is too tight and 10 is taken; at 20 a step of 1 is enough.
    struct {
        double scale;
        int dig;
        double step;
        PlotScale::NumberFormat format;
        double value;
        const char* text;
    } cases[] = {
        {20, 0, 1, PlotScale::NumberFormat::TwoDecimals, 3, "3.00"},
        {0.5, 2, 100, PlotScale::NumberFormat::Whole, 300, "300"},
        {1000, -1, 0.1, PlotScale::NumberFormat::TwoDecimals, 0.3, "0.30"},
        {1, 2, 100, PlotScale::NumberFormat::Whole, -200, "-200"},
        {12.8, 1, 10, PlotScale::NumberFormat::Whole, 40, "40"},
    };
    for (const auto& c : cases) {
        const auto s = PlotScale::StepFor(c.scale);
        EXPECT_EQ(s.dig, c.dig) << c.scale;
        EXPECT_NEAR(s.step, c.step, c.step * 1e-12) << c.scale;
        EXPECT_EQ(PlotScale::XNumberFormat(s.dig), c.format) << c.scale;
        EXPECT_EQ(PlotScale::FormatNumber(c.value, c.format), c.text);
    }
    EXPECT_DOUBLE_EQ(PlotScale::LabelStep(30, 20, 1), 5);
    EXPECT_EQ(PlotScale::YNumberFormat(-0.0005, 0.0005), PlotScale::NumberFormat::Exponent);
    EXPECT_EQ(PlotScale::YNumberFormat(-50, 50), PlotScale::NumberFormat::TwoDecimals);
    EXPECT_EQ(PlotScale::FormatNumber(0.0005, PlotScale::NumberFormat::Exponent), "5.0e-04");
}

TEST(PlotScale, TicksStartAtAMultipleOfTheStepAndCoverTheWindow)
{
    PlotView v;
    v.Fit(0.3, 10.3, -1, 1, 200, 100); // sx 20: a tick each unit
    // The left edge is at 0.3, so the first tick is the multiple just before it, 0, and the last
    // is 10.
    const auto ticks = PlotScale::XTicks(v);
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_DOUBLE_EQ(ticks.front(), 0);
    EXPECT_DOUBLE_EQ(ticks.back(), 10);
    // A step too small to move the value still ends after maxCount.
    EXPECT_EQ(PlotScale::Ticks(1e20, 1e-10, 2e20, 50).size(), 50u);
    // A zero step would never reach the end, so it yields no ticks.
    EXPECT_TRUE(PlotScale::Ticks(0, 0, 1, 50).empty());
}

TEST(PlotScale, TimeAndDateLabels)
{
    using T = PlotScale::LabelType;
    const auto f = PlotScale::NumberFormat::TwoDecimals;
    // The end of the axis picks the form of a Time label: 75 seconds reads "01:15.000" on an axis
    // ending at 90, but "00:01:15" on one ending at 120. HourMinSec ignores it and puts the sign
    // before the whole time.
    struct {
        double n;
        T type;
        double end;
        const char* text;
    } cases[] = {
        {75, T::Time, 90, "01:15.000"},       {0, T::Time, 90, "00:0.000"},        {75, T::Time, 120, "00:01:15"},
        {3700, T::HourMinSec, 0, "01:01:40"}, {-30, T::HourMinSec, 0, "-0:00:30"}, {2.5, T::Number, 0, "2.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlotScale::Label(c.n, c.type, f, c.end), c.text) << c.n;

    // Fixes the zone so that the expected dates hold on any machine; tzset() makes the C library
    // read the variable again.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(PlotScale::Label(86400, T::Date, f, 0), "1970-01-02");
    EXPECT_EQ(PlotScale::Label(4102444800.0 + 3661, T::DateTime, f, 0), "2100-01-01T01:01:01")
        << "dates past 2038 need a 64-bit time";
    // A time that cannot be turned into a calendar date gives an empty label.
    EXPECT_EQ(PlotScale::Label(1e300, T::Date, f, 0), "");
    EXPECT_EQ(PlotScale::Label(NAN, T::DateTime, f, 0), "");
    // The zone is process-wide, so the setting is removed again for the tests that follow.
    unsetenv("TZ");
    tzset();
}

TEST(PlotPoints, SetDataBounds)
{
    PlotPoints p;
    EXPECT_TRUE(p.SetData({}, {}));
    EXPECT_EQ(p.GetMinX(), -1);
    EXPECT_EQ(p.GetMaxX(), 1);
    EXPECT_EQ(p.GetMinY(), -1);
    EXPECT_EQ(p.GetMaxY(), 1);

    // Bounds are padded by 0.5 on each side, which gives a single point an extent: x = 2 becomes
    // 1.5 to 2.5. Without data they fall back to -1 to 1.
    EXPECT_TRUE(p.SetData({2}, {3}));
    EXPECT_EQ(p.GetMinX(), 1.5);
    EXPECT_EQ(p.GetMaxX(), 2.5);
    EXPECT_EQ(p.GetMinY(), 2.5);
    EXPECT_EQ(p.GetMaxY(), 3.5);

    EXPECT_TRUE(p.SetData({4, -1, 2}, {0, 7, -3}));
    EXPECT_FALSE(p.SetData({1, 2, 3}, {1, 2, 3, 4}));
    EXPECT_EQ(p.Xs(), (std::vector<double>{4, -1, 2})) << "mismatched lengths keep the data";
    // The rejected call leaves the bounds alone too: they still come from the x values -1 to 4 and
    // the y values -3 to 7.
    EXPECT_EQ(p.GetMinX(), -1.5);
    EXPECT_EQ(p.GetMaxX(), 4.5);
    EXPECT_EQ(p.GetMinY(), -3.5);
    EXPECT_EQ(p.GetMaxY(), 7.5);
}

TEST(PlotLineClipper, SegmentsStartAtTheRealPreviousVertex)
{
    using S = PlotLineClipper::Segment;
    // The clipper remembers the last vertex unclipped, even when nothing of its segment was
    // visible. Returning from (150, 150) to (50, 50) thus enters at the corner (100, 100), not at
    // the last point drawn.
    PlotLineClipper c(0, 0, 100, 100);
    EXPECT_EQ(c.Next({10, -50}), std::nullopt) << "a lone first point off the plot";
    // From above into the plot: drawn from the top bound.
    EXPECT_EQ(c.Next({10, 50}), (S{{10, 0}, {10, 50}}));
    // Out through the right and back in: the return segment starts outside.
    EXPECT_EQ(c.Next({150, 50}), (S{{10, 50}, {100, 50}}));
    EXPECT_EQ(c.Next({150, 150}), std::nullopt);
    EXPECT_EQ(c.Next({50, 50}), (S{{100, 100}, {50, 50}})) << "re-enters where it crosses the border";
    // Entirely outside but crossing a corner region.
    EXPECT_EQ(c.Next({-50, 250}), (S{{50, 50}, {25, 100}}));
    c.Rewind();
    EXPECT_EQ(c.Next({20, 20}), (S{{20, 20}, {20, 20}})) << "a new line does not join the last one";
}

TEST(CovarianceEllipse, OutlineOfTheAxes)
{
    CovarianceEllipse e;
    // With no correlation the semi-axes are the square roots of the variances, 2 and 1, times the
    // quantiles.
    e.SetCovariance(4, 1, 0);
    e.SetQuantiles(1);
    // Five points make four quarter turns, as the last point repeats the first to close the
    // outline.
    e.SetSegments(5);
    ASSERT_EQ(e.RecalculateShape(), "");
    const double want[][2] = {{2, 0}, {0, 1}, {-2, 0}, {0, -1}, {2, 0}};
    ASSERT_EQ(e.OutlineXs().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(e.OutlineXs()[i], want[i][0], 1e-8) << i;
        EXPECT_NEAR(e.OutlineYs()[i], want[i][1], 1e-8) << i;
    }
    EXPECT_NEAR(e.GetMinX(), -2, 1e-8);
    EXPECT_NEAR(e.GetMaxY(), 1, 1e-8);

    // A pose turns and moves the outline.
    e.SetPose(10, 0, std::numbers::pi / 2);
    ASSERT_EQ(e.ShapeUpdated(), "");
    EXPECT_NEAR(e.OutlineXs()[0], 10, 1e-12);
    EXPECT_NEAR(e.OutlineYs()[0], 2, 1e-12);

    // A circle has every direction as an axis.
    e.SetPose(0, 0, 0);
    e.SetCovariance(1, 1, 0);
    ASSERT_EQ(e.RecalculateShape(), "");
    EXPECT_NEAR(e.OutlineXs()[1], 0, 1e-8);
    EXPECT_NEAR(e.OutlineYs()[1], 1, 1e-8);
}

TEST(CovarianceEllipse, ErrorsKeepThePreviousOutline)
{
    // The last case has valid variances, but the determinant 1 * 1 - 2 * 2 is negative.
    struct {
        double c00, c11, c01, quantiles;
        const char* error;
    } cases[] = {
        {4, 1, 0, -1, "[mpCovarianceEllipse] Error: quantiles must be non-negative"},
        {-4, 1, 0, 1, "[mpCovarianceEllipse] Error: cov(0,0) must be non-negative"},
        {4, -1, 0, 1, "[mpCovarianceEllipse] Error: cov(1,1) must be non-negative"},
        {1, 1, 2, 1, "[mpCovarianceEllipse] Error: cov is not positive definite"},
    };
    for (const auto& c : cases) {
        CovarianceEllipse e;
        e.SetCovariance(4, 1, 0);
        e.SetQuantiles(1);
        e.SetSegments(5);
        // A valid outline comes first, so that its first point at x = 2 can be recognised after
        // the failed call.
        ASSERT_EQ(e.RecalculateShape(), "");
        e.SetCovariance(c.c00, c.c11, c.c01);
        e.SetQuantiles(c.quantiles);
        EXPECT_EQ(e.RecalculateShape(), c.error);
        EXPECT_NEAR(e.OutlineXs()[0], 2, 1e-8) << c.error;
    }
    MovableShape s;
    s.SetShape({1, 2, 3}, {1, 2, 3, 4});
    EXPECT_EQ(s.ShapeUpdated(),
              "[mpMovableObject::ShapeUpdated] Error, m_shape_xs and m_shape_ys have different lengths!");
    EXPECT_TRUE(s.OutlineXs().empty());
    // A minimum above the maximum marks bounds that contain nothing.
    EXPECT_GT(s.GetMinX(), s.GetMaxX());
}

} // namespace
