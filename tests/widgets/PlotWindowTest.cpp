// The plot window as the spindle-mapping dialog lays it out, and what the
// mouse does to its view.

#include "widgets/gui/mpCovarianceEllipse.h"
#include "widgets/gui/mpFX.h"
#include "widgets/gui/mpFXYVector.h"
#include "widgets/gui/mpInfoLayer.h"
#include "widgets/gui/mpMovableObject.h"
#include "widgets/gui/mpScaleX.h"
#include "widgets/gui/mpScaleY.h"
#include "widgets/gui/mpText.h"
#include "widgets/gui/mpWindow.h"

#include "support/gui/GuiTest.h"
#include "support/gui/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A straight compensation curve y = a x + b.
class Line : public mpFX {
public:
    Line(double a, double b, const wxColour& colour) : m_a(a), m_b(b) { SetPen(wxPen(colour, 1)); }
    // GetY is the one thing overridden here, so the bounds this layer reports are those of the
    // base class. They take part in Fit, and in Build's plot they set the lower x bound.
    double GetY(double x) override { return m_a * x + m_b; }

private:
    double m_a, m_b;
};

const wxColour kForward(0, 0, 255), kBackward(0, 170, 0), kCurveA(255, 0, 0), kCurveB(255, 0, 255);

class PlotWindow : public GuiTest {
protected:
    // Puts together the plot that several tests start from and returns it fitted. The panel is its
    // parent, and the layers are handed over by plain pointer; nothing in the fixture deletes
    // them.
    mpWindow* Build()
    {
        auto* plot =
            new mpWindow(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300), wxRAISED_BORDER | wxTAB_TRAVERSAL);
        plot->SetSize(400, 300);
        plot->AddLayer(new mpScaleX("position", 1, true, PlotScale::LabelType::Number));
        plot->AddLayer(new mpScaleY("error", 4, true));
        m_forward = new mpFXYVector();
        // The forward points stand at multiples of 10 and the backward ones halfway between, so a
        // pixel check at a point of one curve does not land on a point of the other.
        m_forward->SetData({0, 10, 20, 30, 40}, {-1, 0.5, 1, 0, -0.5});
        m_forward->SetPen(wxPen(kForward, 5));
        m_backward = new mpFXYVector();
        m_backward->SetData({5, 15, 25, 35}, {-2, -1.5, 1.5, 2});
        m_backward->SetPen(wxPen(kBackward, 5));
        plot->AddLayer(m_forward);
        plot->AddLayer(m_backward);
        // The two lines mirror each other about y = 0 and cross at x = 20. At x = 12 they give
        // 0.05 * 12 - 1 = -0.4 and -0.05 * 12 + 1 = 0.4, far enough apart to be told by colour.
        plot->AddLayer(new Line(0.05, -1, kCurveA));
        plot->AddLayer(new Line(-0.05, 1, kCurveB));
        // Fit follows the last AddLayer so that the range takes in both data curves and both
        // lines.
        plot->Fit();
        FlushGui(plot);
        return plot;
    }
    // Converts with the view as it is at the call, so a point obtained here is stale after the
    // next zoom, pan, margin change or resize.
    wxPoint At(const mpWindow& plot, double x, double y) { return {plot.View().XToPixel(x), plot.View().YToPixel(y)}; }
    // Both are set by Build and null until then. They let a test change a curve's data after it
    // was added to the plot.
    mpFXYVector* m_forward = nullptr;
    mpFXYVector* m_backward = nullptr;
};

TEST_F(PlotWindow, SpindleMappingLayoutOnTheScreen)
{
    mpWindow* plot = Build();
    // The data alone begins at x = 0 and is padded by 0.5, as the upper bound 40 + 0.5 = 40.5
    // shows. So -1 can only come from the lines. In y the data reaches from -2 to 2, which the
    // same padding makes -2.5 to 2.5.
    EXPECT_DOUBLE_EQ(plot->GetMinX(), -1) << "the function layers count with their default bounds";
    EXPECT_DOUBLE_EQ(plot->GetMaxX(), 40.5);
    EXPECT_DOUBLE_EQ(plot->GetMinY(), -2.5);
    EXPECT_DOUBLE_EQ(plot->GetMaxY(), 2.5);
    const wxImage shot = SaveScreenshot(plot);
    // Looks at the 3 x 3 pixels centred on a point. The data curves are drawn with a pen 5 wide,
    // so such a square fits inside the stroke and more than half of it must have the colour.
    auto near = [&](wxPoint p, const wxColour& c) { return ShareNear(shot, wxRect(p.x - 1, p.y - 1, 3, 3), c, 40); };
    EXPECT_GT(near(At(*plot, 20, 1), kForward), 0.5);
    EXPECT_GT(near(At(*plot, 35, 2), kBackward), 0.5);
    // These lines are one pixel wide, so the window is taller and the share smaller: of 3 * 5 = 15
    // pixels, 2 in the right colour (0.13) pass and 1 (0.07) does not. The extra height allows for
    // rounding of the row.
    EXPECT_GT(ShareNear(shot, wxRect(At(*plot, 12, -0.4).x - 1, At(*plot, 12, -0.4).y - 2, 3, 5), kCurveA, 40), 0.1);
    EXPECT_GT(ShareNear(shot, wxRect(At(*plot, 12, 0.4).x - 1, At(*plot, 12, 0.4).y - 2, 3, 5), kCurveB, 40), 0.1);
    // The x axis runs through y = 0, labelled below; the y axis on the left border.
    const int axisRow = plot->View().YToPixel(0);
    // A strip one pixel high has to hit the axis row exactly. The share of 0.8 asks for more than
    // 48 of the 60 pixels, which leaves room for something drawn across the axis.
    EXPECT_GT(ShareNear(shot, wxRect(100, axisRow, 60, 1), wxColour(128, 128, 128), 40), 0.8);
    EXPECT_TRUE(IsPainted(shot, wxRect(At(*plot, 10, 0).x - 12, axisRow + 4, 24, 12)));
    EXPECT_GT(ShareNear(shot, wxRect(1, 120, 1, 60), wxColour(128, 128, 128), 40), 0.8);
    // Background elsewhere.
    EXPECT_GT(ShareNear(shot, wxRect(300, 20, 40, 10), *wxWHITE, 4), 0.9);
}

TEST_F(PlotWindow, MismatchedDataIsAnErrorAndKeepsThePoints)
{
    mpWindow* plot = Build();
    // Three x values against four y values. The call must report the mismatch and return without
    // having replaced either vector.
    m_forward->SetData({1, 2, 3}, {1, 2, 3, 4});
    const auto errors = TakeGuiErrors();
    // ASSERT rather than EXPECT, because errors[0] on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("X and Y vector are not of the same length"), std::string::npos);
    // The rejected x values end at 3, so 40.5 shows that the old points are still in the layer.
    // The Fit below asks the same through the plot, which would shrink if it met the new data.
    EXPECT_DOUBLE_EQ(m_forward->GetMaxX(), 40.5);
    plot->Fit();
    EXPECT_DOUBLE_EQ(plot->GetMaxX(), 40.5);
}

TEST_F(PlotWindow, MouseZoomPanAndResize)
{
    mpWindow* plot = Build();
    // A reference, so it shows the live view after each event. What has to be compared with an
    // earlier state is copied into a double before the event is sent.
    const PlotView& v = plot->View();
    // Builds an event, lets the caller set buttons or wheel through setup, and hands it straight
    // to the window. The handlers have run when ProcessWindowEvent returns, so the checks need no
    // event loop.
    auto mouse = [&](wxEventType type, wxPoint at, auto setup) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.m_x = at.x;
        e.m_y = at.y;
        setup(e);
        e.SetEventObject(plot);
        plot->ProcessWindowEvent(e);
    };
    // Ctrl+wheel zooms about the pointer.
    const double x = v.PixelToX(120), y = v.PixelToY(90), sx = v.GetScaleX();
    // A rotation equal to the delta is one notch. The plot coordinates under pixel (120, 90) were
    // read beforehand, since the zoom must leave exactly these in place.
    mouse(wxEVT_MOUSEWHEEL, wxPoint(120, 90), [](wxMouseEvent& e) {
        e.SetControlDown(true);
        e.m_wheelRotation = 120;
        e.m_wheelDelta = 120;
    });
    EXPECT_DOUBLE_EQ(v.GetScaleX(), sx * 1.5);
    EXPECT_NEAR(v.PixelToX(120), x, 1e-9);
    EXPECT_NEAR(v.PixelToY(90), y, 1e-9);
    // A plain wheel notch up moves the view up.
    const double y0 = v.GetOriginY();
    mouse(wxEVT_MOUSEWHEEL, wxPoint(120, 90), [](wxMouseEvent& e) { e.m_wheelRotation = 120; });
    // One notch shifts the origin by 120 pixels, which the vertical scale turns into plot units.
    EXPECT_NEAR(v.GetOriginY(), y0 + 120 / v.GetScaleY(), 1e-9);
    // A right drag pans and opens no menu on release.
    mouse(wxEVT_RIGHT_DOWN, wxPoint(200, 150), [](wxMouseEvent& e) { e.m_rightDown = true; });
    // Read after the press, so that the difference below comes from the motion alone.
    const double x0 = v.GetOriginX();
    mouse(wxEVT_MOTION, wxPoint(180, 150), [](wxMouseEvent& e) { e.m_rightDown = true; });
    // The pointer goes from column 200 to 180, and the origin grows by 20 pixels' worth of x: the
    // content follows the pointer to the left.
    EXPECT_NEAR(v.GetOriginX(), x0 + 20 / v.GetScaleX(), 1e-9);
    mouse(wxEVT_RIGHT_UP, wxPoint(180, 150), [](wxMouseEvent&) {});
    // A left click without movement does not zoom; a left drag zooms to the rectangle.
    const double scale = v.GetScaleX();
    // Press and release on the same pixel span an empty rectangle; zooming to that would need a
    // division by zero width, so the scale has to stay exactly as it was.
    mouse(wxEVT_LEFT_DOWN, wxPoint(50, 50), [](wxMouseEvent& e) { e.m_leftDown = true; });
    mouse(wxEVT_LEFT_UP, wxPoint(50, 50), [](wxMouseEvent&) {});
    EXPECT_DOUBLE_EQ(v.GetScaleX(), scale);
    const double left = v.PixelToX(100), right = v.PixelToX(300);
    // No motion event is sent between press and release, so the zoom rectangle must come from
    // these two positions. Columns 100 and 300 were turned into x values before the press, because
    // the zoom changes the conversion.
    mouse(wxEVT_LEFT_DOWN, wxPoint(100, 50), [](wxMouseEvent& e) { e.m_leftDown = true; });
    mouse(wxEVT_LEFT_UP, wxPoint(300, 250), [](wxMouseEvent&) {});
    EXPECT_NEAR(v.GetDesiredMinX(), left, 1e-9);
    EXPECT_NEAR(v.GetDesiredMaxX(), right, 1e-9);
    // A resize keeps the desired range in view.
    plot->SetSize(600, 300);
    FlushGui(plot);
    // Column 0 and the column at the screen width still map to the two ends of the chosen range.
    // The wider window therefore stretches the same x range instead of showing more of it.
    EXPECT_NEAR(v.PixelToX(0), left, 1e-9);
    EXPECT_NEAR(v.PixelToX(v.GetScreenWidth()), right, 1e-9);
}

} // namespace

namespace {

// Sends one event synchronously. The button flag tells a drag from a plain hover, so motions
// within a drag need left = true, while a release is sent without it. With the delta of 120, wheel
// = 120 is one notch up.
void SendMouse(mpWindow& plot, wxEventType type, wxPoint at, bool left = false, int wheel = 0)
{
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = left;
    e.m_wheelRotation = wheel;
    e.m_wheelDelta = 120;
    e.SetEventObject(&plot);
    plot.ProcessWindowEvent(e);
}

// Counts the hover updates it gets.
class CountingInfo : public mpInfoLayer {
public:
    using mpInfoLayer::mpInfoLayer;
    // Does not call the base class, so a hover changes nothing but the counter.
    void UpdateInfo(mpWindow&, wxEvent&) override { ++updates; }
    int updates = 0;
};

// The rubber band of a left drag shows where the pointer is now, never where
// it was before, and goes with the release.
TEST_F(PlotWindow, TheRubberBandShowsOnlyTheCurrentRectangle)
{
    // The plot gets no layers, so paint found at the probed columns can be put down to the rubber
    // band.
    auto* plot = new mpWindow(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    plot->SetSize(400, 300);
    FlushGui(plot);
    const auto drawn = [plot] {
        wxBitmap bitmap(plot->GetClientSize());
        {
            // The inner block ends the memory DC before the bitmap is converted. While a bitmap is
            // selected into a DC its pixels should not be read.
            wxMemoryDC dc(bitmap);
            plot->Draw(dc);
        }
        return bitmap.ConvertToImage();
    };
    // Probes a strip 3 pixels wide from row 70 to 129. Both bands below begin at row 50 and end at
    // 250 or 150, so their vertical edges cross the strip while their horizontal edges stay clear
    // of it.
    const auto edgeAt = [](const wxImage& image, int x) { return IsPainted(image, wxRect(x - 1, 70, 3, 60)); };
    SendMouse(*plot, wxEVT_LEFT_DOWN, {100, 50}, true);
    SendMouse(*plot, wxEVT_MOTION, {300, 250}, true);
    // Shows first that a band is painted at all; without this the EXPECT_FALSE checks further down
    // would also pass if nothing were ever drawn.
    EXPECT_TRUE(edgeAt(drawn(), 300));
    SendMouse(*plot, wxEVT_MOTION, {200, 150}, true);
    wxImage now = drawn();
    EXPECT_TRUE(edgeAt(now, 200)) << "the band to the pointer";
    EXPECT_FALSE(edgeAt(now, 300)) << "the band before it is gone";
    SendMouse(*plot, wxEVT_LEFT_UP, {200, 150});
    now = drawn();
    EXPECT_FALSE(edgeAt(now, 200)) << "no band after the release";
}

TEST_F(PlotWindow, InfoBoxesDragHoverAndFollowTheWindowSize)
{
    auto* plot = new mpWindow(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    plot->SetSize(400, 300);
    auto* info = new CountingInfo(wxRect(100, 40, 50, 30), *wxRED_BRUSH);
    auto* hidden = new CountingInfo(wxRect(300, 200, 20, 20));
    hidden->SetVisible(false);
    plot->AddLayer(info);
    plot->AddLayer(hidden);
    FlushGui(plot);
    // The box covers x 100 to 149 and y 40 to 69, so this is its last pixel.
    EXPECT_EQ(plot->FindInfoLayerAt({149, 69}), info);
    EXPECT_EQ(plot->FindInfoLayerAt({150, 69}), nullptr) << "the box ends before x + width";
    EXPECT_EQ(plot->FindInfoLayerAt({310, 210}), hidden) << "hidden boxes are found too";

    // Two drags: the second starts where the first left the box.
    const double scale = plot->View().GetScaleX();
    for (const wxPoint& to : {wxPoint(130, 60), wxPoint(160, 80)}) {
        // The grab point is 5 pixels inside the box wherever it is now. The first drag moves the
        // corner from (100, 40) to (125, 55); the second then grabs at (130, 60), drops at (160,
        // 80) and leaves the corner at (155, 75).
        const wxPoint from = info->GetRectangle().GetPosition() + wxPoint(5, 5);
        SendMouse(*plot, wxEVT_LEFT_DOWN, from, true);
        // Two motions per drag catch offsets being added up wrongly. In the first drag the halfway
        // step is (12, 7) and the whole way (25, 15); adding both would carry the box too far.
        SendMouse(*plot, wxEVT_MOTION, from + (to - from) / 2, true);
        SendMouse(*plot, wxEVT_MOTION, to, true);
        SendMouse(*plot, wxEVT_LEFT_UP, to);
        EXPECT_EQ(info->GetRectangle(), wxRect(to - wxPoint(5, 5), wxSize(50, 30)));
    }
    EXPECT_DOUBLE_EQ(plot->View().GetScaleX(), scale) << "moving a box is no rubber-band zoom";

    SendMouse(*plot, wxEVT_MOTION, {10, 10});
    // The pointer at (10, 10) is outside the box, so the update does not depend on hitting it. The
    // count of 1 also shows that the four motions of the drags gave no update.
    EXPECT_EQ(info->updates, 1);
    EXPECT_EQ(hidden->updates, 0) << "only visible boxes hover";

    FlushGui(plot);
    const wxImage shot = SaveScreenshot(plot);
    // The box now covers x 155 to 204 and y 75 to 104; the sampled rectangle lies inside it, clear
    // of the border.
    EXPECT_GT(ShareNear(shot, wxRect(160, 80, 40, 20), *wxRED, 40), 0.8) << "the box is drawn where it was left";

    // The corner follows the width in proportion; the size stays.
    plot->SetSize(800, 300);
    FlushGui(plot);
    // 155 is the corner the second drag left, and 400 the width it was placed in. A client width
    // of 800 would give 310; the integer division rounds down.
    EXPECT_EQ(info->GetRectangle().x, 155 * plot->GetClientSize().x / 400);
    EXPECT_EQ(info->GetRectangle().GetSize(), wxSize(50, 30));
}

TEST_F(PlotWindow, TextMarginsScrollBarsAndNavigation)
{
    struct {
        int x, y, storedX, storedY;
    } percents[] = {{150, 20, 5, 20}, {20, 150, 20, 50}, {-1, -1, 5, 50}, {0, 100, 0, 100}};
    // A percentage outside 0 to 100 is replaced by a default, 5 for x and 50 for y, each on its
    // own: (150, 20) becomes (5, 20) and (20, 150) becomes (20, 50). The last row shows that 0 and
    // 100 themselves are kept.
    for (const auto& p : percents) {
        const mpText text("t", p.x, p.y);
        EXPECT_EQ(text.GetXPercent(), p.storedX) << p.x;
        EXPECT_EQ(text.GetYPercent(), p.storedY) << p.y;
    }

    mpWindow* plot = Build();
    auto* caption = new mpText("CAPTION", 50, 10);
    caption->SetFont(wxFont(wxFontInfo(14).Bold()));
    plot->AddLayer(caption);
    // The order is top, right, bottom, left, as the checks bear out: 50 is the left edge, 40 is
    // taken off the bottom, and 30 and 50 come off the width of the scroll thumb.
    plot->SetMargins(20, 30, 40, 50);
    const PlotView& v = plot->View();
    EXPECT_EQ(v.XToPixel(plot->GetMinX()), 50) << "the data starts at the left margin";
    EXPECT_EQ(v.YToPixel(plot->GetMinY()), v.GetScreenHeight() - 40);
    FlushGui(plot);
    const wxImage shot = SaveScreenshot(plot);
    EXPECT_TRUE(IsPainted(shot, wxRect(v.PlotWidth() / 2, v.PlotHeight() / 10, 40, 14))) << "the caption";

    // Scroll bars follow the view; a page down moves it by a plot width at most.
    plot->ZoomInAt(wxDefaultPosition);
    // The plot was zoomed in before this. With the whole range in view the thumb would fill the
    // bar and a page down would have nowhere to go.
    plot->SetScrollbars(true);
    FlushGui(plot); // the bars take their room; the view refits to it
    const int range = plot->GetScrollRange(wxHORIZONTAL), thumb = plot->GetScrollThumb(wxHORIZONTAL);
    // The thumb stands for the plot area, which is the client width less the right and left
    // margins.
    EXPECT_EQ(thumb, plot->GetClientSize().x - 30 - 50);
    EXPECT_GT(range, thumb);
    const double x0 = v.GetOriginX();
    const int position = plot->GetScrollPos(wxHORIZONTAL);
    wxScrollWinEvent page(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxHORIZONTAL);
    page.SetEventObject(plot);
    plot->ProcessWindowEvent(page);
    // A page is one thumb long but stops where the thumb reaches the end. With position 100, thumb
    // 200 and range 450 the target is min(300, 250) = 250, a move of 150.
    const int moved = std::min(position + thumb, range - thumb) - position; // not past the end
    EXPECT_GT(moved, 0);
    EXPECT_NEAR(v.GetOriginX(), x0 + moved / v.GetScaleX(), 1e-9);
    EXPECT_EQ(plot->GetScrollPos(wxHORIZONTAL), position + moved) << "the bar follows";
    wxScrollWinEvent top(wxEVT_SCROLLWIN_TOP, 0, wxHORIZONTAL);
    top.SetEventObject(plot);
    plot->ProcessWindowEvent(top);
    // Pixel 50 is the left margin. The bar spans the desired range as well as the data, so its
    // left end is the smaller of the two minima.
    EXPECT_NEAR(v.PixelToX(50), std::min(v.GetDesiredMinX(), plot->GetMinX()), 1e-9)
        << "the left end of the bar at the plot area's edge";

    // Without mouse navigation the wheel leaves the view alone.
    plot->EnableMouseNavigation(false);
    const double y0 = v.GetOriginY();
    SendMouse(*plot, wxEVT_MOUSEWHEEL, {100, 100}, false, 120);
    EXPECT_DOUBLE_EQ(v.GetOriginY(), y0);
    plot->EnableMouseNavigation(true);
    // The same event as before now moves the view, which proves that it was the switch and not the
    // event that kept it still.
    SendMouse(*plot, wxEVT_MOUSEWHEEL, {100, 100}, false, 120);
    EXPECT_NEAR(v.GetOriginY(), y0 + 120 / v.GetScaleY(), 1e-9);
}

TEST_F(PlotWindow, MovableObjectsAndCovarianceEllipses)
{
    auto* plot = new mpWindow(Panel(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    plot->SetSize(400, 300);
    auto* shape = new mpMovableObject();
    shape->SetShape({1, 0}, {0, 1});
    // A quarter turn followed by a shift of 10 in x: (1, 0) turns to (0, 1) and lands on (10, 1),
    // and (0, 1) turns to (-1, 0) and lands on (9, 0). The tolerance is needed because the cosine
    // of pi / 2 is not exactly 0 in floating point.
    shape->SetPose(10, 0, std::numbers::pi / 2);
    EXPECT_NEAR(shape->Shape().OutlineXs()[0], 10, 1e-12);
    EXPECT_NEAR(shape->Shape().OutlineYs()[0], 1, 1e-12);
    shape->SetShape({1, 2, 3}, {1, 2, 3, 4});
    std::vector<std::string> errors = TakeGuiErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("different lengths"), std::string::npos);
    EXPECT_NEAR(shape->GetMinX(), 9, 1e-12) << "the outline stays as it was";

    // With variances 4 and 1 and no covariance the half axes are the square roots, 2 and 1, times
    // the quantile factor of 1. Hence the outline reaches x = -2 and y = 1.
    auto* ellipse = new mpCovarianceEllipse(4, 1, 0, 1, 5);
    ellipse->SetPen(wxPen(kForward, 3));
    EXPECT_NEAR(ellipse->GetMinX(), -2, 1e-9);
    EXPECT_NEAR(ellipse->GetMaxY(), 1, 1e-9);
    ellipse->SetQuantiles(-1);
    // The errors of the earlier mismatch were taken out by the first call, so this one again finds
    // exactly one.
    errors = TakeGuiErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("quantiles must be non-negative"), std::string::npos);
    EXPECT_NEAR(ellipse->GetMinX(), -2, 1e-9) << "the outline stays as it was";
    // Doubling the factor doubles the half axis from 2 to 4.
    ellipse->SetQuantiles(2);
    EXPECT_NEAR(ellipse->GetMinX(), -4, 1e-9);

    auto* empty = new mpMovableObject();
    EXPECT_FALSE(empty->HasBoundingBox()) << "nothing to fit to";
    plot->AddLayer(empty);
    plot->AddLayer(shape);
    plot->AddLayer(ellipse);
    plot->Fit();
    // The left end comes from the ellipse and the right end from the turned shape. The empty
    // object has no bounding box and adds nothing.
    EXPECT_DOUBLE_EQ(plot->GetMinX(), -4);
    EXPECT_DOUBLE_EQ(plot->GetMaxX(), 10);
    FlushGui(plot);
    const wxImage shot = SaveScreenshot(plot);
    const wxPoint right(plot->View().XToPixel(4), plot->View().YToPixel(0));
    // The vertex is at (4, 0), well away from the shape between x = 9 and 10, so the colour found
    // here is the ellipse's own.
    EXPECT_GT(ShareNear(shot, wxRect(right.x - 2, right.y - 6, 4, 12), kForward, 60), 0.1)
        << "the ellipse's outline passes its right vertex";
}

} // namespace
